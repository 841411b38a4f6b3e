/*
 * Keeps the state of the upload screen and drives an upload from the tap to the result notice. The
 * visible children arrive from a provider and rebuild the chip and sheet rows, while the tag sheet
 * edits a selection of its own that replaces the tags when it is done. An upload waits for the
 * user, copies what the screen holds, collects boxes photo by photo where they are needed, and
 * hands the jobs to uploadPhotos. After each wait it checks that the view model still exists
 * before touching it.
 */
#include "photo_upload_view_model.h"

#include "photo_providers.h"

#include "core/logging.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "state/async.h"

#include <QCoroSignal>

namespace kestrin {

PhotoUploadViewModel::PhotoUploadViewModel(QObject *parent) : ViewModel(parent) {}

void PhotoUploadViewModel::attached() {
    follow(visibleChildrenProvider, [this](const AsyncValue<QList<Child>> &state) {
        // A state without a value, such as a first load, leaves the last known children in place.
        if (const auto *children = state.valueOrNull())
            m_children = *children;
        refreshChips();
        refreshSheet();
    });
}

void PhotoUploadViewModel::setClassId(const QString &id) {
    // An empty id and no class are the same thing here, so the upload target carries either a real
    // id or none.
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_classId)
        return;
    m_classId = next;
    emit classIdChanged();
}

void PhotoUploadViewModel::setCaption(const QString &text) {
    if (text == m_caption)
        return;
    m_caption = text;
    emit captionChanged();
}

void PhotoUploadViewModel::setClassPhoto(bool on) {
    if (on == m_classPhoto)
        return;
    m_classPhoto = on;
    emit classPhotoChanged();
    // Switching it on tags the consenting children (as loaded now); off removes no tag.
    if (on && m_children) {
        const QStringList next = autoTaggedIds(*m_children, m_classId, m_tags);
        if (next != m_tags) {
            m_tags = next;
            refreshChips();
        }
    }
}

void PhotoUploadViewModel::addPhotos(const QList<QUrl> &files) {
    QStringList local;
    for (const QUrl &url : files)
        local << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    addPhotoFiles(local);
}

void PhotoUploadViewModel::addPhotoFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    // The key comes from a counter and not from the path, so a file picked twice gives two rows
    // that can be removed separately.
    for (const QString &file : files)
        m_photos << PickedPhotoRow{QStringLiteral("photo-%1").arg(++m_nextPhotoKey), QUrl::fromLocalFile(file)};
    m_photoModel.setRecords(m_photos);
    emit photosChanged();
    // canUpload and the button text depend on the number of photos but are announced by
    // uploadChanged, so both signals are needed.
    emit uploadChanged();
}

void PhotoUploadViewModel::removePhoto(const QString &key) {
    if (m_photos.removeIf([&](const PickedPhotoRow &p) { return p.key == key; }) == 0)
        return;
    m_photoModel.setRecords(m_photos);
    emit photosChanged();
    emit uploadChanged();
}

void PhotoUploadViewModel::removeTag(const QString &childId) {
    if (m_tags.removeAll(childId) == 0)
        return;
    refreshChips();
}

// The chips follow the order of the children list, not that of the tags. A tag whose child is not
// loaded shows no chip but still counts in taggedCount.
void PhotoUploadViewModel::refreshChips() {
    QList<TagChipRow> chips;
    if (m_children)
        for (const Child &c : *m_children)
            if (m_tags.contains(c.id))
                chips << TagChipRow{c.id, c.fullName()};
    m_chipModel.setRecords(chips);
    emit tagsChanged();
}

QString PhotoUploadViewModel::sheetSelectedText() const { return tr("%1 selected").arg(sheetSelectedCount()); }

// The search only filters the rows; a selected child that it hides stays in m_sheetSelected.
void PhotoUploadViewModel::refreshSheet() {
    QList<TagSheetRow> rows;
    if (m_children)
        for (const Child &c : tagSheetChildren(*m_children, m_sheetSearch))
            rows << TagSheetRow{c.id,
                                c.fullName(),
                                c.className.value_or(QString()),
                                c.initials(),
                                c.photoUrl.value_or(QString()),
                                m_sheetSelected.contains(c.id)};
    m_sheetModel.setRecords(rows);
    emit sheetChanged();
}

void PhotoUploadViewModel::openTagSheet() {
    // Starts from the applied tags, so changes from an earlier sheet that was left without "Done"
    // are dropped.
    m_sheetSelected = m_tags;
    m_sheetSearch.clear();
    refreshSheet();
}

void PhotoUploadViewModel::setSheetSearch(const QString &text) {
    if (text == m_sheetSearch)
        return;
    m_sheetSearch = text;
    refreshSheet();
}

void PhotoUploadViewModel::toggleSheetChild(const QString &childId) {
    if (m_sheetSelected.contains(childId))
        m_sheetSelected.removeAll(childId);
    else
        m_sheetSelected << childId;
    refreshSheet();
}

void PhotoUploadViewModel::selectAllVisible() {
    // Goes through the rows as filtered now: with a search active only its matches are added, and
    // earlier selections stay.
    for (const TagSheetRow &row : m_sheetModel.records())
        if (!m_sheetSelected.contains(row.childId))
            m_sheetSelected << row.childId;
    refreshSheet();
}

void PhotoUploadViewModel::clearAllTags() {
    // Clears hidden selections as well as visible ones; the applied tags change only in sheetDone.
    m_sheetSelected.clear();
    refreshSheet();
}

void PhotoUploadViewModel::sheetDone() {
    m_tags = m_sheetSelected;
    refreshChips();
}

double PhotoUploadViewModel::progress() const {
    // The test avoids a division by zero before the first upload; 1 of 4 photos finished gives
    // 0.25.
    return m_uploadTotal > 0 ? double(m_uploaded) / m_uploadTotal : 0.0;
}

QString PhotoUploadViewModel::uploadButtonText() const {
    // The namespace is needed, since the bare name would find this member instead of the free
    // function. During an upload the count is the total fixed at its start, otherwise the photos
    // picked now.
    return kestrin::uploadButtonText(m_uploading ? m_uploadTotal : photoCount(), m_uploading, m_uploaded);
}

void PhotoUploadViewModel::setEditor(BoundingBoxEditorViewModel *editor) {
    if (m_editor == editor)
        return;
    if (m_editor)
        m_editor->deleteLater();
    m_editor = editor;
    emit editorChanged();
}

void PhotoUploadViewModel::setPreparing(bool on) {
    if (on == m_preparing)
        return;
    m_preparing = on;
    emit uploadChanged();
}

void PhotoUploadViewModel::upload() {
    // m_preparing closes the gap before m_uploading is set, while the user, the children or the
    // boxes are awaited.
    if (!container() || m_photos.isEmpty() || m_uploading || m_preparing)
        return;
    run(
        runUpload(), [] {},
        [this](std::exception_ptr error) {
            setPreparing(false);
            setEditor(nullptr);
            emit notice(tr("Error: %1").arg(userErrorText(error)), true);
        });
}

QCoro::Task<void> PhotoUploadViewModel::runUpload() {
    // The view model can be destroyed during any wait; this pointer then turns null, and the
    // coroutine leaves without touching a member.
    QPointer<PhotoUploadViewModel> self(this);
    ProviderContainer *c = container();
    // Set before the first wait, so that a second tap is turned away from here on.
    setPreparing(true);
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return;
    setPreparing(false);
    if (!user || !user->schoolId())
        co_return;

    // What is sent is what the screen holds now.
    const QList<PickedPhotoRow> photos = m_photos;
    PhotoUploadTarget target;
    target.schoolId = *user->schoolId();
    target.classId = m_classId;
    const QString caption = m_caption.trimmed();
    if (!caption.isEmpty())
        target.caption = caption;
    target.childIds = m_tags;
    target.isClassPhoto = m_classPhoto;

    QList<PhotoUploadJob> jobs;
    // Empty boxes mean one plain upload with every tag; the editor loop below fills them in where
    // boxes are drawn.
    for (const PickedPhotoRow &p : photos)
        jobs << PhotoUploadJob{p.url.toLocalFile(), {}};

    if (needsBoxEditor(int(target.childIds.size()))) {
        setPreparing(true);
        // The editor needs the tagged children: wait for the list rather
        // than open it with nobody to box.
        auto childrenTask = c->future(visibleChildrenProvider);
        const QList<Child> children = co_await childrenTask;
        if (!self)
            co_return;
        const QList<PhotoTaggedChild> tagged = taggedChildrenOf(children, target.childIds);
        // A tagged child missing from the list would get no box, and so stay
        // unblurred on every other child's copy: nothing is sent then.
        if (!everyTaggedChildFound(tagged, target.childIds)) {
            setPreparing(false);
            emit notice(tr("The tagged children could not be loaded"), true);
            co_return;
        }
        // Each photo gets its own boxes: faces are in other places on every photo.
        for (int i = 0; i < jobs.size(); ++i) {
            // The editor is a child of this view model and is told the photo's number, counted
            // from 1, and the total.
            auto *editor = new BoundingBoxEditorViewModel(jobs[i].file, i + 1, int(jobs.size()), tagged, this);
            editor->startDecoding();
            setEditor(editor);
            // The editor may go away on its own while it is awaited, so it needs a check apart
            // from that of the view model.
            QPointer<BoundingBoxEditorViewModel> live(editor);
            auto decided = qCoro(editor, &BoundingBoxEditorViewModel::finished);
            co_await decided;
            if (!self || !live)
                co_return;
            // The outcome and the boxes are copied out before setEditor gives the editor up for
            // deletion.
            const auto outcome = live->outcome();
            const QList<ChildBox> boxes = live->boxList();
            setEditor(nullptr);
            if (outcome == BoundingBoxEditorViewModel::Outcome::Closed) {
                // Closed: nothing is sent, and the screen keeps what it holds.
                setPreparing(false);
                co_return;
            }
            // Any other outcome that gets here leaves the boxes empty, so that photo is sent once,
            // unblurred, with every tag.
            if (outcome == BoundingBoxEditorViewModel::Outcome::Processed)
                jobs[i].boxes = boxes;
        }
        setPreparing(false);
    }

    m_uploading = true;
    m_uploaded = 0;
    // Taken from the jobs, because the list of picked photos may still change while they are sent.
    m_uploadTotal = int(jobs.size());
    emit uploadChanged();

    const std::shared_ptr<PhotoRepository> repo = c->read(photoRepositoryProvider);
    // uploadPhotos keeps this callback and may call it after the view model is gone, so it
    // captures the guarded pointer and not this.
    std::function<void(int)> progress = [self](int finished) {
        if (!self)
            return;
        self->m_uploaded = finished;
        emit self->uploadChanged();
    };
    auto send = uploadPhotos(repo, jobs, target, std::move(progress));
    const PhotoUploadOutcome outcome = co_await send;
    if (!self)
        co_return;
    // The gallery shows what was shared when it is next seen.
    c->invalidate(schoolPhotosProvider);
    // Shown as a failure only when no photo got through; a partial result is told by the text
    // alone.
    emit notice(uploadResultText(outcome.succeeded, outcome.failed), outcome.succeeded == 0);
    emit finished();
}

} // namespace kestrin

#include "moc_photo_upload_view_model.cpp"
