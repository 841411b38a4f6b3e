// The baseline of the start and memory benchmark: a bare Qt Quick Controls
// window (the Material style, the app's window size, a few controls), with
// nothing of the app.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    objectName: "bareWindow"
    width: 1280
    height: 820
    visible: true
    title: "Bare window"
    ColumnLayout {
        anchors.centerIn: parent
        Label { text: "Sign in" }
        TextField { placeholderText: "Email" }
        TextField { placeholderText: "Password"; echoMode: TextInput.Password }
        Button { text: "Sign in" }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
