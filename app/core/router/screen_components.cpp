#include "screen_components.h"

#include <QFile>
#include <QRegularExpression>

namespace kestrin {

namespace {

// A dotted module URI and a type name: nothing else reaches a document or a path.
bool areScreenNames(const QString &module, const QString &type) {
    static const QRegularExpression moduleName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    return moduleName.match(module).hasMatch() && typeName.match(type).hasMatch();
}

} // namespace

QQmlComponent *makeScreenComponent(QQmlEngine &engine, const QString &module, const QString &type,
                                   QObject *parent) {
    if (!areScreenNames(module, type))
        return nullptr;
    auto *component = new QQmlComponent(&engine, parent);
    component->setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(), QUrl());
    return component;
}

QQmlComponent *ScreenComponents::component(const QString &module, const QString &type) {
    const QString key = module + QLatin1Char(' ') + type;
    if (QQmlComponent *known = m_components.value(key))
        return known;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return nullptr;
    // A page that is a QML document is compiled on the engine's loader
    // thread (at once Ready when it was compiled before): its first opening
    // does not hold the window up while its documents are read.
    if (const QUrl url = screenDocument(*engine, module, type); !url.isEmpty()) {
        prepare(url);
        if (QQmlComponent *prepared = m_prepared.value(url)) {
            m_components.insert(key, prepared);
            return prepared;
        }
    }
    QQmlComponent *made = makeScreenComponent(*engine, module, type, this);
    if (!made)
        return nullptr;
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    m_components.insert(key, made);
    return made;
}

QUrl screenDocument(const QQmlEngine &engine, const QString &module, const QString &type) {
    if (!areScreenNames(module, type))
        return {};
    const QString folder = QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
    for (const QString &importPath : engine.importPathList()) {
        // A path in the resources is written "qrc:/…" or ":/…".
        QString local = importPath;
        if (local.startsWith(QLatin1String("qrc:")))
            local = local.mid(3);
        while (local.endsWith(QLatin1Char('/')))
            local.chop(1);
        QFile qmldir(local + QLatin1Char('/') + folder + QLatin1String("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // The first module found is the one an import uses.
        while (!qmldir.atEnd()) {
            const QStringList words = QString::fromUtf8(qmldir.readLine()).simplified().split(QLatin1Char(' '));
            // "<Type> <version> <File>.qml" (a singleton's line starts with "singleton").
            if (words.size() == 3 && words[0] == type && words[2].endsWith(QLatin1String(".qml")) &&
                !words[2].contains(QLatin1Char('/'))) {
                const QString file = local + QLatin1Char('/') + folder + QLatin1Char('/') + words[2];
                return local.startsWith(QLatin1Char(':')) ? QUrl(QLatin1String("qrc") + file)
                                                         : QUrl::fromLocalFile(file);
            }
        }
        return {};
    }
    return {};
}

void ScreenComponents::prepareScreen(const QString &module, const QString &type) {
    const QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    const QUrl url = screenDocument(*engine, module, type);
    if (url.isEmpty())
        return;
    prepare(url);
    // A screen that makes what it shows under its bar in the background
    // loads its module's "<Name>Content" for "<Name>Screen": compiled with it.
    if (type.endsWith(QLatin1String("Screen"))) {
        const QUrl content = screenDocument(*engine, module, type.chopped(6) + QLatin1String("Content"));
        if (!content.isEmpty())
            prepare(content);
    }
}

bool ScreenComponents::isPrepared(const QUrl &url) const {
    const QQmlComponent *component = m_prepared.value(url);
    return component && component->status() == QQmlComponent::Ready;
}

void ScreenComponents::prepare(const QUrl &url) {
    if (!url.isValid() || m_prepared.contains(url))
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    auto *component = new QQmlComponent(engine, url, QQmlComponent::Asynchronous, this);
    QQmlEngine::setObjectOwnership(component, QQmlEngine::CppOwnership);
    m_prepared.insert(url, component);
}

} // namespace kestrin

#include "moc_screen_components.cpp"
