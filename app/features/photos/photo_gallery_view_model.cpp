/*
 * Feeds the gallery screen from two providers: the signed-in user decides whether deleting is
 * offered, and the school's photos become one flat list of headings and photos. Each new photo
 * list is parsed, grouped by day and flattened before it replaces the model's records. A delete
 * runs asynchronously and, on success, invalidates the photo provider that the list is bound to.
 */
#include "photo_gallery_view_model.h"

#include "photo_providers.h"

#include "features/auth/auth_providers.h"
#include "state/async_value.h"
#include "support/clock.h"

namespace kestrin {

QList<GalleryRow> galleryRows(const QList<GallerySection> &sections, const QDateTime &now) {
    QList<GalleryRow> rows;
    for (const GallerySection &section : sections) {
        GalleryRow heading;
        // The prefix keeps heading keys such as "day:2024-03-05" apart from photo ids, as the
        // model identifies both by rowId.
        heading.rowId = QStringLiteral("day:") + section.day.toString(Qt::ISODate);
        heading.heading = true;
        heading.headingText = galleryDayHeading(section.day, now);
        rows << heading;
        for (const GalleryPhoto &photo : section.photos) {
            GalleryRow row;
            row.rowId = photo.id;
            row.photoId = photo.id;
            row.storageKey = photo.storageKey;
            row.caption = photo.caption;
            row.takenAtText = galleryTakenAtText(photo.takenAt);
            row.tagCount = photo.tagCount;
            rows << row;
        }
    }
    return rows;
}

void PhotoGalleryViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *held = state.valueOrNull();
        // No value yet and a value without a user both count as not allowed.
        const bool next = held && *held && canDeletePhotos((*held)->role());
        if (next == m_canDelete)
            return;
        m_canDelete = next;
        emit canDeleteChanged();
    });
    bindAsync(schoolPhotosProvider, &m_state, [this](const QList<nlohmann::ordered_json> &rows) {
        QList<GalleryPhoto> photos;
        for (const auto &row : rows)
            photos << galleryPhotoFromRow(row);
        // Read once per update, so all headings are judged against the same moment.
        const QDateTime now = container()->read(clockProvider)->now();
        m_rows.setRecords(galleryRows(gallerySections(photos), now));
        // Counts the rows received, including those the sections drop; replacing five photos with
        // five others changes the records but emits nothing here.
        if (m_photoCount != photos.size()) {
            m_photoCount = int(photos.size());
            emit contentChanged();
        }
    });
}

void PhotoGalleryViewModel::refresh() {
    if (container())
        container()->invalidate(schoolPhotosProvider);
}

void PhotoGalleryViewModel::setDeleting(bool on) {
    if (on == m_deleting)
        return;
    m_deleting = on;
    emit deletingChanged();
}

void PhotoGalleryViewModel::deletePhoto(const QString &photoId) {
    // One delete at a time: a further call while one is running is dropped silently, not queued.
    if (!container() || !m_canDelete || m_deleting || photoId.isEmpty())
        return;
    setDeleting(true);
    // Both callbacks capture this pointer, keeping the repository alive until the request has
    // finished.
    const std::shared_ptr<PhotoRepository> repo = container()->read(photoRepositoryProvider);
    run(
        repo->deletePhoto(photoId),
        [this, repo] {
            setDeleting(false);
            refresh();
        },
        [this, repo](std::exception_ptr error) {
            setDeleting(false);
            // The photo stays in the list; the user learns why.
            emit notice(tr("Error: %1").arg(userErrorText(error)));
        });
}

} // namespace kestrin

#include "moc_photo_gallery_view_model.cpp"
