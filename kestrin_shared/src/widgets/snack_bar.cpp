/*
 * Turns a text and loose options into a message and keeps one host per window, which shows the
 * latest message until a timer hides it. A call on the attached object finds the owner's window
 * and then that window's host, made on first use as a child of the window. The host gets its QML
 * view as soon as a QML engine can be found, so later calls try again while it has none. Free
 * functions work out the text colour and the bar's place around a modal popup, whose rectangle the
 * host tracks.
 */
#include "snack_bar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

const char *const kViewUrl = "qrc:/Kestrin/Shared/src/widgets/KestrinSnackBarView.qml";

// WCAG relative luminance of an sRGB colour.
double luminance(const QColor &c) {
    // Undoes the sRGB gamma, since the weights below hold for linear light: a channel of 0.5
    // becomes about 0.214.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    // The brighter colour goes on top, so the argument order does not matter: equal colours give
    // 1, black and white 1.05 / 0.05 = 21. The 0.05 also keeps black from dividing by zero.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The item an object of a view belongs to: itself, a popup's parent item, or
// the nearest item among its QObject parents.
QQuickItem *itemOf(QObject *object) {
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
        // A Popup (no item itself) tells its item through its "parent" property.
        const QVariant parent = o->property("parent");
        // An object without such a property, or whose parent is no item, leaves the search to go
        // on with its QObject parent.
        if (parent.isValid())
            if (auto *item = qobject_cast<QQuickItem *>(parent.value<QObject *>()))
                return item;
    }
    return nullptr;
}

QQmlEngine *engineFor(QObject *context, QQuickWindow *window) {
    // The context's own chain comes first and is skipped when context is null. A window made in
    // C++ may have no engine itself, so its top-level items are asked last.
    for (QObject *o = context; o; o = o->parent())
        if (QQmlEngine *engine = qmlEngine(o))
            return engine;
    if (QQmlEngine *engine = qmlEngine(window))
        return engine;
    const auto items = window->contentItem()->childItems();
    for (QQuickItem *item : items)
        if (QQmlEngine *engine = qmlEngine(item))
            return engine;
    return nullptr;
}

} // namespace

SnackBarMessage snackBarMessage(const QString &text, const QVariantMap &options, QStringList *unknownKeys) {
    SnackBarMessage message;
    message.text = text;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == QLatin1String("floating")) {
            message.floating = value.toBool();
        } else if (key == QLatin1String("background")) {
            QColor colour;
            if (value.typeId() == QMetaType::QColor)
                colour = value.value<QColor>();
            else if (value.typeId() == QMetaType::QString)
                colour = QColor::fromString(value.toString());
            if (colour.isValid())
                message.background = colour;
        } else if (key == QLatin1String("duration")) {
            bool ok = false;
            const double ms = value.toDouble(&ok);
            // NaN, infinity and anything below 1 keep the default. The cap of one day, 86,400,000
            // ms, is applied before the cast, because converting a double too large for int is
            // undefined.
            if (ok && std::isfinite(ms) && ms >= 1)
                message.durationMs = int(std::min(ms, 24.0 * 3600 * 1000));
        } else if (unknownKeys) {
            // Collected for the caller to report; the message is still built from the keys that
            // are known.
            unknownKeys->append(key);
        }
    }
    return message;
}

QString snackBarErrorText(const QString &error) {
    //: A failed action's message; %1 is the error's own text.
    return QCoreApplication::translate("SnackBar", "Error: %1").arg(error);
}

QColor snackBarTextColor(const QColor &background, const QColor &preferred, const QColor &other) {
    if (!background.isValid())
        return preferred;
    // On a white background, white preferred text has a contrast of 1 and a black alternative 21,
    // so black is taken.
    return contrast(background, other) > contrast(background, preferred) ? other : preferred;
}

bool snackBarLifted(qreal windowHeight, const QRectF &onTop) {
    // In a window 800 high the strip starts at 680: a popup ending at 680 does not lift the bar,
    // one ending at 681 does.
    return !onTop.isEmpty() && onTop.bottom() > windowHeight - kSnackBarStrip;
}

qreal snackBarTop(qreal windowHeight, qreal barHeight, qreal margin, bool floating, const QRectF &onTop) {
    const qreal bottom = windowHeight - barHeight - (floating ? margin : 0);
    // Clear of the popup at the bottom: wholly below it or wholly above it.
    if (onTop.isEmpty() || bottom >= onTop.bottom() || bottom + barHeight <= onTop.top())
        return bottom;
    // With a window of 800, a bar of 50 and a margin of 16, a floating bar would lie at 734. A
    // popup from 400 to 800 moves it to 400 - 16 - 50 = 334; one starting at 60 would give -6, so
    // the bar goes to 16.
    const qreal above = onTop.top() - margin - barHeight;
    return above >= margin ? above : margin;
}

QQuickWindow *windowOf(QObject *object) {
    if (auto *window = qobject_cast<QQuickWindow *>(object))
        return window;
    QQuickItem *item = itemOf(object);
    return item ? item->window() : nullptr;
}

SnackBarHost::SnackBarHost(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::hide);
}

SnackBarHost *SnackBarHost::forWindow(QQuickWindow *window) {
    if (!window)
        return nullptr;
    // The window's child list is the only record of its host, so the host is found again here and
    // is destroyed with the window.
    auto *host = window->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
    if (!host) {
        host = new SnackBarHost(window);
        QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
        host->watch(window);
    }
    // m_view is a QPointer, so a view that has been destroyed reads as null too and is made anew.
    if (!host->m_view)
        if (QQmlEngine *engine = engineFor(nullptr, window))
            host->makeView(window, engine);
    return host;
}

SnackBarHost *SnackBarHost::of(QObject *context) {
    QQuickWindow *window = windowOf(context);
    if (!window)
        return nullptr;
    SnackBarHost *host = forWindow(window);
    // forWindow() looks without a context; the context's QObject parents may still lead to an
    // engine that the window and its items did not give.
    if (!host->m_view)
        if (QQmlEngine *engine = engineFor(context, window))
            host->makeView(window, engine);
    return host;
}

void SnackBarHost::makeView(QQuickWindow *window, QQmlEngine *engine) {
    QQmlComponent component(engine, QUrl(QString::fromLatin1(kViewUrl)));
    // Host and parent are passed as initial properties so that they are set before the view's
    // creation completes.
    QObject *view = component.createWithInitialProperties(
        {{QStringLiteral("host"), QVariant::fromValue<QObject *>(this)},
         {QStringLiteral("parent"), QVariant::fromValue<QObject *>(window->contentItem())}},
        engine->rootContext());
    if (!view) {
        // m_view stays null, so the next call that looks up this host tries again.
        qWarning().noquote() << "SnackBar: the view cannot be made:" << component.errorString();
        return;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    // Goes with the window's content, like a popup declared in it.
    view->setParent(window->contentItem());
    m_view = view;
}

void SnackBarHost::watch(QQuickWindow *window) {
    // Connected before the window is set, so that a change reported during setWindow() would not
    // be missed.
    connect(&m_layer, &PopupLayerWatch::changed, this, &SnackBarHost::readKeptClear);
    m_layer.setWindow(window);
}

void SnackBarHost::readKeptClear() {
    const QRectF onTop = modalPopupOnTop(m_layer.window());
    if (onTop == m_keptClear)
        return;
    m_keptClear = onTop;
    emit keptClearChanged();
}

void SnackBarHost::show(const SnackBarMessage &message) {
    m_message = message;
    m_shown = true;
    ++m_serial;
    // Starting a running timer restarts it, so a replacement gets its full duration. The lower
    // bound covers messages built directly in C++, which skip the check in snackBarMessage().
    m_timer.start(std::max(1, message.durationMs));
    emit changed();
}

void SnackBarHost::show(const QString &text, const QVariantMap &options) {
    QStringList unknown;
    const SnackBarMessage message = snackBarMessage(text, options, &unknown);
    if (!unknown.isEmpty())
        qWarning().noquote() << "SnackBar: unknown options" << unknown.join(QStringLiteral(", "));
    show(message);
}

void SnackBarHost::showError(const QString &error, const QVariantMap &options) {
    show(snackBarErrorText(error), options);
}

void SnackBarHost::hide() {
    m_timer.stop();
    if (!m_shown)
        return;
    // m_message is kept, so text and colours still read the same after the bar is hidden.
    m_shown = false;
    emit changed();
}

// The owner is also the QObject parent, which deletes this object with it; that is why a plain
// pointer is enough.
SnackBarAttached::SnackBarAttached(QObject *owner) : QObject(owner), m_owner(owner) {}

SnackBarHost *SnackBarAttached::host() const { return SnackBarHost::of(m_owner); }

SnackBarHost *SnackBarAttached::hostOrWarn() const {
    SnackBarHost *host = SnackBarHost::of(m_owner);
    if (!host)
        qWarning().noquote() << "SnackBar: nothing to show it in:" << m_owner << "is in no window";
    return host;
}

void SnackBarAttached::show(const QString &text, const QVariantMap &options) {
    if (SnackBarHost *host = hostOrWarn())
        host->show(text, options);
}

void SnackBarAttached::showError(const QString &error, const QVariantMap &options) {
    if (SnackBarHost *host = hostOrWarn())
        host->showError(error, options);
}

void SnackBarAttached::hide() {
    // No warning here, unlike in show(): without a window there is nothing to hide.
    if (SnackBarHost *host = SnackBarHost::of(m_owner))
        host->hide();
}

} // namespace kestrin

#include "moc_snack_bar.cpp"
