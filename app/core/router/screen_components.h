#pragma once

// Pages are named by QML module and type ("Kestrin.Features.Auth",
// "LoginScreen"). These make the component that creates such a page,
// resolved through the engine's imports like any other use of the type, so a
// type that is not there fails the same way everywhere.

#include <QHash>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

namespace kestrin {

// A new component for `type` of `module` in `engine`, owned by `parent`. When
// the module or type is missing it is in the Error state and errorString()
// tells why; null when `module` or `type` is not a name at all.
QQmlComponent *makeScreenComponent(QQmlEngine &engine, const QString &module, const QString &type,
                                   QObject *parent);

// The QML document that defines `type` of `module`, found as the engine finds
// it: the module's qmldir in the first of the engine's import paths that has
// one. Empty when the names are not names, or the type is not a document
// there (a C++ type, or no such module or type).
QUrl screenDocument(const QQmlEngine &engine, const QString &module, const QString &type);

// The components of one engine, each made once (singleton ScreenComponents
// of Kestrin.App, used by RouterView).
class ScreenComponents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The component of a page: for a type that is a QML document, its
    // document compiled in the background (Loading until then, Ready at once
    // when it was compiled before); for any other, made from the type's name.
    Q_INVOKABLE QQmlComponent *component(const QString &module, const QString &type);

    // Compiles the QML document at `url` on the engine's loader thread and
    // keeps it, so that a page of that type is made without compiling it
    // then. Once per URL; an error only shows when the page is asked for.
    Q_INVOKABLE void prepare(const QUrl &url);
    // The same for the document of `type` in `module` (a type that is not a
    // QML document of a module on the engine's import paths is left alone),
    // and for its module's "<Name>Content" when `type` is "<Name>Screen"
    // (the part such a screen makes in the background).
    void prepareScreen(const QString &module, const QString &type);
    // Whether the document at `url` was prepared and has finished compiling.
    bool isPrepared(const QUrl &url) const;

private:
    QHash<QString, QQmlComponent *> m_components;
    QHash<QUrl, QQmlComponent *> m_prepared;
};

} // namespace kestrin
