#pragma once

// Whether the staff screen's invite codes tab has read the school's open
// codes and listed them. The list holds the generate form in its header, and
// a list view hands the keyboard to its current card when its first rows
// come: a test types into the form once they are there, or its keys go to
// the card.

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
    return list->property("count").toInt() == 0 || list->property("currentItem").value<QQuickItem *>() != nullptr;
}

} // namespace kestrin::test
