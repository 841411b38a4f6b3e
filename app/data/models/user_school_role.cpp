/*
 * Builds one school membership from a user_roles row, strict about the columns that identify it
 * and lenient about the embedded school, which supplies just a name.
 */
#include "user_school_role.h"

namespace kestrin {

namespace {
QString requiredText(const nlohmann::ordered_json &row, const char *key) {
    const auto it = row.find(key);
    // Missing, null and wrongly typed values share this one error. The end test must come first,
    // since the end iterator may not be dereferenced.
    if (it == row.end() || !it->is_string())
        throw RecordFormatError(std::string("user_roles row: \"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

UserSchoolRole UserSchoolRole::fromMap(const nlohmann::ordered_json &row) {
    if (!row.is_object())
        throw RecordFormatError("user_roles row is not an object");
    UserSchoolRole r;
    r.id = requiredText(row, "id");
    r.schoolId = requiredText(row, "school_id");
    r.role = kestrinRoleFromString(requiredText(row, "role"));
    // Absent and null both leave classId unset. An empty text is kept as a value, which is why
    // can() also tests for emptiness.
    if (const auto it = row.find("class_id"); it != row.end() && !it->is_null()) {
        if (!it->is_string())
            throw RecordFormatError("user_roles row: \"class_id\" is not a text");
        r.classId = QString::fromStdString(it->get<std::string>());
    }
    // An embed or name that is missing or of another type leaves schoolName empty instead of
    // rejecting the membership.
    if (const auto s = row.find("schools"); s != row.end() && s->is_object()) {
        if (const auto n = s->find("name"); n != s->end() && n->is_string())
            r.schoolName = QString::fromStdString(n->get<std::string>());
    }
    return r;
}

} // namespace kestrin
