#include "screen_components.h"

#include <QRegularExpression>

namespace kestrin {

QQmlComponent *makeScreenComponent(QQmlEngine &engine, const QString &module, const QString &type,
                                   QObject *parent) {
    // Only names reach the document: a dotted module URI and a type name.
    static const QRegularExpression moduleName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    if (!moduleName.match(module).hasMatch() || !typeName.match(type).hasMatch())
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
    QQmlComponent *made = makeScreenComponent(*engine, module, type, this);
    if (!made)
        return nullptr;
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    m_components.insert(key, made);
    return made;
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
