#pragma once

// Small helpers for the tests of the overlays (sheets, dialogs, snack bar):
// a QML page written to a file, finding objects by name through popups, and
// pointer input on the test window.

#include "qml_test_environment.h"
#include "state/async.h"
#include "test_waits.h"
#include "widgets/sheet_request.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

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

// An answer awaited in C++, caught when it arrives.
struct CaughtAnswer {
    bool arrived = false;
    std::optional<QVariant> answer;
};

inline std::shared_ptr<CaughtAnswer> catchAnswer(const SheetRequest *request) {
    auto caught = std::make_shared<CaughtAnswer>();
    whenDone<std::optional<QVariant>>(
        request->answer(),
        [caught](std::optional<QVariant> answer) {
            caught->answer = std::move(answer);
            caught->arrived = true;
        },
        [caught](std::exception_ptr) { caught->arrived = true; });
    return caught;
}

// A page of QML in a shown test window; its functions open the overlays.
class OverlayPage {
public:
    // Loads `qml`; false (with the warnings) when it does not load.
    bool load(const QByteArray &qml) {
        m_env = std::make_unique<QmlTestEnvironment>();
        m_env->window().show();
        if (!QTest::qWaitForWindowExposed(&m_env->window(), kPatienceMs))
            return false;
        m_env->clearWarnings();
        m_page = m_env->create(writeQml(m_dir, QStringLiteral("OverlayPage.qml"), qml));
        return m_page != nullptr;
    }
    void reset() {
        m_page = nullptr;
        m_env.reset();
    }

    QmlTestEnvironment &env() { return *m_env; }
    QQuickWindow &window() { return m_env->window(); }
    QObject *page() const { return m_page; }
    QObject *named(const char *name) const { return kestrin::test::named(m_page, QString::fromLatin1(name)); }

    // Calls the page's `function` (with `argument` when valid); the
    // SheetRequest it returns, if any.
    SheetRequest *call(const char *function, const QVariant &argument = {}) {
        QVariant request;
        if (argument.isValid())
            QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, request), Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, request));
        return qobject_cast<SheetRequest *>(request.value<QObject *>());
    }
    QVariantList list(const char *property) const { return m_page->property(property).toList(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QmlTestEnvironment> m_env;
    QObject *m_page = nullptr;
};

} // namespace kestrin::test
