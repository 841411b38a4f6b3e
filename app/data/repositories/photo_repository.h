#pragma once

// The photo area's road to the backend: the newest photos of a school or a
// class with their child tags, deleting a photo, and uploads and signed URLs
// through the `photos` edge function. Keeps nothing in the local store: reads
// the backend cannot answer give empty lists, uploads and signed URLs that get
// no answer (or a reply that is no JSON object) give no id.

#include "config/kestrin_config.h"
#include "widgets/photos_function.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace kestrin {

class SupabaseClient;

class PhotoRepository {
public:
    using Json = nlohmann::ordered_json;

    // The client lives for the whole process; the repository neither owns nor closes it.
    // Requests to the photos function go through `function`: by default the
    // one the shared picture views (avatar, network image) use.
    PhotoRepository(SupabaseClient &client, KestrinConfig config,
                    PhotosFunctionClient &function = PhotosFunctionClient::shared());
    ~PhotoRepository();

    // The signed URL of a stored key, or absent.
    QCoro::Task<std::optional<QString>> getSignedUrl(QString key);
    // Reads an image file and uploads it; answers the new photo's id or absent.
    QCoro::Task<std::optional<QString>> uploadPhoto(QString file, QString schoolId, bool isClassPhoto,
                                                    std::optional<QString> classId = std::nullopt,
                                                    std::optional<QString> caption = std::nullopt,
                                                    QStringList childIds = {});
    // Uploads image bytes the caller holds, with the extension it gives.
    QCoro::Task<std::optional<QString>> uploadPhotoBytes(QByteArray bytes, std::optional<QString> caption,
                                                         QStringList childIds, std::optional<QString> classId,
                                                         QString fileExt, bool isClassPhoto, QString schoolId);
    // The newest photo rows (with photo_child_tags) of a school, at most 50.
    QCoro::Task<QList<Json>> getRecentPhotos(QString schoolId);
    // The newest photo rows in which an active child of the class is tagged, at most 50.
    QCoro::Task<QList<Json>> getRecentPhotosForClass(QString classId);
    // Removes the photo's tags, then the photo row. Errors reach the caller.
    QCoro::Task<void> deletePhoto(QString photoId);

    photos_function::Headers headers() const { return photos_function::headers(m_config); }
    // The signed-in session's access token, or "" without one.
    QString userToken() const;

    // Time limits of the function's requests (uploads, and the others).
    void setTimeouts(int uploadMs, int requestMs) {
        m_uploadTimeoutMs = uploadMs;
        m_requestTimeoutMs = requestMs;
    }

    static constexpr int kRecentLimit = 50;

private:
    SupabaseClient &m_client;
    KestrinConfig m_config;
    PhotosFunctionClient &m_function;
    int m_uploadTimeoutMs = photos_function::kUploadTimeoutMs;
    int m_requestTimeoutMs = photos_function::kRequestTimeoutMs;
};

} // namespace kestrin
