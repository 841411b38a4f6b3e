#pragma once

#include "kestrin_role.h"
#include "row_reader.h" // RecordFormatError

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace kestrin {

// One membership of a school: a user_roles row with its school's name embedded.
struct UserSchoolRole {
    QString id;
    QString schoolId;
    QString schoolName; // empty when the school or its name is missing
    KestrinRole role = KestrinRole::Teacher;
    std::optional<QString> classId; // none: the whole school

    // From {"id", "school_id", "role", "class_id", "schools": {"name"}}.
    // Throws RecordFormatError when "id", "school_id" or "role" is not a text,
    // or "class_id" is neither a text nor null.
    static UserSchoolRole fromMap(const nlohmann::ordered_json &row);

    bool operator==(const UserSchoolRole &) const = default;
};

} // namespace kestrin
