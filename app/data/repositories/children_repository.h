#pragma once

// The children of a school or class: read from the backend with the entity
// cache as fallback, created and updated on the backend.

#include "data/models/child.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace kestrin {

struct NewChild {
    QString schoolId;
    std::optional<QString> classId;
    QString firstName;
    QString lastName;
    QDate dateOfBirth;
    std::optional<QString> gender;
    bool photoConsent = false;
    std::optional<QString> medicalNotes;
    std::optional<QString> dietaryNotes;
};

// The columns of a child that the app edits. Only the fields that are set are
// written (an inner null writes NULL), so the written keys always come from
// this fixed set and never from text a user typed.
struct ChildChanges {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QDate> dateOfBirth;
    std::optional<std::optional<QString>> gender;
    std::optional<std::optional<QString>> classId;
    std::optional<bool> photoConsent;
    std::optional<std::optional<QString>> medicalNotes;
    std::optional<std::optional<QString>> dietaryNotes;

    // first_name, last_name, date_of_birth, gender, class_id, photo_consent,
    // medical_notes, dietary_notes: those that are set, in this order.
    Json toMap() const;
};

class ChildrenRepository {
public:
    using Clock = std::function<QDateTime()>;

    ChildrenRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now = {});

    // Active children, by first name Z to A; each with allergies, conditions and class name.
    QCoro::Task<QList<Child>> getChildrenForSchool(QString schoolId);
    // The same, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<Child>>> readChildrenForSchool(QString schoolId);
    // Active children of a class (without class name).
    QCoro::Task<QList<Child>> getChildrenForClass(QString classId);
    QCoro::Task<repo::Fetched<QList<Child>>> readChildrenForClass(QString classId);
    // One child; offline the cached row, else the request's error.
    QCoro::Task<Child> getChild(QString childId);
    // Inserts an active child enrolled today.
    QCoro::Task<Child> createChild(NewChild child);
    QCoro::Task<Child> updateChild(QString childId, ChildChanges changes);

    // The children row createChild inserts.
    Json newChildRow(const NewChild &child) const;

    static const QString kSelect;      // "*, child_allergies(*), child_conditions(*)"
    static const QString kSchoolSelect; // with classes(name)

private:
    QCoro::Task<repo::Fetched<QList<Child>>> readList(PostgrestBuilder query, QString scope, QString line);

    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    Clock m_now;
};

extern const Provider<std::shared_ptr<ChildrenRepository>> childrenRepositoryProvider;

} // namespace kestrin
