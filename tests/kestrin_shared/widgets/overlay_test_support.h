#pragma once

// Small helpers for the tests of the overlays (sheets, dialogs, snack bar):
// a QML page written to a file, finding objects by name through popups, and
// pointer input on the test window.

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace kestrin::test {

inline QUrl writeQml(const QTemporaryDir &dir, const QString &name, const QByteArray &text) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return QUrl::fromLocalFile(file.fileName());
}

// The object named `name` among `root`'s QObject children or, for a popup,
// the items of its content.
inline QObject *named(QObject *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (QObject *found = root->findChild<QObject *>(name))
        return found;
    const QVariant content = root->property("contentItem");
    if (auto *item = qobject_cast<QQuickItem *>(content.value<QObject *>()))
        if (QObject *found = item->findChild<QObject *>(name))
            return found;
    return nullptr;
}

inline QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickWindow &window, QQuickItem *item) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item));
}

// Drags from `from` by `dy` in `steps` moves `stepMs` apart, waits `holdMs`
// and lets go.
inline void drag(QQuickWindow &window, QPoint from, int dy, int steps, int stepMs, int holdMs) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(&window, from + QPoint(0, dy * i / steps), stepMs);
    if (holdMs > 0)
        QTest::qWait(holdMs);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(0, dy));
}

} // namespace kestrin::test
