#pragma once

// A long list whose rows come all at once (the rows a screen opens with, or
// the first rows of a list that was empty) makes the rows it shows a few at
// a time, a short turn each frame: left alone, the view makes every row in
// sight in the one frame the rows arrive in, and a screen of twenty rich rows
// (a card, an avatar, two texts, a chip) holds that frame up for tens of
// milliseconds. The view is opened from its top a step at a time (its
// display margin at its end drawn in), as many steps a frame as the turn
// allows, until the whole view shows; the rows below the view are made by
// the view itself, between frames, as they always are.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kestrin {

struct FillSettings {
    qreal step = 48;           // the view opens this much further a step
    qint64 turnNs = 6'000'000; // a frame's turn: steps are taken while it lasts
};

// How much of a view `extent` long shows after one more step of a fill that
// has reached `filled`: -1 (all of it, the fill done) once the step reaches
// the view's end, or when the view has no length yet to fill.
qreal nextFillExtent(qreal filled, qreal extent, const FillSettings &settings = {});

// The display margin at the view's end that shows `filled` of a view
// `extent` long (-1: the whole view, the list's own margin `restMargin`).
int fillMargin(qreal filled, qreal extent, int restMargin);

// Fills a ListView (`view`, vertical) as above: as it comes into a window,
// and each time its rows come after it had none; a hidden list's fill waits
// until it shows (a hidden view makes no rows, and would make all of those
// in sight in the frame it shows).
class KestrinListFill : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    // Some of the view is still to be opened.
    Q_PROPERTY(bool filling READ filling NOTIFY fillingChanged)

public:
    explicit KestrinListFill(QObject *parent = nullptr);
    ~KestrinListFill() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool filling() const { return m_filled >= 0; }

signals:
    void viewChanged();
    void enabledChanged();
    void fillingChanged();

private slots:
    void readCount();
    void readExtent();
    void readVisible();
    void readModel();
    void readWindow();
    // One frame's turn of steps.
    void step();

private:
    void start();
    void finish();
    void applyMargin();
    qreal extent() const;

    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    bool m_enabled = true;
    qreal m_filled = -1; // how much of the view shows; -1: all of it
    int m_count = 0;
    int m_restMargin = 0;
    static constexpr int kIdleFrames = 3;
    int m_idleFrames = 0;
    FillSettings m_settings;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_frames;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace kestrin
