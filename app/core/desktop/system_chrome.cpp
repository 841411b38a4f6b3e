/*
 * Completes both requests at once without reading their arguments; nothing is awaited.
 */
#include "system_chrome.h"

namespace kestrin {

QCoro::Task<void> SystemChrome::setPreferredOrientations(QList<DeviceOrientation>) { co_return; }
QCoro::Task<void> SystemChrome::setEnabledSystemUiMode(SystemUiMode) { co_return; }

} // namespace kestrin
