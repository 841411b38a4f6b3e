#pragma once

// The bounding-box editor of one photo: the staff member draws a box around
// the face of each tagged child. Boxes are kept as fractions of the image
// area, which shows the whole photo at its own aspect ratio, scaled to fill
// the space it is given, so that a box lands on the same pixels whatever the
// photo's size. The photo is shown with its orientation applied, as the
// privacy copies decode it.

#include "photo_privacy.h"

#include "viewmodel/record_list_model.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QSizeF>
#include <QUrl>

#include <optional>

namespace kestrin {

// The colour of the child at `index` of the tagged list (eight, repeating).
QColor boxColourFor(int index);

// The largest size of the photo's aspect ratio that fits `available`
// (scaled up or down); empty for an empty photo or space.
QSizeF imageAreaSize(const QSizeF &available, const QSize &photo);

// The rectangle spanned by two points of a drag, in order, normalised to an
// area of `area` and clamped to 0..1 on each edge; none when it is narrower
// or lower than `minimum` logical pixels.
std::optional<QRectF> normalizedDragBox(const QPointF &start, const QPointF &end, const QSizeF &area,
                                        double minimum = 20);

// "Process & Upload", "Draw boxes to continue" or "Process 2 / 3".
QString processButtonText(int boxes, int children);

struct EditorChipRow {
    QString childId;
    QString name;
    QColor colour;
    bool boxed = false;
    bool selected = false;
    bool operator==(const EditorChipRow &) const = default;
};

struct EditorBoxRow {
    QString childId;
    QString name;
    QColor colour;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const EditorBoxRow &) const = default;
};

class BoundingBoxEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the photo upload")
    Q_PROPERTY(QUrl imageSource READ imageSource CONSTANT)
    Q_PROPERTY(bool decoded READ decoded NOTIFY decodedChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY decodedChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY decodedChanged)
    Q_PROPERTY(QString photoText READ photoText CONSTANT)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *chips READ chips CONSTANT)
    Q_PROPERTY(QAbstractItemModel *boxes READ boxes CONSTANT)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(QRectF dragRect READ dragRect NOTIFY dragChanged)
    Q_PROPERTY(QColor dragColour READ dragColour NOTIFY changed)
    Q_PROPERTY(QString processText READ processText NOTIFY changed)
    Q_PROPERTY(bool canProcess READ canProcess NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY finished)

public:
    enum class Outcome { Open, Processed, Skipped, Closed };

    // The photo (a local file), its place among the photos of the upload
    // (1-based) and the tagged children in the order of their colours.
    BoundingBoxEditorViewModel(QString file, int photoNumber, int photoCount, QList<PhotoTaggedChild> children,
                               QObject *parent = nullptr);

    QUrl imageSource() const { return QUrl::fromLocalFile(m_file); }
    QString file() const { return m_file; }
    bool decoded() const { return m_size.isValid(); }
    int imageWidth() const { return m_size.width(); }
    int imageHeight() const { return m_size.height(); }
    QString photoText() const;
    QString hintText() const;
    QString selectedId() const { return m_selected.value_or(QString()); }
    QAbstractItemModel *chips() { return &m_chipModel; }
    QAbstractItemModel *boxes() { return &m_boxModel; }
    const QList<ChildBox> &boxList() const { return m_boxes; }
    bool dragging() const { return m_dragStart.has_value(); }
    QRectF dragRect() const;
    QColor dragColour() const;
    QString processText() const { return processButtonText(int(m_boxes.size()), int(m_children.size())); }
    bool canProcess() const { return !m_boxes.isEmpty() && m_outcome == Outcome::Open; }
    bool isOpen() const { return m_outcome == Outcome::Open; }
    Outcome outcome() const { return m_outcome; }

    // Reads the photo's size with its orientation (off the UI thread).
    void startDecoding();
    // For tests: the decoded size as given.
    void setDecodedSize(const QSize &size);

    // The image area in `available` space.
    Q_INVOKABLE QSizeF areaSize(double availableWidth, double availableHeight) const;

    Q_INVOKABLE void select(const QString &childId);
    Q_INVOKABLE void removeBox(const QString &childId);
    // A drag on the image area of `areaWidth` × `areaHeight` (points relative to it).
    Q_INVOKABLE void dragStart(double x, double y);
    Q_INVOKABLE void dragUpdate(double x, double y);
    Q_INVOKABLE void dragEnd(double areaWidth, double areaHeight);

    // Closes with the boxes (when there is one), skipped (no boxes), or
    // without a result. Only the first of them counts.
    Q_INVOKABLE void process();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void close();

signals:
    void decodedChanged();
    void changed();
    void dragChanged();
    void finished();

private:
    void refresh();
    void finish(Outcome outcome);
    int indexOf(const QString &childId) const;
    bool allBoxed() const;

    QString m_file;
    int m_photoNumber;
    int m_photoCount;
    QList<PhotoTaggedChild> m_children;
    QList<ChildBox> m_boxes;
    std::optional<QString> m_selected;
    // The selected child was chosen with its chip since the last box drawn
    // (rather than moved to by the drawing).
    bool m_chosen = false;
    QSize m_size;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragCurrent;
    Outcome m_outcome = Outcome::Open;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    RecordListModel<EditorChipRow> m_chipModel{{{"childId", &EditorChipRow::childId},
                                                {"name", &EditorChipRow::name},
                                                {"colour", &EditorChipRow::colour},
                                                {"boxed", &EditorChipRow::boxed},
                                                {"chosen", &EditorChipRow::selected}},
                                               &EditorChipRow::childId};
    RecordListModel<EditorBoxRow> m_boxModel{{{"childId", &EditorBoxRow::childId},
                                              {"name", &EditorBoxRow::name},
                                              {"colour", &EditorBoxRow::colour},
                                              {"boxLeft", &EditorBoxRow::left},
                                              {"boxTop", &EditorBoxRow::top},
                                              {"boxRight", &EditorBoxRow::right},
                                              {"boxBottom", &EditorBoxRow::bottom}},
                                             &EditorBoxRow::childId};

public:
    ~BoundingBoxEditorViewModel() override { *m_alive = false; }
};

} // namespace kestrin
