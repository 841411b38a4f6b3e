/*
 * Declares what QML sees of the upload screen: properties, three list models built from private
 * state, and the calls that change that state. A change updates a private member, refreshes the
 * model that shows it and emits a signal that several properties share, so the bindings read them
 * again. The tags exist twice, as the applied list and as the sheet's selection: openTagSheet
 * copies the first into the second, and sheetDone copies it back. Two flags, one for preparing and
 * one for sending, keep a second upload from starting.
 */
#pragma once

// The upload screen: the picked photos, caption, class-photo switch and the
// tagged children (with the tag sheet), and the upload. With two or more
// children tagged, the box editor opens for every photo in turn, once the
// children have loaded; each photo's boxes apply to that photo alone.

#include "bounding_box_editor_view_model.h"
#include "photo_upload.h"

#include "data/models/child.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <optional>

namespace kestrin {

struct PickedPhotoRow {
    QString key;      // unique in the list (a file may be picked twice)
    // Built with QUrl::fromLocalFile; the upload turns it back into a path with toLocalFile.
    QUrl url;
    bool operator==(const PickedPhotoRow &) const = default;
};

// One tagged child that was found in the loaded list; childId is what removeTag takes.
struct TagChipRow {
    QString childId;
    QString name;
    bool operator==(const TagChipRow &) const = default;
};

struct TagSheetRow {
    QString childId;
    QString name;
    // Empty when the child has no class name; photoUrl below treats a missing picture the same
    // way.
    QString className;
    QString initials;
    QString photoUrl;
    // Copied from the sheet's selection when the row is built, not from the applied tags, so each
    // change of the selection needs refreshSheet.
    bool checked = false;
    bool operator==(const TagSheetRow &) const = default;
};

// The parts that depend on children stay empty until attached has subscribed to the visible
// children and a list has arrived. Picked photos, caption and tags can be set before that, but
// upload does nothing without a container.
class PhotoUploadViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classIdChanged)
    Q_PROPERTY(QAbstractItemModel *photos READ photos CONSTANT)
    Q_PROPERTY(int photoCount READ photoCount NOTIFY photosChanged)
    Q_PROPERTY(QString photosSelectedText READ photosSelectedText NOTIFY photosChanged)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(bool classPhoto READ classPhoto WRITE setClassPhoto NOTIFY classPhotoChanged)
    Q_PROPERTY(int taggedCount READ taggedCount NOTIFY tagsChanged)
    Q_PROPERTY(QString tagButtonText READ tagButtonText NOTIFY tagsChanged)
    Q_PROPERTY(QAbstractItemModel *tagChips READ tagChips CONSTANT)
    Q_PROPERTY(QAbstractItemModel *sheetChildren READ sheetChildren CONSTANT)
    Q_PROPERTY(QString sheetSearch READ sheetSearch WRITE setSheetSearch NOTIFY sheetChanged)
    Q_PROPERTY(int sheetSelectedCount READ sheetSelectedCount NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetSelectedText READ sheetSelectedText NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetDoneText READ sheetDoneText NOTIFY sheetChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY uploadChanged)
    Q_PROPERTY(int uploadedCount READ uploadedCount NOTIFY uploadChanged)
    Q_PROPERTY(double progress READ progress NOTIFY uploadChanged)
    Q_PROPERTY(QString uploadButtonText READ uploadButtonText NOTIFY uploadChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY uploadChanged)
    Q_PROPERTY(kestrin::BoundingBoxEditorViewModel *editor READ editor NOTIFY editorChanged)

public:
    explicit PhotoUploadViewModel(QObject *parent = nullptr);

    // An empty string stands for no class, and setClassId turns it back into none.
    QString classId() const { return m_classId.value_or(QString()); }
    void setClassId(const QString &id);
    // The model is a member, so this pointer stays the same for the life of the view model; only
    // its rows change, which is why the property can be CONSTANT.
    QAbstractItemModel *photos() { return &m_photoModel; }
    int photoCount() const { return int(m_photos.size()); }
    QString photosSelectedText() const { return kestrin::photosSelectedText(photoCount()); }
    QString caption() const { return m_caption; }
    void setCaption(const QString &text);
    bool classPhoto() const { return m_classPhoto; }
    void setClassPhoto(bool on);
    int taggedCount() const { return int(m_tags.size()); }
    QStringList taggedIds() const { return m_tags; }
    QString tagButtonText() const { return kestrin::tagButtonText(taggedCount()); }
    QAbstractItemModel *tagChips() { return &m_chipModel; }
    QAbstractItemModel *sheetChildren() { return &m_sheetModel; }
    QString sheetSearch() const { return m_sheetSearch; }
    void setSheetSearch(const QString &text);
    int sheetSelectedCount() const { return int(m_sheetSelected.size()); }
    QString sheetSelectedText() const;
    QString sheetDoneText() const { return tagSheetDoneText(sheetSelectedCount()); }
    bool uploading() const { return m_uploading; }
    bool preparing() const { return m_preparing; }
    int uploadedCount() const { return m_uploaded; }
    double progress() const;
    QString uploadButtonText() const;
    // Repeats the conditions of upload except for the container. It is announced by uploadChanged,
    // so code that changes the photos or either flag must emit that signal.
    bool canUpload() const { return !m_photos.isEmpty() && !m_uploading && !m_preparing; }
    BoundingBoxEditorViewModel *editor() const { return m_editor; }
    // True from the first list on, even an empty one.
    bool childrenLoaded() const { return m_children.has_value(); }

    // Appends picked pictures (local files) in order.
    Q_INVOKABLE void addPhotos(const QList<QUrl> &files);
    // Takes plain file paths; addPhotos turns its URLs into paths and ends here.
    void addPhotoFiles(const QStringList &files);
    Q_INVOKABLE void removePhoto(const QString &key);
    Q_INVOKABLE void removeTag(const QString &childId);

    // The tag sheet works on its own copy of the tags until "Done".
    Q_INVOKABLE void openTagSheet();
    Q_INVOKABLE void toggleSheetChild(const QString &childId);
    Q_INVOKABLE void selectAllVisible();
    Q_INVOKABLE void clearAllTags();
    Q_INVOKABLE void sheetDone();

    // Returns before the upload is done; the result arrives through notice and then finished. An
    // upload given up by closing the box editor emits neither.
    Q_INVOKABLE void upload();

signals:
    void classIdChanged();
    void photosChanged();
    void captionChanged();
    void classPhotoChanged();
    void tagsChanged();
    void sheetChanged();
    void uploadChanged();
    void editorChanged();
    // A message for a floating snack bar, red when it reports a failure.
    void notice(const QString &text, bool failure);
    // The upload ran to its end: the screen closes.
    void finished();

protected:
    void attached() override;

private:
    QCoro::Task<void> runUpload();
    void refreshChips();
    void refreshSheet();
    // Replaces the current editor and schedules the old one for deletion; null just closes it.
    void setEditor(BoundingBoxEditorViewModel *editor);
    void setPreparing(bool on);

    std::optional<QString> m_classId;
    QList<PickedPhotoRow> m_photos;
    // Only counts up, so the key of a removed photo is not given out again.
    int m_nextPhotoKey = 0;
    QString m_caption;
    bool m_classPhoto = false;
    // The applied tags as child ids without repeats, and what an upload sends.
    QStringList m_tags;
    // Nothing until the first list arrives, which is different from an empty list.
    std::optional<QList<Child>> m_children;
    QStringList m_sheetSelected;
    QString m_sheetSearch;
    // Set once the jobs are ready to send; the waits before that are covered by m_preparing.
    bool m_uploading = false;
    bool m_preparing = false;
    int m_uploaded = 0;
    int m_uploadTotal = 0;
    // Reads as null once the editor is deleted, whoever deletes it.
    QPointer<BoundingBoxEditorViewModel> m_editor;

    // The last argument names the field that identifies a row. For photos it is the generated key,
    // since the URL may occur twice.
    RecordListModel<PickedPhotoRow> m_photoModel{{{"photoKey", &PickedPhotoRow::key}, {"url", &PickedPhotoRow::url}},
                                                 &PickedPhotoRow::key};
    RecordListModel<TagChipRow> m_chipModel{{{"childId", &TagChipRow::childId}, {"name", &TagChipRow::name}},
                                            &TagChipRow::childId};
    // QML reads the checked field under the role name "tagged".
    RecordListModel<TagSheetRow> m_sheetModel{{{"childId", &TagSheetRow::childId},
                                               {"name", &TagSheetRow::name},
                                               {"className", &TagSheetRow::className},
                                               {"initials", &TagSheetRow::initials},
                                               {"photoUrl", &TagSheetRow::photoUrl},
                                               {"tagged", &TagSheetRow::checked}},
                                              &TagSheetRow::childId};
};

} // namespace kestrin
