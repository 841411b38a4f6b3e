/*
 * Sends picked photos to the repository one after another, and supplies the texts and tagging
 * rules of the upload screen. uploadPhotos chooses a path for each job: without boxes the photo is
 * re-encoded and sent once with all the tags, with boxes it is sent as one copy per box. Both
 * paths turn a file that cannot be opened or decoded into a false result, which is counted, so one
 * bad photo does not stop the rest.
 */
#include "photo_upload.h"

#include "core/logging.h"
#include "data/repositories/photo_repository.h"
#include "widgets/photos_function.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

namespace kestrin {

namespace {

// The arguments are taken by value so that they live in the coroutine across its waits.
QCoro::Task<bool> sendPlain(std::shared_ptr<PhotoRepository> repo, QString file, PhotoUploadTarget target) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        qCDebug(lcPhotos).noquote() << QStringLiteral("Photo upload error: ") + in.errorString();
        co_return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    EncodedPhoto photo;
    try {
        // Written anew from its pixels: nothing of the file's metadata leaves the machine.
        auto encode = reencodeForUploadAsync(bytes);
        photo = co_await encode;
    } catch (const PhotoPrivacyError &e) {
        qCDebug(lcPhotos).noquote() << QStringLiteral("Photo upload error: ") + QString::fromUtf8(e.what());
        co_return false;
    }
    auto send = repo->uploadPhotoBytes(photo.bytes, target.caption, target.childIds, target.classId, photo.fileExt,
                                       target.isClassPhoto, target.schoolId);
    const std::optional<QString> id = co_await send;
    co_return id.has_value();
}

// One failed send marks the photo as failed but the loop goes on to the next copy. A
// PhotoPrivacyError ends it at once; copies sent before that are not taken back.
QCoro::Task<bool> sendCopies(std::shared_ptr<PhotoRepository> repo, QString file, QList<ChildBox> boxes,
                             PhotoUploadTarget target) {
    bool allSent = true;
    try {
        QFile in(file);
        // Thrown so that a file that cannot be opened ends in the same handler as one that cannot
        // be decoded.
        if (!in.open(QIODevice::ReadOnly))
            throw PhotoPrivacyError(in.errorString());
        const QByteArray bytes = in.readAll();
        in.close();
        auto decode = decodeOrientedPhotoAsync(bytes);
        QImage photo = co_await decode;
        // The photo is moved so that PrivacyCopies can work on it without a second full-size copy.
        // The boxes are copied, because the loop below still needs their child ids.
        auto prepare = privacyCopiesAsync(std::move(photo), boxes);
        const std::shared_ptr<PrivacyCopies> copies = co_await prepare;
        // One copy at a time, each sent before the next is made.
        for (int i = 0; i < boxes.size(); ++i) {
            auto make = privacyCopyJpegAsync(copies, i);
            const QByteArray jpeg = co_await make;
            // Copy i leaves only the box of boxes[i] sharp, so it is tagged with that child alone.
            // The target's own childIds and isClassPhoto are not used on this path.
            auto send = repo->uploadPhotoBytes(jpeg, target.caption, QStringList{boxes[i].childId}, target.classId,
                                               QStringLiteral("jpg"), false, target.schoolId);
            const std::optional<QString> id = co_await send;
            if (!id)
                allSent = false;
        }
    } catch (const PhotoPrivacyError &e) {
        qCDebug(lcPhotos).noquote() << QStringLiteral("Variant upload error: ") + QString::fromUtf8(e.what());
        co_return false;
    }
    co_return allSent;
}

} // namespace

// The count is passed as translate's n, which fills %n and selects the plural form in the loaded
// translation.
QString photosSelectedText(int count) { return QCoreApplication::translate("PhotoUpload", "%n photos selected", nullptr, count); }

QString uploadButtonText(int count, bool uploading, int uploaded) {
    if (uploading)
        return QCoreApplication::translate("PhotoUpload", "Uploading %1/%2...").arg(uploaded).arg(count);
    return QCoreApplication::translate("PhotoUpload", "Upload %n Photos", nullptr, count);
}

QString uploadResultText(int succeeded, int failed) {
    if (succeeded == 0)
        return QCoreApplication::translate("PhotoUpload", "Upload failed");
    if (failed > 0)
        return QCoreApplication::translate("PhotoUpload", "%n photos uploaded (%1 failed)", nullptr, succeeded).arg(failed);
    return QCoreApplication::translate("PhotoUpload", "%n photos uploaded", nullptr, succeeded);
}

QString tagButtonText(int tagged) { return tagged == 0 ? QCoreApplication::translate("PhotoUpload", "Tag Children") : QCoreApplication::translate("PhotoUpload", "Add More Children"); }

QString tagSheetDoneText(int selected) { return QCoreApplication::translate("PhotoUpload", "Done (%1 tagged)").arg(selected); }

QStringList autoTaggedIds(const QList<Child> &children, const std::optional<QString> &classId, QStringList tags) {
    for (const Child &c : children) {
        if (!c.photoConsent || (classId && c.classId != classId))
            continue;
        // Keeps the ids unique: tags {a} with consenting children a and b give {a, b}.
        if (!tags.contains(c.id))
            tags << c.id;
    }
    return tags;
}

QList<Child> tagSheetChildren(const QList<Child> &children, const QString &query) {
    const QString q = query.toLower();
    QList<Child> out;
    for (const Child &c : children)
        if (c.photoConsent && (q.isEmpty() || c.fullName().toLower().contains(q)))
            out << c;
    return out;
}

// A single tagged child has no other tagged child to blur, so no box is needed.
bool needsBoxEditor(int taggedCount) { return taggedCount >= 2; }

// A tag without a child in the list gives no entry and no error; everyTaggedChildFound detects
// that case.
QList<PhotoTaggedChild> taggedChildrenOf(const QList<Child> &children, const QStringList &tags) {
    QList<PhotoTaggedChild> out;
    for (const Child &c : children)
        if (tags.contains(c.id))
            out << PhotoTaggedChild{c.id, c.firstName};
    return out;
}

bool everyTaggedChildFound(const QList<PhotoTaggedChild> &found, const QStringList &tags) {
    // Ids left over after the removal are tags without a child: tags {a, b} with only a found
    // leave b, so the answer is false. A repeated tag counts once in the set, and no tags at all
    // also give false.
    QSet<QString> wanted(tags.cbegin(), tags.cend());
    for (const PhotoTaggedChild &child : found)
        wanted.remove(child.id);
    return wanted.isEmpty() && !tags.isEmpty();
}

QCoro::Task<PhotoUploadOutcome> uploadPhotos(std::shared_ptr<PhotoRepository> repo, QList<PhotoUploadJob> jobs,
                                            PhotoUploadTarget target, std::function<void(int)> progress) {
    PhotoUploadOutcome outcome;
    int finished = 0;
    for (const PhotoUploadJob &job : jobs) {
        bool sent = false;
        if (job.boxes.isEmpty()) {
            auto send = sendPlain(repo, job.file, target);
            sent = co_await send;
        } else {
            auto send = sendCopies(repo, job.file, job.boxes, target);
            sent = co_await send;
        }
        if (sent)
            ++outcome.succeeded;
        else
            ++outcome.failed;
        // Failed photos count as finished too, so three jobs with one failure still report 1, 2,
        // 3.
        ++finished;
        if (progress)
            progress(finished);
    }
    co_return outcome;
}

} // namespace kestrin
