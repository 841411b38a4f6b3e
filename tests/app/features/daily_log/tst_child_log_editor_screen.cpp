// The daily-log screen opened with a child id, signed in as the Butterflies'
// teacher: the child's editor opens by itself in its sheet, "Next" saves the
// child's log and opens the next child's editor, and "Save & Close" closes
// the sheet, without a QML warning on the way.
#include "screen_harness.h"

#include "features/daily_log/child_log_editor_view_model.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
} // namespace

class TestChildLogEditorScreen : public QObject {
    Q_OBJECT

private slots:
    void opensByItselfAndStepsOn() {
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        // As the child's profile opens it: the class's log with the child's id.
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies, QVariantMap{{QStringLiteral("childId"), kAmahle}}));

        const auto visible = [&h](const QString &name) -> QQuickItem * {
            QQuickItem *item = h.find(name);
            return item && item->isVisible() ? item : nullptr;
        };
        const auto editorVm = [&]() -> ChildLogEditorViewModel * {
            QQuickItem *editor = visible(QStringLiteral("childLogEditor"));
            return editor ? editor->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && editorVm()->childId() == kAmahle, 15000);
        QCOMPARE(editorVm()->positionText(), QString("1 / 12"));
        QTRY_VERIFY(visible(QStringLiteral("nextChild")));
        // The sheet has risen into the window.
        const auto settled = [&] {
            QQuickItem *next = visible(QStringLiteral("nextChild"));
            return next && next->mapToScene(QPointF(0, next->height())).y() < h.window()->height() / 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        h.settle(300);
        h.clearRequests();

        QVERIFY(h.click(QStringLiteral("nextChild")));
        QTRY_VERIFY_WITH_TIMEOUT(editorVm() && editorVm()->childId() != kAmahle, 15000);
        QCOMPARE(editorVm()->positionText(), QString("2 / 12"));
        QVERIFY(!h.requestsTo(QStringLiteral("daily_logs")).isEmpty());

        QQuickItem *save = visible(QStringLiteral("saveAndClose"));
        QVERIFY(save);
        // The button sits below the fold: the save is asked of the editor itself.
        QMetaObject::invokeMethod(editorVm(), "save", Q_ARG(int, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!editorVm(), 15000);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestChildLogEditorScreen)
#include "tst_child_log_editor_screen.moc"
