#pragma once

// The classes of a school: read from the backend with the entity cache as
// fallback, created and updated on the backend.

#include "data/models/school_class.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace kestrin {

struct NewClass {
    QString schoolId;
    QString name;
    std::optional<QString> color;
    std::optional<QString> ageGroup;
    std::optional<qint64> capacity;
};

// The columns of a class that the app edits; only those set are written, so
// the keys come from this fixed set and never from user text.
struct ClassChanges {
    std::optional<QString> name;
    std::optional<std::optional<QString>> color;
    std::optional<std::optional<QString>> ageGroup;
    std::optional<std::optional<qint64>> capacity;

    // name, color, age_group, capacity: those that are set, in this order.
    Json toMap() const;
};

class ClassesRepository {
public:
    ClassesRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache);

    // Active classes, by name Z to A, each with its children(id).
    QCoro::Task<QList<SchoolClass>> getClassesForSchool(QString schoolId);
    // The same read, telling whether the cache answered it.
    QCoro::Task<repo::Fetched<QList<SchoolClass>>> readClassesForSchool(QString schoolId);
    QCoro::Task<SchoolClass> getClass(QString classId);
    QCoro::Task<SchoolClass> createClass(NewClass newClass);
    QCoro::Task<SchoolClass> updateClass(QString classId, ClassChanges changes);

    static Json newClassRow(const NewClass &newClass);
    static const QString kSelect; // "*, children(id)"

private:
    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
};

extern const Provider<std::shared_ptr<ClassesRepository>> classesRepositoryProvider;

} // namespace kestrin
