#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/messages/thread/:threadId": a thread; from the extra object, a map, its
// "subject" (a text, else "Message") and "isClosed" (a flag, else false).
Route threadRoute();
// "/messages": the chat branch of the shell.
Route messagesBranchRoute();

} // namespace kestrin
