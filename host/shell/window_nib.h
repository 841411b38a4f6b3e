#pragma once

#include "platform/window_manager.h"

#include <QRect>
#include <QString>

namespace kestrin {

// The main window's description, kept as a small JSON file of the project.
struct WindowNib {
    QString title;
    QRect frame; // position and size of the content, in logical points
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;

    // Throws std::runtime_error naming the file and the fault.
    static WindowNib load(const QString &path);
    static WindowNib fromJson(const QByteArray &json);
};

} // namespace kestrin
