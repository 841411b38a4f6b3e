#pragma once

// Whether the new conversation sheet has read the children a conversation
// can be about. Until then a click on its child box opens no picker (there
// is nothing to pick yet): a test opens the picker once they have come.

#include "screen_harness.h"

#include "features/messages/messages_view_model.h"

#include <QQuickItem>

namespace kestrin::test {

inline bool newThreadChildrenReady(ScreenHarness &h) {
    for (QQuickItem *item = h.find(QStringLiteral("childBox")); item; item = item->parentItem())
        if (auto *vm = item->findChild<NewThreadViewModel *>(QString(), Qt::FindDirectChildrenOnly))
            return vm->childrenReady();
    return false;
}

} // namespace kestrin::test
