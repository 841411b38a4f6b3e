#include "list_fill.h"

#include "list_rules.h"

#include <QTimer>

#include <cmath>

namespace kestrin {

qreal nextFillExtent(qreal filled, qreal extent, const FillSettings &settings) {
    if (filled < 0)
        return -1;
    if (extent <= 0)
        return filled; // nothing to open yet: the view has no length
    const qreal next = filled + settings.step;
    return next >= extent ? -1 : next;
}

int fillMargin(qreal filled, qreal extent, int restMargin) {
    if (filled < 0)
        return restMargin;
    return int(std::floor(filled - std::max<qreal>(extent, 0)));
}

KestrinListFill::KestrinListFill(QObject *parent) : QObject(parent) {}

KestrinListFill::~KestrinListFill() { disconnect(m_frames); }

qreal KestrinListFill::extent() const { return m_view ? m_view->height() : 0; }

void KestrinListFill::setView(QQuickItem *view) {
    if (view == m_view)
        return;
    finish();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_view = view;
    m_count = 0;
    if (m_view) {
        m_restMargin = m_view->property("displayMarginEnd").toInt();
        m_count = m_view->property("count").toInt();
        m_connections << followProperty(m_view, "count", this, "readCount()")
                      << followProperty(m_view, "height", this, "readExtent()")
                      << connect(m_view, &QQuickItem::visibleChanged, this, &KestrinListFill::readVisible)
                      << followProperty(m_view, "model", this, "readModel()")
                      << connect(m_view, &QQuickItem::windowChanged, this, &KestrinListFill::readWindow);
    }
    emit viewChanged();
    // The rows a list is made with come in steps too (once in a window).
    readModel();
    readWindow();
    start();
}

void KestrinListFill::readModel() {
    for (const auto &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    auto *model = m_view ? qobject_cast<QAbstractItemModel *>(m_view->property("model").value<QObject *>()) : nullptr;
    if (!model)
        return;
    // The view takes in a model's rows with its next layout, and makes the
    // rows in sight as it does: the fill starts as the rows come, before it.
    const auto arrived = [this, model] {
        if (model->rowCount() > 0)
            start();
    };
    m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                  [model, arrived](const QModelIndex &parent, int first, int last) {
                                      if (!parent.isValid() && first == 0 && last + 1 == model->rowCount())
                                          arrived();
                                  })
                       << connect(model, &QAbstractItemModel::modelReset, this, arrived);
}

void KestrinListFill::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (!on)
        finish();
    emit enabledChanged();
}

void KestrinListFill::readCount() {
    const int count = m_view ? m_view->property("count").toInt() : 0;
    const bool arrived = m_count == 0 && count > 0;
    m_count = count;
    if (arrived)
        start();
}

void KestrinListFill::readExtent() {
    if (filling())
        applyMargin();
}

void KestrinListFill::readVisible() {
    // A hidden list makes no rows: its fill waits until it shows.
    if (filling() && m_window && m_view->isVisible())
        m_window->update();
}

void KestrinListFill::readWindow() {
    QQuickWindow *window = m_view ? m_view->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_frames);
    m_window = window;
    if (!m_window) {
        // Out of a window a list draws nothing: it shows whole when it comes back.
        finish();
        return;
    }

    // A step follows each frame: the rows it makes are laid out (polished)
    // with the next one.
    m_frames = connect(m_window, &QQuickWindow::afterAnimating, this, [this] {
        if (filling())
            QTimer::singleShot(0, this, &KestrinListFill::step);
    });
    start();
}

void KestrinListFill::start() {
    if (!m_enabled || !m_view || !m_window)
        return;
    const bool was = filling();
    m_filled = 0;
    m_idleFrames = 0;
    applyMargin();
    if (!was)
        emit fillingChanged();
    m_window->update();
}

void KestrinListFill::finish() {
    if (!filling())
        return;
    m_filled = -1;
    applyMargin();
    emit fillingChanged();
}

void KestrinListFill::applyMargin() {
    if (m_view)
        m_view->setProperty("displayMarginEnd", fillMargin(m_filled, extent(), m_restMargin));
}

void KestrinListFill::step() {
    if (!filling())
        return;
    if (!m_view || !m_window || m_count == 0) {
        finish();
        return;
    }
    if (!m_view->isVisible())
        return; // on with it once it shows

    QElapsedTimer turn;
    turn.start();
    do {
        const qreal next = nextFillExtent(m_filled, extent(), m_settings);
        if (next == m_filled) {
            // No length yet: the next frames, once laid out; a view that
            // stays without one has nothing to show.
            if (++m_idleFrames > kIdleFrames)
                finish();
            break;
        }
        m_idleFrames = 0;
        m_filled = next;
        applyMargin();
        if (m_filled < 0) {
            emit fillingChanged();
            return;
        }
        // The rows in the newly opened part are made now, in this turn.
        QMetaObject::invokeMethod(m_view, "forceLayout");
    } while (turn.nsecsElapsed() < m_settings.turnNs);
    if (filling())
        m_window->update();
}

} // namespace kestrin

#include "moc_list_fill.cpp"
