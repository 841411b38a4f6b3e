/*
 * Collects one box per tagged child over a photo and ends once, with an outcome. A drag is held in
 * pixels of the image area; dragEnd() turns it into fractions, stores it for the selected child
 * and moves the selection on. refresh() then rebuilds the chip and box models from the children,
 * boxes and selection. The photo's size is read in the background, and until it is known
 * areaSize() is empty and no drag yields a box. Once finish() has left the Open state, no new drag
 * starts and no other outcome is taken.
 */
#include "bounding_box_editor_view_model.h"

#include "state/async.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <iterator>

namespace kestrin {

namespace {

// Picked by a child's position in the tagged list, so its chip, its box and the drag drawn for it
// share one colour.
constexpr QRgb kPalette[] = {0xFF9DC49C, 0xFFA5D4DC, 0xFFE8B89A, 0xFFB8E0C8,
                             0xFFF5C430, 0xFF7B68B5, 0xFFE57373, 0xFF64B5F6};

// The path is taken by value: a coroutine keeps its own copy across the suspension, where a
// reference could outlive the caller's string. The lambda copies it again for the worker thread.
QCoro::Task<QSize> readOrientedSize(QString file) {
    QFuture<QSize> future = QtConcurrent::run([file]() { return orientedPhotoSize(file); });
    co_return co_await future;
}

} // namespace

QColor boxColourFor(int index) {
    constexpr int count = int(std::size(kPalette));
    // The second modulo keeps negative indexes in range: -1 % 8 is -1, plus 8 is 7. Index 9 gives
    // 1.
    return QColor::fromRgba(kPalette[((index % count) + count) % count]);
}

QSizeF imageAreaSize(const QSizeF &available, const QSize &photo) {
    // Also keeps the divisions below from a zero height or aspect.
    if (photo.width() <= 0 || photo.height() <= 0 || available.width() <= 0 || available.height() <= 0)
        return {};
    const double aspect = double(photo.width()) / photo.height();
    // Fits the width first and falls back to the height. A 4000 × 3000 photo in 800 × 500 would be
    // 600 high, so it becomes 500 high and about 667 wide.
    double width = available.width();
    double height = width / aspect;
    if (height > available.height()) {
        height = available.height();
        width = height * aspect;
    }
    return {width, height};
}

std::optional<QRectF> normalizedDragBox(const QPointF &start, const QPointF &end, const QSizeF &area, double minimum) {
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    // The drag may run in any direction. On a 400 × 200 area, from (300, 150) to (100, 250) gives
    // left 0.25, right 0.75, top 0.75 and a bottom of 1.25 that is clamped to 1.
    const double left = std::min(start.x(), end.x());
    const double right = std::max(start.x(), end.x());
    const double top = std::min(start.y(), end.y());
    const double bottom = std::max(start.y(), end.y());
    // Measured in pixels as dragged, before clamping, so the limit does not depend on the size of
    // the area.
    if (right - left < minimum || bottom - top < minimum)
        return std::nullopt;
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const double l = unit(left / area.width());
    const double r = unit(right / area.width());
    const double t = unit(top / area.height());
    const double b = unit(bottom / area.height());
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QString processButtonText(int boxes, int children) {
    // Without children the count is trivially reached, hence the second test; no boxes then asks
    // for boxes.
    if (boxes >= children && children > 0)
        return BoundingBoxEditorViewModel::tr("Process & Upload");
    if (boxes == 0)
        return BoundingBoxEditorViewModel::tr("Draw boxes to continue");
    return BoundingBoxEditorViewModel::tr("Process %1 / %2").arg(boxes).arg(children);
}

BoundingBoxEditorViewModel::BoundingBoxEditorViewModel(QString file, int photoNumber, int photoCount,
                                                       QList<PhotoTaggedChild> children, QObject *parent)
    : QObject(parent), m_file(std::move(file)), m_photoNumber(photoNumber), m_photoCount(photoCount),
      m_children(std::move(children)) {
    // The first child is selected but not marked as chosen. With no children nothing is selected,
    // and dragStart() ignores every drag.
    if (!m_children.isEmpty())
        m_selected = m_children.first().id;
    refresh();
}

void BoundingBoxEditorViewModel::startDecoding() {
    // The editor can be gone before the size arrives. The weak pointer no longer locks then, and
    // the callback returns without touching the members.
    std::weak_ptr<bool> alive = m_alive;
    whenDone<QSize>(
        readOrientedSize(m_file),
        [this, alive](QSize size) {
            // The spinner stays for a photo that cannot be read.
            if (alive.lock() && size.isValid())
                setDecodedSize(size);
        },
        [](std::exception_ptr) {});
}

void BoundingBoxEditorViewModel::setDecodedSize(const QSize &size) {
    if (size == m_size)
        return;
    m_size = size;
    emit decodedChanged();
}

QString BoundingBoxEditorViewModel::photoText() const {
    return tr("Photo %1 of %2").arg(m_photoNumber).arg(m_photoCount);
}

QString BoundingBoxEditorViewModel::hintText() const {
    const int i = m_selected ? indexOf(*m_selected) : -1;
    // Once every child has a box the selection stays on the last one boxed;
    // the hint asks for a box again only when a child is chosen to redraw.
    if (i < 0 || (allBoxed() && !m_chosen))
        return tr("All children boxed!");
    return tr("Draw a box around %1").arg(m_children[i].name);
}

bool BoundingBoxEditorViewModel::allBoxed() const {
    // True for an empty list of children as well.
    return std::all_of(m_children.begin(), m_children.end(), [this](const PhotoTaggedChild &c) {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const ChildBox &b) { return b.childId == c.id; });
    });
}

int BoundingBoxEditorViewModel::indexOf(const QString &childId) const {
    for (int i = 0; i < m_children.size(); ++i)
        if (m_children[i].id == childId)
            return i;
    return -1;
}

QRectF BoundingBoxEditorViewModel::dragRect() const {
    if (!m_dragStart || !m_dragCurrent)
        return {};
    // A drag up or to the left gives a negative width or height, which normalized() turns round
    // for drawing.
    return QRectF(*m_dragStart, *m_dragCurrent).normalized();
}

QColor BoundingBoxEditorViewModel::dragColour() const {
    const int i = m_selected ? indexOf(*m_selected) : -1;
    return i < 0 ? boxColourFor(0) : boxColourFor(i);
}

QSizeF BoundingBoxEditorViewModel::areaSize(double availableWidth, double availableHeight) const {
    return imageAreaSize(QSizeF(availableWidth, availableHeight), m_size);
}

// Any change of the boxes or the selection that has to show in the models must end here; changed()
// also updates the hint, the drag colour and the process button.
void BoundingBoxEditorViewModel::refresh() {
    QList<EditorChipRow> chips;
    for (int i = 0; i < m_children.size(); ++i) {
        const PhotoTaggedChild &c = m_children[i];
        const bool boxed = std::any_of(m_boxes.begin(), m_boxes.end(), [&](const ChildBox &b) { return b.childId == c.id; });
        // An empty selection equals no id, so then no chip is selected.
        chips << EditorChipRow{c.id, c.name, boxColourFor(i), boxed, m_selected == c.id};
    }
    m_chipModel.setRecords(chips);
    QList<EditorBoxRow> boxes;
    for (const ChildBox &b : m_boxes) {
        const int i = indexOf(b.childId);
        // A box whose child is not in the list gets no name and the first colour, since the -1 is
        // raised to 0.
        boxes << EditorBoxRow{b.childId, i < 0 ? QString() : m_children[i].name, boxColourFor(std::max(0, i)),
                              b.box.left(), b.box.top(), b.box.right(), b.box.bottom()};
    }
    m_boxModel.setRecords(boxes);
    emit changed();
}

void BoundingBoxEditorViewModel::select(const QString &childId) {
    // Choosing the child that is already selected still counts when the drawing had moved there by
    // itself: m_chosen turns true, and the hint asks for that child's box again.
    if (indexOf(childId) < 0 || (m_selected == childId && m_chosen))
        return;
    m_selected = childId;
    m_chosen = true;
    refresh();
}

void BoundingBoxEditorViewModel::removeBox(const QString &childId) {
    // The selection stays where it is; only the box goes, and the chip loses its boxed mark.
    const auto removed = m_boxes.removeIf([&](const ChildBox &b) { return b.childId == childId; });
    if (removed)
        refresh();
}

void BoundingBoxEditorViewModel::dragStart(double x, double y) {
    if (!m_selected || m_outcome != Outcome::Open)
        return;
    m_dragStart = QPointF(x, y);
    // Both points are set together, so a tap without a move ends as a drag of zero size, which is
    // under the minimum and leaves no box.
    m_dragCurrent = m_dragStart;
    emit dragChanged();
}

void BoundingBoxEditorViewModel::dragUpdate(double x, double y) {
    if (!m_dragStart)
        return;
    m_dragCurrent = QPointF(x, y);
    emit dragChanged();
}

void BoundingBoxEditorViewModel::dragEnd(double areaWidth, double areaHeight) {
    // An end without a start, for instance when dragStart() refused the drag.
    if (!m_dragStart || !m_dragCurrent) {
        m_dragStart.reset();
        m_dragCurrent.reset();
        emit dragChanged();
        return;
    }
    const std::optional<QRectF> box =
        m_selected ? normalizedDragBox(*m_dragStart, *m_dragCurrent, QSizeF(areaWidth, areaHeight)) : std::nullopt;
    // The drag is cleared after the box is computed from it but before the box is judged, so the
    // drawn rectangle disappears even when it was too small.
    m_dragStart.reset();
    m_dragCurrent.reset();
    emit dragChanged();
    if (!box)
        return;
    // A child's new box takes the place of its earlier one.
    auto existing = std::find_if(m_boxes.begin(), m_boxes.end(), [&](const ChildBox &b) { return b.childId == *m_selected; });
    if (existing != m_boxes.end())
        existing->box = *box;
    else
        m_boxes << ChildBox{*m_selected, *box};
    // The search below starts at the front of the list, not after the current child: with A, B and
    // C, boxing C first selects A. After the last missing box nothing is found, and the cleared
    // flag lets the hint say that all are boxed.
    m_chosen = false;
    // On to the first child without a box; stay when every child has one.
    for (const PhotoTaggedChild &c : std::as_const(m_children))
        if (std::none_of(m_boxes.begin(), m_boxes.end(), [&](const ChildBox &b) { return b.childId == c.id; })) {
            m_selected = c.id;
            break;
        }
    refresh();
}

void BoundingBoxEditorViewModel::finish(Outcome outcome) {
    // The first outcome stands. It is stored before the signals, so a handler reads the final one,
    // and a close() called from it does nothing.
    if (m_outcome != Outcome::Open)
        return;
    m_outcome = outcome;
    emit changed();
    emit finished();
}

void BoundingBoxEditorViewModel::process() {
    // Without a box the editor stays open.
    if (m_boxes.isEmpty())
        return;
    finish(Outcome::Processed);
}

void BoundingBoxEditorViewModel::skip() {
    // Tested here as well as in finish(), because the boxes of an editor already processed would
    // otherwise be cleared.
    if (m_outcome != Outcome::Open)
        return;
    m_boxes.clear();
    finish(Outcome::Skipped);
}

// The boxes drawn so far stay in boxList(), so a caller has to look at outcome() before using
// them.
void BoundingBoxEditorViewModel::close() { finish(Outcome::Closed); }

} // namespace kestrin

#include "moc_bounding_box_editor_view_model.cpp"
