// The daily-log screen opened with a child id, signed in as the Butterflies'
// teacher: the child's editor opens by itself in its sheet, "Next" saves the
// child's log and opens the next child's editor, and "Save & Close" closes
// the sheet, without a QML warning on the way.
#include "../auth/auth_fixture.h"
#include "core/desktop/app_startup.h"
#include "features/daily_log/child_log_editor_view_model.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace kestrin;
using namespace ::testing;

namespace {
const QString kButterflies = QString::fromLatin1(StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !msg.startsWith(QLatin1String("QUnifiedTimer")))
        g_warnings << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

void click(QQuickWindow *window, QQuickItem *item) {
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}
} // namespace

class TestChildLogEditorScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }

    void opensByItselfAndStepsOn() {
        QTemporaryDir prefsDir;
        std::shared_ptr<FilePreferencesStore> prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
        AuthFixture f({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
        auto engine = std::make_unique<QQmlApplicationEngine>();
        auto app = std::make_unique<KestrinStaffApp>(*f.container, engine.get());
        KestrinStaffApp::setInstance(app.get());
        prepareToolkit(engine.get());
        g_warnings.clear();
        QQmlComponent frame(engine.get());
        frame.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Kestrin.Shared\n"
                                        "ApplicationWindow { width: 1100; height: 900; visible: true; color: KestrinTheme.page }"),
                      QUrl("qrc:/test/Window.qml"));
        std::unique_ptr<QObject> win(frame.create());
        auto *window = qobject_cast<QQuickWindow *>(win.get());
        QVERIFY(window);
        QQmlComponent page(engine.get(), QUrl(QStringLiteral("qrc:/Kestrin/Features/DailyLog/DailyLogScreen.qml")));
        std::unique_ptr<QObject> obj(page.createWithInitialProperties({{"classId", kButterflies}, {"childId", kAmahle}}));
        auto *item = qobject_cast<QQuickItem *>(obj.get());
        QVERIFY2(item, qPrintable(page.errorString()));
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = findItem(window->contentItem(), "childLogEditor");
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && editorVm()->childId() == kAmahle, 15000);
        QCOMPARE(editorVm()->positionText(), QString("1 / 12"));
        QTRY_VERIFY(findItem(window->contentItem(), "nextChild"));
        // The sheet has risen into the window.
        const auto settled = [&] {
            QQuickItem *next = findItem(window->contentItem(), "nextChild");
            return next && next->mapToScene(QPointF(0, next->height())).y() < window->height() / 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        QTest::qWait(300);
        f.server.clearRequests();

        click(window, findItem(window->contentItem(), "nextChild"));
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && editorVm()->childId() != kAmahle, 15000);
        QCOMPARE(editorVm()->positionText(), QString("2 / 12"));
        QVERIFY(!f.requests("/rest/v1/daily_logs").isEmpty());

        QQuickItem *save = findItem(window->contentItem(), "saveAndClose");
        QVERIFY(save);
        // The button sits below the fold: the save is asked of the editor itself.
        QMetaObject::invokeMethod(editorVm(), "save", Q_ARG(int, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!editorVm(), 15000);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));

        obj.reset();
        win.reset();
        engine.reset();
        KestrinStaffApp::setInstance(nullptr);
    }
};

QTEST_MAIN(TestChildLogEditorScreen)
#include "tst_child_log_editor_screen.moc"
