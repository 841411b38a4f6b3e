/*
 * Turns a sheet's size settings and a pointer's vertical travel into a panel height and a downward
 * offset. Free functions do the arithmetic on fractions of the available height, and
 * SheetController keeps the state between calls. A changed input runs update(), a drag runs press,
 * move and release, and both paths end in setFraction(), which derives the pose and announces it.
 * A move or release without a press before it is ignored.
 */
#include "sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

// The finite test comes first because std::clamp would hand a NaN straight back; infinities of
// either sign also become 1.
double validFraction(double f) {
    if (!std::isfinite(f))
        return 1;
    return std::clamp(f, kSheetMinimumFraction, 1.0);
}

double nonNegative(double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; }

constexpr double kEpsilon = 1e-6;

} // namespace

SheetExtent normalisedExtent(double initial, double min, double max) {
    SheetExtent e;
    e.max = validFraction(max);
    // The order matters: min is capped by the finished max, so the clamp of initial gets valid
    // bounds. Inputs 0.7, 0.98, 0.95 give min 0.95 and initial 0.95.
    e.min = std::min(validFraction(min), e.max);
    e.initial = std::clamp(validFraction(initial), e.min, e.max);
    return e;
}

double sheetRestingHeight(SheetSizing sizing, double fraction, double contentHeight, double available) {
    available = nonNegative(available);
    switch (sizing) {
    case SheetSizing::ContentSized:
        return std::min(nonNegative(contentHeight), available * validFraction(fraction));
    case SheetSizing::Fraction:
    case SheetSizing::Draggable:
        return available * validFraction(fraction);
    case SheetSizing::FullHeight:
        return available;
    }
    return available;
}

SheetExtent fixedExtent(double height, double available) {
    // Guards the division below; with no height available the sheet counts as full.
    if (nonNegative(available) <= 0)
        return {1, 1, 1};
    // A sheet with no content yet still rests at its own (empty) height: only
    // the upper bound is kept.
    const double f = std::clamp(nonNegative(height) / available, 0.0, 1.0);
    return {f, f, f};
}

double draggedFraction(double start, double deltaY, double available, const SheetExtent &extent, bool dragDismiss) {
    if (nonNegative(available) <= 0 || !std::isfinite(deltaY))
        return start;
    // Moving down lowers the fraction: from 0.7, 200 px of 1000 gives 0.5.
    const double moved = start - deltaY / available;
    const double floor = dragDismiss ? 0.0 : extent.min;
    return std::clamp(moved, floor, extent.max);
}

SheetPose sheetPose(double fraction, double available, const SheetExtent &extent) {
    available = nonNegative(available);
    const double shown = std::clamp(fraction, 0.0, extent.max);
    // The panel stops shrinking at min and the shortfall becomes the offset. With min 0.4,
    // fraction 0.3 and 1000 px, the height is 400 and the offset 100.
    const double panel = std::max(shown, extent.min);
    return {panel * available, (panel - shown) * available};
}

SheetRelease releasedSheet(double fraction, double velocityY, const SheetExtent &extent, bool dragDismiss) {
    const double f = std::min(fraction, extent.max);
    const bool flungDown = velocityY >= kSheetFlingVelocity;
    const bool flungUp = velocityY <= -kSheetFlingVelocity;
    // The tolerance keeps a rounding error at the minimum from counting as below it.
    if (f < extent.min - kEpsilon) {
        if (dragDismiss && (flungDown || (f < extent.min * kSheetDismissRatio && !flungUp)))
            return {true, extent.min};
        return {false, extent.min};
    }
    if (flungDown) {
        if (f > extent.min + kEpsilon)
            return {false, extent.min};
        return {dragDismiss, extent.min};
    }
    if (flungUp)
        return {false, extent.max};
    return {false, f};
}

double dragVelocity(const QList<DragSample> &samples, qint64 nowMs) {
    const DragSample *first = nullptr;
    const DragSample *last = nullptr;
    for (const DragSample &s : samples) {
        // Samples must be in time order, as the first and last in the window set the speed: 80 px
        // over 80 ms is 1000 px/s. A pointer held still past the window leaves none, hence 0.
        if (nowMs - s.ms > kSheetVelocityWindowMs || s.ms > nowMs)
            continue;
        if (!first)
            first = &s;
        last = &s;
    }
    if (!first || first == last || last->ms <= first->ms)
        return 0;
    return (last->y - first->y) * 1000.0 / double(last->ms - first->ms);
}

SheetController::SheetController(QObject *parent) : QObject(parent) {
    m_clock.start();
    connect(this, &SheetController::inputChanged, this, &SheetController::update);
    update();
}

#define KESTRIN_SHEET_SETTER(setter, member)  \
    void SheetController::setter(decltype(member) value) { \
        if (member == value)                        \
            return;                                 \
        member = value;                             \
        emit inputChanged();                        \
    }

KESTRIN_SHEET_SETTER(setSizing, m_sizing)
KESTRIN_SHEET_SETTER(setAvailableHeight, m_available)
KESTRIN_SHEET_SETTER(setContentHeight, m_content)
KESTRIN_SHEET_SETTER(setHeightFraction, m_heightFraction)
KESTRIN_SHEET_SETTER(setInitialFraction, m_initial)
KESTRIN_SHEET_SETTER(setMinFraction, m_min)
KESTRIN_SHEET_SETTER(setMaxFraction, m_max)
KESTRIN_SHEET_SETTER(setDragDismiss, m_dragDismiss)

#undef KESTRIN_SHEET_SETTER

SheetExtent SheetController::extent() const {
    if (m_sizing == Draggable)
        return normalisedExtent(m_initial, m_min, m_max);
    // FullHeight passes heightFraction too, but its resting height ignores it.
    const double cap = m_sizing == ContentSized ? m_max : m_heightFraction;
    return fixedExtent(sheetRestingHeight(SheetSizing(m_sizing), cap, m_content, m_available), m_available);
}

void SheetController::update() {
    const SheetExtent e = extent();
    // During a drag the fraction stays the pointer's, yet setFraction() still runs, since a new
    // available height changes the pose.
    double f = m_fraction;
    if (!m_dragging) {
        // At rest: where it opened, or (a draggable sheet the user moved)
        // where it was left, kept within a range that may have changed.
        f = (m_sizing == Draggable && m_moved) ? std::clamp(m_fraction, e.min, e.max) : e.initial;
    }
    setFraction(f);
}

void SheetController::setFraction(double fraction) {
    const SheetPose pose = sheetPose(fraction, m_available, extent());
    if (fraction == m_fraction && pose == m_pose)
        return;
    m_fraction = fraction;
    m_pose = pose;
    emit geometryChanged();
}

void SheetController::reset() {
    // Both flags are cleared before update(), which would otherwise keep the dragged fraction.
    m_moved = false;
    if (m_dragging) {
        m_dragging = false;
        emit draggingChanged();
    }
    m_samples.clear();
    update();
}

void SheetController::press(double y) { press(y, m_clock.elapsed()); }
void SheetController::move(double y) { move(y, m_clock.elapsed()); }
void SheetController::release() { release(m_clock.elapsed()); }

void SheetController::press(double y, qint64 ms) {
    m_pressY = y;
    // Moves are measured from this anchor, not from each other, so clamping at a limit accumulates
    // no error.
    m_pressFraction = m_fraction;
    m_samples = {{ms, y}};
    if (!m_dragging) {
        m_dragging = true;
        emit draggingChanged();
    }
}

void SheetController::move(double y, qint64 ms) {
    if (!m_dragging)
        return;
    m_samples.append({ms, y});
    // Only the window of the speed matters; keep the list short.
    while (m_samples.size() > 2 && ms - m_samples.at(1).ms > kSheetVelocityWindowMs)
        m_samples.removeFirst();
    setFraction(draggedFraction(m_pressFraction, y - m_pressY, m_available, extent(), m_dragDismiss));
}

void SheetController::release(qint64 ms) {
    if (!m_dragging)
        return;
    // The outcome is worked out before the samples are cleared and before draggingChanged handlers
    // can alter the inputs.
    const SheetRelease outcome = releasedSheet(m_fraction, dragVelocity(m_samples, ms), extent(), m_dragDismiss);
    m_samples.clear();
    m_dragging = false;
    emit draggingChanged();
    // A dismissed sheet keeps its current fraction, so it does not jump back up; reset() restores
    // the opening one.
    if (outcome.dismiss) {
        emit dismissRequested();
        return;
    }
    // Makes later update() calls keep this resting place instead of returning to initial.
    if (m_sizing == Draggable)
        m_moved = true;
    setFraction(outcome.fraction);
}

} // namespace kestrin

#include "moc_sheet_geometry.cpp"
