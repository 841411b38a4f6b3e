#pragma once

// The decisions of the photo gallery: a photo row as the gallery reads it,
// the day sections (by the local day the photo was taken), their headings,
// the time shown in the large view and who may delete a photo.

#include "data/models/kestrin_role.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

struct GalleryPhoto {
    QString id;
    QString storageKey;          // "" without one
    QString takenAt;             // the backend's text, "" without one
    QString caption;             // "" without one
    int tagCount = 0;
    bool operator==(const GalleryPhoto &) const = default;
};

// Reads the keys the gallery shows of a photo row; a key that is missing or
// of another type reads as empty (a row without an id is left out by the caller).
GalleryPhoto galleryPhotoFromRow(const nlohmann::ordered_json &row);

// The local calendar day of a `taken_at` text: a time with an offset turned
// into local time, one without taken as local; without a readable time, the
// date of its first ten characters; none when that is no date either.
std::optional<QDate> localDayOf(const QString &takenAt);

struct GallerySection {
    QDate day;
    QList<GalleryPhoto> photos;   // in list order (newest first)
    bool operator==(const GallerySection &) const = default;
};

// Photos grouped by their local day, latest day first; photos without an id
// or without a day are left out.
QList<GallerySection> gallerySections(const QList<GalleryPhoto> &photos);

// "TODAY" for the local date of `now`, "YESTERDAY" for the local date 86 400
// seconds earlier (in the active language), else the day as "EEEE, d MMMM"
// in English; always in capitals.
QString galleryDayHeading(const QDate &day, const QDateTime &now);

// The large view's time: local "d MMM, HH:mm" (English month names); "" without one.
QString galleryTakenAtText(const QString &takenAt);

// super_admin, admin and headmaster delete photos; nobody else.
bool canDeletePhotos(std::optional<KestrinRole> role);

} // namespace kestrin
