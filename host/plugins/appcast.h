#pragma once

#include "platform/auto_updater.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrin {

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`. Versions are
// dot-separated numbers ("1.10.2", "1.2+45"); missing parts count as 0 and
// a non-numeric tail is compared as text.
int compareVersions(const QString &a, const QString &b);

// The newest item of an appcast feed (RSS with the update namespace); none
// when the feed has no item with a version. Throws std::runtime_error for a
// feed that is not well-formed XML.
std::optional<UpdateInfo> newestAppcastItem(const QByteArray &feed);

} // namespace kestrin
