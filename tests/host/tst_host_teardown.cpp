// The real App in the host's window, torn down the way a quit tears it down:
// the window goes, with its view controller, its view and its engine.
#include "../support/test_waits.h"
#include "shell/main_window.h"
#include "shell/window_nib.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

class TestHostTeardown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid());
        qputenv("KESTRIN_DATA_DIR", m_data.path().toUtf8());
        qputenv("KESTRIN_BACKEND_URL", "http://127.0.0.1:9");
        qputenv("KESTRIN_UPDATE_SERVER", "");
        qputenv("KESTRIN_CONFIG_FILE", m_data.filePath("none.conf").toUtf8());
    }

    // Closing the window while a bottom sheet is open ends cleanly: the app's
    // items, the sheet among them, go while the engine and the window live.
    void quitWithAnOpenSheet() {
        const WindowNib nib = WindowNib::load(QStringLiteral(":/kestrin/host/MainWindow.nib.json"));
        auto window = std::make_unique<MainWindow>(nib.frame, nib.titleBarStyle, [] {
            return std::make_unique<EngineViewController>(QStringLiteral(KESTRIN_BINARY_DIR "/bin/libApp.so"));
        });
        window->awakeFromNib();
        EngineViewController *controller = window->contentViewController();
        QVERIFY(controller->isLoaded());
        KESTRIN_TRY_VERIFY(!controller->view()->childItems().isEmpty());
        KESTRIN_TRY_VERIFY(window->isVisible());
        QQuickItem *root = controller->view()->childItems().constFirst();

        // A part of the app's tree that opens a sheet, as a screen would.
        QQmlComponent component(controller->engine());
        component.setData("import QtQuick\nimport Kestrin.Shared\n"
                          "Item {\n"
                          "    property alias sheet: sheet\n"
                          "    KestrinBottomSheet {\n"
                          "        id: sheet\n"
                          "        sheetContent: Component { Item { implicitHeight: 240 } }\n"
                          "    }\n"
                          "    Component.onCompleted: sheet.show(function() {})\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/SheetHolder.qml")));
        QObject *holder = component.beginCreate(controller->engine()->rootContext());
        QVERIFY2(holder, qPrintable(component.errorString()));
        holder->setParent(root);
        qobject_cast<QQuickItem *>(holder)->setParentItem(root);
        component.completeCreate();
        auto *sheet = holder->property("sheet").value<QObject *>();
        QVERIFY(sheet);
        KESTRIN_TRY_VERIFY(sheet->property("opened").toBool());

        QStringList order;
        connect(sheet, &QObject::destroyed, this, [&order] { order << "sheet"; });
        connect(controller->engine(), &QObject::destroyed, this, [&order] { order << "engine"; });
        window->close();
        window.reset();
        QCOMPARE(order, (QStringList{"sheet", "engine"}));
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TestHostTeardown)
#include "tst_host_teardown.moc"
