#include "photo_repository.h"

#include "core/backend/supabase_client.h"

#include <QDebug>
#include <QFile>
#include <QSet>

namespace kestrin {

using Json = PhotoRepository::Json;

static QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

static std::vector<Json> rowsOf(const Json &result) {
    std::vector<Json> rows;
    if (result.is_array())
        for (const auto &row : result)
            rows.push_back(row);
    return rows;
}

PhotoRepository::PhotoRepository(SupabaseClient &client, KestrinConfig config)
    : m_client(client), m_config(std::move(config)), m_function(std::make_unique<PhotosFunctionClient>()) {}

PhotoRepository::~PhotoRepository() = default;

QString PhotoRepository::userToken() const {
    const auto session = m_client.auth().currentSession();
    return session ? session->accessToken : QString();
}

QCoro::Task<std::optional<QString>> PhotoRepository::getSignedUrl(QString key) {
    std::exception_ptr failure;
    try {
        const PhotosFunctionReply reply = co_await m_function->post(
            m_config, photos_function::urlBody(key, userToken()), m_requestTimeoutMs);
        if (reply.status != 200)
            co_return std::nullopt;
        const Json body = photos_function::replyObject(reply.body);
        co_return photos_function::textField(body, "url");
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << QStringLiteral("Signed URL error: ") + errorText(failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PhotoRepository::uploadPhoto(QString file, QString schoolId, bool isClassPhoto,
                                                                 std::optional<QString> classId,
                                                                 std::optional<QString> caption,
                                                                 QStringList childIds) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("Photo upload error: ") + in.errorString();
        co_return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // The type sent is the one the bytes hold, never a guess from the file's name.
    const std::optional<QString> ext = photos_function::imageExtension(bytes);
    if (!ext) {
        qDebug().noquote() << QStringLiteral("Photo upload error: %1 is not an image").arg(file);
        co_return std::nullopt;
    }
    co_return co_await uploadPhotoBytes(bytes, std::move(caption), std::move(childIds), std::move(classId), *ext,
                                        isClassPhoto, std::move(schoolId));
}

QCoro::Task<std::optional<QString>> PhotoRepository::uploadPhotoBytes(QByteArray bytes, std::optional<QString> caption,
                                                                      QStringList childIds,
                                                                      std::optional<QString> classId, QString fileExt,
                                                                      bool isClassPhoto, QString schoolId) {
    photos_function::PhotoUpload upload;
    upload.bytes = std::move(bytes);
    upload.fileExt = std::move(fileExt);
    upload.schoolId = std::move(schoolId);
    upload.classId = std::move(classId);
    upload.caption = std::move(caption);
    upload.childIds = std::move(childIds);
    upload.isClassPhoto = isClassPhoto;

    std::exception_ptr failure;
    try {
        const PhotosFunctionReply reply = co_await m_function->post(
            m_config, photos_function::uploadBody(upload, userToken()), m_uploadTimeoutMs);
        const QString text = QString::fromUtf8(reply.body);
        qDebug().noquote() << QStringLiteral("Photo upload response %1: %2").arg(reply.status).arg(text.left(200));
        if (reply.status != 200)
            co_return std::nullopt;
        const Json body = photos_function::replyObject(reply.body);
        const auto success = body.find("success");
        if (success == body.end() || !success->is_boolean() || !success->get<bool>())
            co_return std::nullopt;
        co_return photos_function::textField(body, "photo_id");
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << QStringLiteral("Photo upload bytes error: ") + errorText(failure);
    co_return std::nullopt;
}

QCoro::Task<std::vector<Json>> PhotoRepository::getRecentPhotos(QString schoolId) {
    std::exception_ptr failure;
    try {
        const Json result = co_await m_client.from(QStringLiteral("photos"))
                                .select(QStringLiteral("*, photo_child_tags(child_id)"))
                                .eq(QStringLiteral("school_id"), schoolId)
                                .order(QStringLiteral("taken_at"), false, false)
                                .limit(kRecentLimit)
                                .execute();
        co_return rowsOf(result);
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << QStringLiteral("[Photos] getRecentPhotos offline: ") + errorText(failure);
    co_return std::vector<Json>{};
}

QCoro::Task<std::vector<Json>> PhotoRepository::getRecentPhotosForClass(QString classId) {
    std::exception_ptr failure;
    try {
        const Json children = co_await m_client.from(QStringLiteral("children"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("class_id"), classId)
                                  .eq(QStringLiteral("is_active"), true)
                                  .execute();
        QStringList childIds;
        for (const auto &row : rowsOf(children))
            if (row.contains("id") && row["id"].is_string())
                childIds << QString::fromStdString(row["id"].get<std::string>());
        if (childIds.isEmpty())
            co_return std::vector<Json>{};

        const Json tags = co_await m_client.from(QStringLiteral("photo_child_tags"))
                              .select(QStringLiteral("photo_id"))
                              .inFilter(QStringLiteral("child_id"), childIds)
                              .execute();
        QStringList photoIds;
        QSet<QString> seen;
        for (const auto &row : rowsOf(tags)) {
            if (!row.contains("photo_id") || !row["photo_id"].is_string())
                continue;
            const QString id = QString::fromStdString(row["photo_id"].get<std::string>());
            if (!seen.contains(id)) {
                seen.insert(id);
                photoIds << id;
            }
        }
        if (photoIds.isEmpty())
            co_return std::vector<Json>{};

        const Json photos = co_await m_client.from(QStringLiteral("photos"))
                                .select(QStringLiteral("*, photo_child_tags(child_id)"))
                                .inFilter(QStringLiteral("id"), photoIds)
                                .order(QStringLiteral("taken_at"), false, false)
                                .limit(kRecentLimit)
                                .execute();
        co_return rowsOf(photos);
    } catch (...) {
        failure = std::current_exception();
    }
    qDebug().noquote() << QStringLiteral("[Photos] getRecentPhotosForClass offline: ") + errorText(failure);
    co_return std::vector<Json>{};
}

QCoro::Task<void> PhotoRepository::deletePhoto(QString photoId) {
    co_await m_client.from(QStringLiteral("photo_child_tags")).remove().eq(QStringLiteral("photo_id"), photoId).execute();
    co_await m_client.from(QStringLiteral("photos")).remove().eq(QStringLiteral("id"), photoId).execute();
}

} // namespace kestrin
