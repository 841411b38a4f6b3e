#pragma once

// Whether the staff screen's invite codes tab has read the school's open
// codes and listed them (its first card made). The list holds the generate
// form in its header: a test types into the form once the cards are there.

#include "screen_harness.h"

#include "features/admin/staff_invite_view_model.h"

#include <QQuickItem>

namespace kestrin::test {

inline bool inviteCodesListed(ScreenHarness &h) {
    InviteCodesViewModel *vm = nullptr;
    for (QQuickItem *tab : h.findAll(QStringLiteral("inviteCodesTab")))
        if (!vm)
            vm = tab->findChild<InviteCodesViewModel *>();
    QQuickItem *list = h.find(QStringLiteral("inviteCodeList"));
    if (!vm || !list || vm->state()->status() != AsyncState::Status::Data)
        return false;
    if (list->property("count").toInt() == 0)
        return true;
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    return first != nullptr;
}

} // namespace kestrin::test
