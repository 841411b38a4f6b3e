#pragma once

// For tests of the shared QML pieces: a piece made from a few lines of QML in
// the app's QML environment, found by object name, and driven with the mouse.

#include "qml_test_environment.h"
#include "test_waits.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

namespace kestrin::test {

class PieceFixture {
public:
    explicit PieceFixture(QSize window = {600, 500}) {
        m_env.window().resize(window);
        m_env.window().show();
        if (!QTest::qWaitForWindowExposed(&m_env.window(), kPatienceMs))
            qWarning("the test window was not shown");
        m_env.clearWarnings();
    }

    QmlTestEnvironment &env() { return m_env; }
    QQuickWindow &window() { return m_env.window(); }
    QStringList warnings() const { return m_env.warnings(); }

    // The object of `body` (QML importing QtQuick, QtQuick.Controls and
    // Kestrin.Shared), shown in the window; null on an error (see warnings()).
    QObject *make(const QString &body) {
        const QString path = m_dir.filePath(QStringLiteral("Piece%1.qml").arg(++m_made));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(("import QtQuick\nimport QtQuick.Controls\nimport Kestrin.Shared\n" + body).toUtf8());
        file.close();
        QObject *object = m_env.create(QUrl::fromLocalFile(path));
        m_env.settle(30);
        return object;
    }

private:
    QmlTestEnvironment m_env;
    QTemporaryDir m_dir;
    int m_made = 0;
};

template<class T = QQuickItem>
T *child(QObject *root, const char *name) {
    return root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
}

inline QPointF centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

inline void click(QWindow &window, QQuickItem *item) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item).toPoint());
}

// A mouse drag from `from` by `by` in steps, then let go.
inline void drag(QWindow &window, QPointF from, QPointF by, int steps = 16) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(&window, (from + by * (qreal(i) / steps)).toPoint(), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, (from + by).toPoint(), 16);
}

// Types `text` (plain characters) into the focused item.
inline void type(QWindow &window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

} // namespace kestrin::test
