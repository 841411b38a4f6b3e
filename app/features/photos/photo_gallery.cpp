/*
 * Turns raw photo rows into the gallery's day sections and display texts, and decides which roles
 * may delete. Rows pass through galleryPhotoFromRow, which reads leniently instead of failing, and
 * then gallerySections, which drops what it cannot place on a day. Headings and times are
 * formatted separately, from the section's day and the photo's own text. The functions keep no
 * state between calls apart from one shared locale.
 */
#include "photo_gallery.h"

#include "data/models/row_reader.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLocale>

namespace kestrin {

namespace {

QString textOf(const nlohmann::ordered_json &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

const QLocale &englishLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

GalleryPhoto galleryPhotoFromRow(const nlohmann::ordered_json &row) {
    GalleryPhoto photo;
    // A row that is no object gives a photo with an empty id, which gallerySections later skips.
    if (!row.is_object())
        return photo;
    photo.id = textOf(row, "id");
    photo.storageKey = textOf(row, "r2_key");
    photo.takenAt = textOf(row, "taken_at");
    photo.caption = textOf(row, "caption");
    const auto tags = row.find("photo_child_tags");
    if (tags != row.end() && tags->is_array())
        photo.tagCount = int(tags->size());
    return photo;
}

std::optional<QDate> localDayOf(const QString &takenAt) {
    if (takenAt.isEmpty())
        return std::nullopt;
    const QDateTime moment = row::parseDateTime(takenAt);
    // Converting before taking the date matters: 23:30 UTC on 1 March falls on 2 March at UTC+2.
    if (moment.isValid())
        return moment.toLocalTime().date();
    const QDate day = QDate::fromString(takenAt.left(10), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return day;
    return std::nullopt;
}

QList<GallerySection> gallerySections(const QList<GalleryPhoto> &photos) {
    QList<GallerySection> sections;
    for (const GalleryPhoto &photo : photos) {
        if (photo.id.isEmpty())
            continue;
        const std::optional<QDate> day = localDayOf(photo.takenAt);
        if (!day)
            continue;
        // Searches all sections, not just the last, so a day gets one section even when its photos
        // are not adjacent in the list.
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const GallerySection &s) { return s.day == *day; });
        if (it == sections.end())
            sections.append(GallerySection{*day, {photo}});
        else
            it->photos.append(photo);
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const GallerySection &a, const GallerySection &b) { return a.day > b.day; });
    return sections;
}

QString galleryDayHeading(const QDate &day, const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    QString heading;
    if (day == local.date())
        heading = QCoreApplication::translate("PhotoGallery", "Today");
    else if (day == local.addSecs(-86400).date())
        heading = QCoreApplication::translate("PhotoGallery", "Yesterday");
    else
        heading = englishLocale().toString(day, QStringLiteral("dddd, d MMMM"));
    // Applied last, so translated words are capitalised too: 5 March 2024 gives "TUESDAY, 5
    // MARCH".
    return heading.toUpper();
}

QString galleryTakenAtText(const QString &takenAt) {
    const QDateTime moment = row::parseDateTime(takenAt);
    // Has no date-only fallback as localDayOf does, so a photo can sit under a day yet show no
    // time.
    if (!moment.isValid())
        return {};
    return englishLocale().toString(moment.toLocalTime(), QStringLiteral("d MMM, HH:mm"));
}

bool canDeletePhotos(std::optional<KestrinRole> role) {
    return role && (*role == KestrinRole::SuperAdmin || *role == KestrinRole::Admin ||
                    *role == KestrinRole::Headmaster);
}

} // namespace kestrin
