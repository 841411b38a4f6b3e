#pragma once

// A reported incident. The record holds only the id; screens that show an
// incident's details read its row as a map.

#include "data/models/row_reader.h"

#include <QString>

namespace kestrin {

struct Incident {
    QString id;

    // Accepts an `incidents` row of the shape the backend answers (with the
    // embedded child under `children`, or none), else throws RecordFormatError.
    static Incident fromMap(const Json &row);
    bool operator==(const Incident &) const = default;
};

} // namespace kestrin
