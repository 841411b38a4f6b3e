#pragma once

#include <QColor>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace kestrin {

enum class TitleBarStyle { Normal, Hidden };

// Options applied to the main window before it is first shown.
struct WindowOptions {
    QString title;
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
    std::optional<QSize> size;
    bool center = false;
    std::optional<QSize> minimumSize;
    std::optional<QColor> backgroundColor;

    bool operator==(const WindowOptions &) const = default;
};

// The desktop window of the app.
class WindowManager {
public:
    static constexpr const char *kInterfaceId = "kestrin.WindowManager";
    virtual ~WindowManager() = default;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    // Waits until the window can be shown, applies `options`, then calls
    // `onReady` (which usually shows and focuses the window).
    virtual QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, std::function<void()> onReady) = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> focus() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace kestrin
