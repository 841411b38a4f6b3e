#pragma once

// The photo gallery: the recent photos by day, each heading followed by its
// photos in one list (a heading row spans the width, photo rows fill a grid
// of three), the large view's caption and time, and the delete of the roles
// allowed to.

#include "photo_gallery.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QQmlEngine>

namespace kestrin {

struct GalleryRow {
    QString rowId;        // the photo id, or "day:" and the day of a heading
    bool heading = false;
    QString headingText;
    QString photoId;
    QString storageKey;
    QString caption;
    QString takenAtText;
    int tagCount = 0;
    bool operator==(const GalleryRow &) const = default;
};

// The rows of the sections: each day's heading, then its photos.
QList<GalleryRow> galleryRows(const QList<GallerySection> &sections, const QDateTime &now);

class PhotoGalleryViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY canDeleteChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    explicit PhotoGalleryViewModel(QObject *parent = nullptr) : ViewModel(parent) {}

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *rows() { return &m_rows; }
    const RecordListModel<GalleryRow> &rowModel() const { return m_rows; }
    // No photo rows at all (the empty state); rows without a day still count.
    bool empty() const { return m_photoCount == 0; }
    bool canDelete() const { return m_canDelete; }
    bool deleting() const { return m_deleting; }

    // Loads the list again (a pull-down).
    Q_INVOKABLE void refresh();
    // Deletes a photo (after the screen's confirmation) and reloads the list;
    // nothing for a role that may not delete.
    Q_INVOKABLE void deletePhoto(const QString &photoId);

signals:
    void contentChanged();
    void canDeleteChanged();
    void deletingChanged();
    // A short message for a floating snack bar.
    void notice(const QString &text);

protected:
    void attached() override;

private:
    void setDeleting(bool on);

    AsyncState m_state;
    int m_photoCount = 0;
    bool m_canDelete = false;
    bool m_deleting = false;
    RecordListModel<GalleryRow> m_rows{{{"rowId", &GalleryRow::rowId},
                                        {"heading", &GalleryRow::heading},
                                        {"headingText", &GalleryRow::headingText},
                                        {"photoId", &GalleryRow::photoId},
                                        {"storageKey", &GalleryRow::storageKey},
                                        {"caption", &GalleryRow::caption},
                                        {"takenAtText", &GalleryRow::takenAtText},
                                        {"tagCount", &GalleryRow::tagCount}},
                                       &GalleryRow::rowId};
};

} // namespace kestrin
