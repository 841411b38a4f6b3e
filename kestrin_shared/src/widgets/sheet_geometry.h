#pragma once

// The geometry of a bottom sheet: how high it rests, where a drag puts it,
// and whether letting go of it settles it or dismisses it.
//
// Heights are logical pixels; a fraction is a part of the height available to
// sheets (the window's). A sheet is sized one of four ways:
//   ContentSized  as high as its content, at most maxFraction of the window;
//   Fraction      a fixed part of the window (heightFraction);
//   FullHeight    the whole window;
//   Draggable     opens at initialFraction and is dragged between
//                 minFraction and maxFraction (e.g. 0.70 / 0.40 / 0.95).
// A sheet that is not draggable behaves as a draggable one whose three
// fractions are all its resting height: a drag only slides it down.
//
// Below its minimum a sheet does not shrink: it slides down at its minimum
// height. Let go there, it is dismissed when less than half of that height
// is still shown (unless flung back up) or when it was flung down (700 px/s);
// otherwise it springs back to its minimum. Within its range it stays where it is let go, unless
// flung: down to its minimum (dismissed when it already was there), up to its
// maximum.
//
// SheetController is the same for QML: KestrinBottomSheet binds its height
// and position to it and hands it the pointer.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QQmlEngine>

namespace kestrin {

enum class SheetSizing { ContentSized, Fraction, FullHeight, Draggable };

struct SheetExtent {
    double initial = 1;
    double min = 1;
    double max = 1;
    bool operator==(const SheetExtent &) const = default;
};

// Flung: at least this fast (logical pixels a second) when let go.
inline constexpr double kSheetFlingVelocity = 700;
// Below its minimum, a sheet let go with less than this part of its minimum
// height shown is dismissed.
inline constexpr double kSheetDismissRatio = 0.5;
// Only the pointer's last 100 ms count for its speed when it is let go.
inline constexpr qint64 kSheetVelocityWindowMs = 100;
// The smallest fraction a sheet rests at.
inline constexpr double kSheetMinimumFraction = 0.05;

// The three fractions made consistent: each within [kSheetMinimumFraction, 1]
// (a value that is not a number counts as 1), min not above max (a min above
// max is lowered to it), initial clamped into [min, max].
SheetExtent normalisedExtent(double initial, double min, double max);

// The height a sheet rests at, in pixels; `fraction` is heightFraction for
// Fraction, the cap for ContentSized and the current fraction for Draggable.
// Never more than `available`, never negative.
double sheetRestingHeight(SheetSizing sizing, double fraction, double contentHeight, double available);

// The extent of a sheet that rests at `height` and is not draggable.
SheetExtent fixedExtent(double height, double available);

// The fraction shown after dragging by `deltaY` pixels (down is positive)
// from `start`: never above the maximum; below the minimum only when a drag
// may dismiss the sheet (then down to 0).
double draggedFraction(double start, double deltaY, double available, const SheetExtent &extent, bool dragDismiss);

// How the panel is drawn for a shown fraction: its height, and how far it is
// pushed below its resting place (below the minimum).
struct SheetPose {
    double height = 0;
    double offset = 0;
    bool operator==(const SheetPose &) const = default;
};
SheetPose sheetPose(double fraction, double available, const SheetExtent &extent);

// What letting go does; `velocityY` in pixels a second, down positive.
struct SheetRelease {
    bool dismiss = false;
    double fraction = 0; // where it settles when not dismissed
    bool operator==(const SheetRelease &) const = default;
};
SheetRelease releasedSheet(double fraction, double velocityY, const SheetExtent &extent, bool dragDismiss);

// The pointer's vertical speed (pixels a second) when let go at `nowMs`, from
// its positions of the last kSheetVelocityWindowMs; 0 with fewer than two
// positions there or none apart in time.
struct DragSample {
    qint64 ms = 0;
    double y = 0;
};
double dragVelocity(const QList<DragSample> &samples, qint64 nowMs);

// The geometry above for one sheet in QML.
class SheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Sizing sizing READ sizing WRITE setSizing NOTIFY inputChanged)
    Q_PROPERTY(double availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY inputChanged)
    Q_PROPERTY(double contentHeight READ contentHeight WRITE setContentHeight NOTIFY inputChanged)
    Q_PROPERTY(double heightFraction READ heightFraction WRITE setHeightFraction NOTIFY inputChanged)
    Q_PROPERTY(double initialFraction READ initialFraction WRITE setInitialFraction NOTIFY inputChanged)
    Q_PROPERTY(double minFraction READ minFraction WRITE setMinFraction NOTIFY inputChanged)
    Q_PROPERTY(double maxFraction READ maxFraction WRITE setMaxFraction NOTIFY inputChanged)
    Q_PROPERTY(bool dragDismiss READ dragDismiss WRITE setDragDismiss NOTIFY inputChanged)
    // The fraction shown now (follows the pointer while dragging).
    Q_PROPERTY(double fraction READ fraction NOTIFY geometryChanged)
    Q_PROPERTY(double panelHeight READ panelHeight NOTIFY geometryChanged)
    Q_PROPERTY(double offset READ offset NOTIFY geometryChanged)
    Q_PROPERTY(bool dragging READ isDragging NOTIFY draggingChanged)

public:
    enum Sizing {
        ContentSized = int(SheetSizing::ContentSized),
        Fraction = int(SheetSizing::Fraction),
        FullHeight = int(SheetSizing::FullHeight),
        Draggable = int(SheetSizing::Draggable),
    };
    Q_ENUM(Sizing)

    explicit SheetController(QObject *parent = nullptr);

    Sizing sizing() const { return m_sizing; }
    void setSizing(Sizing sizing);
    double availableHeight() const { return m_available; }
    void setAvailableHeight(double height);
    double contentHeight() const { return m_content; }
    void setContentHeight(double height);
    double heightFraction() const { return m_heightFraction; }
    void setHeightFraction(double fraction);
    double initialFraction() const { return m_initial; }
    void setInitialFraction(double fraction);
    double minFraction() const { return m_min; }
    void setMinFraction(double fraction);
    double maxFraction() const { return m_max; }
    void setMaxFraction(double fraction);
    bool dragDismiss() const { return m_dragDismiss; }
    void setDragDismiss(bool dismiss);

    double fraction() const { return m_fraction; }
    double panelHeight() const { return m_pose.height; }
    double offset() const { return m_pose.offset; }
    bool isDragging() const { return m_dragging; }
    // The extent in force (fixed for a sheet that is not draggable).
    SheetExtent extent() const;

    // Back to the opening fraction (a sheet that opens again).
    Q_INVOKABLE void reset();
    // The pointer went down / moved / came up at scene y; the ms variants
    // take the time (for tests), the others read the clock.
    Q_INVOKABLE void press(double y);
    Q_INVOKABLE void move(double y);
    Q_INVOKABLE void release();
    void press(double y, qint64 ms);
    void move(double y, qint64 ms);
    void release(qint64 ms);

signals:
    void inputChanged();
    void geometryChanged();
    void draggingChanged();
    // Let go where the sheet is to go away.
    void dismissRequested();

private:
    void update();
    void setFraction(double fraction);

    Sizing m_sizing = ContentSized;
    double m_available = 0;
    double m_content = 0;
    double m_heightFraction = 0.5;
    double m_initial = 0.5;
    double m_min = 0.25;
    double m_max = 1;
    bool m_dragDismiss = true;

    double m_fraction = 0;
    bool m_moved = false; // a draggable sheet left where it opened
    SheetPose m_pose;
    bool m_dragging = false;
    double m_pressY = 0;
    double m_pressFraction = 0;
    QList<DragSample> m_samples;
    QElapsedTimer m_clock;
};

} // namespace kestrin
