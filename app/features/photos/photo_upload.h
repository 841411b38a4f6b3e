#pragma once

// Sharing photos with parents: the texts of the upload screen, which
// children a class photo tags, whether the photos need the box editor, and
// the upload itself: one photo after another, each either re-encoded and
// sent once with every tagged child, or, with boxes drawn on it, sent as one
// copy per boxed child with the other children's boxes blurred.

#include "photo_privacy.h"

#include "data/models/child.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

class PhotoRepository;

// "1 photo selected", "3 photos selected".
QString photosSelectedText(int count);
// "Upload 2 Photos", or "Uploading 1/2..." while an upload runs.
QString uploadButtonText(int count, bool uploading, int uploaded);
// "Upload failed" when nothing succeeded, else "2 photos uploaded" with
// " (1 failed)" when something failed.
QString uploadResultText(int succeeded, int failed);
// "Tag Children" without tags, else "Add More Children".
QString tagButtonText(int tagged);
// "Done (3 tagged)".
QString tagSheetDoneText(int selected);

// The ids a class photo adds to `tags`: the consenting children of the class
// (of every class without one), in the order of the list, after the tags
// already there.
QStringList autoTaggedIds(const QList<Child> &children, const std::optional<QString> &classId, QStringList tags);

// The children of the tag sheet: those with photo consent whose full name
// holds the query (any case), in the order of the list.
QList<Child> tagSheetChildren(const QList<Child> &children, const QString &query);

// Two or more tagged children need a box for each face on every photo.
bool needsBoxEditor(int taggedCount);

// The tagged children in the order of the visible list, each with its first name.
QList<PhotoTaggedChild> taggedChildrenOf(const QList<Child> &children, const QStringList &tags);
// Every tagged child was found in the list: only then may the boxes be drawn,
// since a child left out of the editor would stay unblurred on the others' copies.
bool everyTaggedChildFound(const QList<PhotoTaggedChild> &found, const QStringList &tags);

// One photo of an upload: its local file and, when boxes were drawn on it,
// the boxes (an empty list: sent once, with every tagged child).
struct PhotoUploadJob {
    QString file;
    QList<ChildBox> boxes;
};

// What every photo of an upload is sent with.
struct PhotoUploadTarget {
    QString schoolId;
    std::optional<QString> classId;
    std::optional<QString> caption;  // trimmed; none when empty
    QStringList childIds;            // the tagged ids
    bool isClassPhoto = false;
};

struct PhotoUploadOutcome {
    int succeeded = 0;
    int failed = 0;
};

// Sends the photos one after another; `progress` hears the number finished
// after each photo. A photo counts as sent when every request of it answered
// a photo id. Never fails: a photo that cannot be read, decoded or sent
// counts as failed.
QCoro::Task<PhotoUploadOutcome> uploadPhotos(std::shared_ptr<PhotoRepository> repo, QList<PhotoUploadJob> jobs,
                                            PhotoUploadTarget target, std::function<void(int)> progress);

} // namespace kestrin
