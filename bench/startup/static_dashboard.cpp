// The memory anchor of the dashboard benchmark: a fixed copy of the
// headmaster's dashboard (static_dashboard.qml) in a process of its own, set
// up as the app's host sets up its window: the Material style, the app's
// font with the emoji fallback, the host's texture atlas size. Nothing of the
// app is loaded.
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", "512");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFont font(QStringLiteral("Quicksand"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    QStringList families{font.family()};
    for (const QString &family : QFontDatabase::families())
        if (family.contains(QLatin1String("emoji"), Qt::CaseInsensitive)) {
            families << family;
            break;
        }
    font.setFamilies(families);
    QGuiApplication::setFont(font);

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/kestrin/bench/static_dashboard.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
