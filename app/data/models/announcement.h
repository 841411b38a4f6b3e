#pragma once

// A notice to the school or to one class, with optional photos.

#include "data/models/row_reader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

struct Announcement {
    QString id;
    std::optional<QString> classId; // none: the whole school
    QString title;
    QString body;
    bool isUrgent = false;
    std::optional<QDateTime> sentAt;
    std::optional<QString> createdByName;
    QDateTime createdAt;
    QStringList photoKeys; // photo ids

    static Announcement fromMap(const Json &row);
    bool hasPhotos() const { return !photoKeys.isEmpty(); }

    bool operator==(const Announcement &) const = default;
};

} // namespace kestrin
