#pragma once

// The snack bar: one short message at the bottom of a window, above every
// page, sheet and dialog of that window. An open sheet (or a tall dialog)
// keeps the bottom of the window for its main buttons: the bar then floats
// above it, or at the top of the window when the sheet leaves no room above.
//
// Each window has one SnackBarHost, made the first time anything in that
// window shows a message, together with its view (KestrinSnackBarView, a
// popup above the window's other popups). One message shows at a time: a new
// message replaces the one shown and runs for its own duration; nothing
// queues, so a message is never shown after what it reported has changed.
//
// QML, from any item, popup or other object of a page or sheet (the attached
// object finds the window through the object's items):
//     SnackBar.show(qsTr("Saved!"))
//     SnackBar.show(qsTr("Copied!"), { duration: SnackBar.Short })
//     SnackBar.show(qsTr("Please select a child"), { floating: false })
//     SnackBar.show(qsTr("Failed to upload photo"), { background: KestrinTheme.overlay.destructive })
//     SnackBar.showError(error)                // "Error: <error>" / "Fout: <error>"
//     SnackBar.hide()
// Options: `floating` (default true: a rounded card above the bottom edge;
// false: a bar along the bottom edge), `background` (default the theme's
// snack bar colour; the text takes whichever of the theme's two snack bar
// colours reads better on it) and `duration` in milliseconds (SnackBar.Short
// 1 s, SnackBar.Medium 2 s, SnackBar.Default 4 s).
//
// C++ (a view model or a control's logic, given any QObject of the view):
//     SnackBarHost::of(context)->show(SnackBarMessage{tr("Saved!")});
// Most view models instead emit a signal (ViewModel::message) that their
// screen hands to SnackBar.show, so the view model never needs a window.

#include "modal_cover.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QQuickItem;
class QQuickWindow;

namespace kestrin {

inline constexpr int kSnackBarShortMs = 1000;
inline constexpr int kSnackBarMediumMs = 2000;
inline constexpr int kSnackBarDefaultMs = 4000;

struct SnackBarMessage {
    QString text;
    bool floating = true;
    QColor background; // invalid: the theme's
    int durationMs = kSnackBarDefaultMs;
    bool operator==(const SnackBarMessage &) const = default;
};

// The message for `text` and QML's options map (keys floating, background,
// duration). A duration that is not a positive number of milliseconds and a
// background that is not a colour keep their defaults; `unknownKeys` gets the
// keys that mean nothing here.
SnackBarMessage snackBarMessage(const QString &text, const QVariantMap &options, QStringList *unknownKeys = nullptr);

// "Error: <error>" in the active language ("Fout: <error>").
QString snackBarErrorText(const QString &error);

// Of `light` and `dark`, the text colour that contrasts more with
// `background` (WCAG contrast ratio; `preferred` wins a tie and is used when
// the background is invalid).
QColor snackBarTextColor(const QColor &background, const QColor &preferred, const QColor &other);

// The bottom strip of a window where the snack bar shows: an open sheet or
// dialog on top that reaches into it (a bottom sheet always does, a dialog
// when it is tall) holds its buttons there, and the bar floats above it.
inline constexpr qreal kSnackBarStrip = 120;

// Whether the popup on top of a window `windowHeight` high (`onTop`; empty:
// none) reaches into its bottom strip.
bool snackBarLifted(qreal windowHeight, const QRectF &onTop);

// The top edge of a snack bar `barHeight` high in a window `windowHeight`
// high: along the bottom edge (`margin` above it when it floats). Where it
// would lie there over the popup on top (`onTop`, an open sheet or dialog,
// whose main buttons are at its foot), it floats just above that popup when
// it has room there (`margin` from the window's top), else at the top of the
// window (`margin` below its edge): never over the popup's buttons.
qreal snackBarTop(qreal windowHeight, qreal barHeight, qreal margin, bool floating, const QRectF &onTop);

// The window an object of a view shows in: the object's own window for an
// item or a window, else that of the nearest item among the popups' parents
// and the object's QObject parents. Null when it is in none (yet).
QQuickWindow *windowOf(QObject *object);

class SnackBarHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per window: SnackBarHost::forWindow, or SnackBar.show in QML")
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool floating READ isFloating NOTIFY changed)
    // Invalid when the theme's colour is used.
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    Q_PROPERTY(int duration READ duration NOTIFY changed)
    // Counts every message shown, so a view can tell a replacement from a repeat.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    // Where the modal popup on top of the window shows (empty: none): the
    // bar keeps clear of it.
    Q_PROPERTY(QRectF keptClear READ keptClear NOTIFY keptClearChanged)

public:
    // A host without a window (tests of its rules); a window's host is made
    // by forWindow.
    explicit SnackBarHost(QObject *parent = nullptr);

    // The window's host, made (with its view, when the window's items belong
    // to a QML engine) on first use.
    static SnackBarHost *forWindow(QQuickWindow *window);
    // The host of the window `context` shows in; null when it is in none.
    static SnackBarHost *of(QObject *context);

    bool isShown() const { return m_shown; }
    QString text() const { return m_message.text; }
    bool isFloating() const { return m_message.floating; }
    QColor background() const { return m_message.background; }
    bool hasBackground() const { return m_message.background.isValid(); }
    int duration() const { return m_message.durationMs; }
    int serial() const { return m_serial; }
    const SnackBarMessage &message() const { return m_message; }
    // The view made for the host's window; null for a host without one.
    QObject *view() const { return m_view; }

    // Shows `message` now, in place of any message shown.
    void show(const SnackBarMessage &message);
    Q_INVOKABLE void show(const QString &text, const QVariantMap &options = {});
    Q_INVOKABLE void showError(const QString &error, const QVariantMap &options = {});
    Q_INVOKABLE void hide();
    QRectF keptClear() const { return m_keptClear; }
    // snackBarLifted and snackBarTop for the view.
    Q_INVOKABLE bool lifted(qreal windowHeight, const QRectF &onTop) const {
        return snackBarLifted(windowHeight, onTop);
    }
    Q_INVOKABLE qreal barTop(qreal windowHeight, qreal barHeight, qreal margin, bool floating,
                             const QRectF &onTop) const {
        return snackBarTop(windowHeight, barHeight, margin, floating, onTop);
    }
    // snackBarTextColor for the view.
    Q_INVOKABLE QColor textColorOn(const QColor &background, const QColor &preferred, const QColor &other) const {
        return snackBarTextColor(background, preferred, other);
    }

signals:
    void changed();
    void keptClearChanged();

private:
    void makeView(QQuickWindow *window, QQmlEngine *engine);
    void watch(QQuickWindow *window);
    void readKeptClear();

    PopupLayerWatch m_layer{true};
    QRectF m_keptClear;
    SnackBarMessage m_message;
    bool m_shown = false;
    int m_serial = 0;
    QTimer m_timer;
    QPointer<QObject> m_view;
};

// What `SnackBar.<name>` reaches in QML for the object it is written in.
class SnackBarAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit SnackBarAttached(QObject *owner);

    // Show a message in the owner's window (see the top of this file).
    Q_INVOKABLE void show(const QString &text, const QVariantMap &options = {});
    Q_INVOKABLE void showError(const QString &error, const QVariantMap &options = {});
    Q_INVOKABLE void hide();
    // The owner's window's host (null while the owner is in no window).
    Q_INVOKABLE kestrin::SnackBarHost *host() const;

private:
    SnackBarHost *hostOrWarn() const;
    QObject *m_owner;
};

// The attaching type: `SnackBar.show(...)` and the durations.
class SnackBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use SnackBar.show(...) from any object of a view")
    QML_ATTACHED(kestrin::SnackBarAttached)

public:
    enum Duration { Short = kSnackBarShortMs, Medium = kSnackBarMediumMs, Default = kSnackBarDefaultMs };
    Q_ENUM(Duration)

    using QObject::QObject;
    static SnackBarAttached *qmlAttachedProperties(QObject *object) { return new SnackBarAttached(object); }
};

} // namespace kestrin
