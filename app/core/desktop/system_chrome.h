#pragma once

#include <QCoroTask>
#include <QList>

namespace kestrin {

enum class DeviceOrientation { PortraitUp, PortraitDown, LandscapeLeft, LandscapeRight };
enum class SystemUiMode { EdgeToEdge, Immersive, Manual };

// Requests about the device's orientation and system bars. A desktop window
// has neither, so the desktop form accepts and ignores them.
class SystemChrome {
public:
    virtual ~SystemChrome() = default;
    virtual QCoro::Task<void> setPreferredOrientations(QList<DeviceOrientation> orientations);
    virtual QCoro::Task<void> setEnabledSystemUiMode(SystemUiMode mode);
};

} // namespace kestrin
