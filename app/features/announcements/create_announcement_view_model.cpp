/*
 * Turns the form's state into a stored announcement: send() checks the fields, copies them into a
 * draft and runs publishAnnouncement, which finds the school, uploads the photos and creates the
 * announcement last. attached() follows the sign-in state and the class list, and what it stores
 * there decides the audience in send(). A class lock has to be set before the view model is
 * attached, as setClassId ignores later calls.
 */
#include "create_announcement_view_model.h"

#include "announcement_providers.h"

#include "data/repositories/photo_repository.h"
#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"
#include "features/photos/photo_providers.h"

#include <QUrl>

namespace kestrin {

QCoro::Task<QStringList> uploadAnnouncementPhotos(std::shared_ptr<PhotoRepository> photos, QStringList files,
                                                  QString schoolId) {
    QStringList ids;
    for (const QString &file : files) {
        auto upload = photos->uploadPhoto(file, schoolId, false);
        // An upload that throws is not caught here: it ends the loop, and the caller never reaches
        // the create step.
        const std::optional<QString> id = co_await upload;
        if (id)
            ids << *id;
    }
    co_return ids;
}

QCoro::Task<bool> publishAnnouncement(ProviderContainer *container, AnnouncementDraft draft) {
    auto userTask = container->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    // Checked before the uploads, so no photo is sent for an announcement that cannot be stored.
    if (!school)
        co_return false;
    QStringList ids;
    if (!draft.photoFiles.isEmpty()) {
        auto uploading = uploadAnnouncementPhotos(container->read(photoRepositoryProvider), draft.photoFiles, *school);
        ids = co_await uploading;
    }
    // Stays unset when no photo was picked or no upload gave an id; the announcement is then
    // created without photos. With three files of which one gives no id, it holds the other two.
    std::optional<QStringList> photoIds;
    if (!ids.isEmpty())
        photoIds = ids;
    auto creating = container->notifier(announcementsNotifierProvider)
                        .create(draft.title, draft.body, draft.classId, draft.urgent, photoIds);
    co_await creating;
    co_return true;
}

void CreateAnnouncementViewModel::setClassId(const QString &id) {
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_lockedClass || isAttached())
        return;
    m_lockedClass = next;
    // The selection follows the lock, and setSelectedClassId refuses changes while locked, so the
    // two stay equal.
    m_selected = next;
    emit formChanged();
}

void CreateAnnouncementViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const AppUser *user = state.hasValue() && state.value() ? &*state.value() : nullptr;
        const std::optional<KestrinRole> role = user ? user->role() : std::nullopt;
        // m_roleKnown tells "nothing heard yet" from "no role". Without it a first state with no
        // role would equal the empty m_role and return before the starting value of m_schoolWide
        // is worked out.
        if (m_roleKnown && role == m_role)
            return;
        m_role = role;
        m_roleKnown = true;
        if (!m_schoolWideTouched)
            m_schoolWide = startsSchoolWide(m_role, classLocked());
        emit formChanged();
    });
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        // A value wins over an error held with it, so classes already loaded stay on offer when a
        // later load fails.
        if (const auto *classes = state.valueOrNull()) {
            QList<Choice> choices;
            for (const SchoolClass &c : *classes)
                choices.append({c.id, c.name});
            m_classChoices.setChoices(choices);
            m_classesState = ClassListState::Ready;
            m_classesError.clear();
        } else if (state.hasError()) {
            m_classesState = ClassListState::Failed;
            m_classesError = tr("Error loading classes: %1").arg(state.errorText());
        } else {
            m_classesState = ClassListState::Loading;
        }
        emit classesChanged();
    });
}

void CreateAnnouncementViewModel::setSchoolWide(bool on) {
    // Set before the early return: confirming the current value also counts as a choice, which
    // later role changes leave alone.
    m_schoolWideTouched = true;
    if (on == m_schoolWide || !showSchoolWideSwitch())
        return;
    m_schoolWide = on;
    emit formChanged();
}

void CreateAnnouncementViewModel::setSelectedClassId(const QString &id) {
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_selected || classLocked())
        return;
    m_selected = next;
    emit formChanged();
}

void CreateAnnouncementViewModel::addPhotos(const QList<QUrl> &files) {
    bool added = false;
    for (const QUrl &url : files) {
        // A plain path such as /tmp/a.jpg has no file scheme, so isLocalFile() is false and
        // toString() gives the path back.
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!path.isEmpty()) {
            m_photos << path;
            added = true;
        }
    }
    if (added)
        emit photosChanged();
}

void CreateAnnouncementViewModel::removePhoto(int index) {
    if (index < 0 || index >= m_photos.size())
        return;
    m_photos.removeAt(index);
    emit photosChanged();
}

void CreateAnnouncementViewModel::send() {
    if (m_sending || !container())
        return;
    const Audience audience = resolveAudience(m_role, m_lockedClass, m_schoolWide, m_selected, m_classesState);
    // All three errors are set and announced before the return, so they show together and those of
    // an earlier attempt are cleared.
    m_titleError = requiredError(m_title);
    m_messageError = requiredError(m_message);
    m_classError = audience.classMissing ? requiredError(QString()) : QString();
    emit errorsChanged();
    if (!m_titleError.isEmpty() || !m_messageError.isEmpty() || !audience.sendable)
        return;
    // The draft is a copy, so edits made while sending do not reach it.
    AnnouncementDraft draft{m_title.trimmed(), m_message.trimmed(), audience.classId, m_urgent, m_photos};
    // Busy from the click; stored, the form closes and stays busy on its way
    // out, so that a second click sends nothing more.
    runAction(
        m_sending, [c = container(), draft] { return publishAnnouncement(c, draft); },
        [this](bool stored) {
            if (stored) {
                emit done();
                return;
            }
            // A false answer is still a finished action for runAction, and StayBusy leaves the
            // flag set; without this reset the form could not be sent again.
            m_sending.set(false);
            emit notice(tr("Error: %1").arg(tr("Sign in with a school role to send announcements.")));
        },
        AfterSuccess::StayBusy);
}

} // namespace kestrin

#include "moc_create_announcement_view_model.cpp"
