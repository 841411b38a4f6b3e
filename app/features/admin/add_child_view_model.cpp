/*
 * Drives the form that adds a child and the sheet that then links the child to a billing family.
 * Submitting checks the form, stores the child and asks for the link sheet; the form stays
 * submitting until linkSheetOpened has been called and the sheet's answer has come. The sheet
 * either assigns the child to a chosen family or creates one first. Both view models remember what
 * they have already created in `m_created`, so a retry after a later step failed goes on with that
 * record. Each write runs as a coroutine that may outlive its view model, so members are touched
 * after a wait only once `self` is checked.
 */
#include "add_child_view_model.h"
#include "core/backend/failure_text.h"

#include "core/sync/write_refresh.h"

#include "core/backend/backend_errors.h"
#include "data/repositories/billing_repository.h"
#include "features/auth/auth_providers.h"
#include "features/auth/signed_in_user.h"
#include "features/billing/billing_providers.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "widgets/sheet_request.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

namespace {

// Callers wrap the literal in QT_TRANSLATE_NOOP, because the translation tools cannot collect a
// text that reaches translate() through a variable.
QString addChildText(const char *text) { return QCoreApplication::translate("AddChildScreen", text); }

// Stands in for the sheet's answer when no sheet opened, so that case ends through finishAfterLink
// too.
QCoro::Task<bool> noAnswer() { co_return false; }

// " nuts " becomes "nuts"; a text of spaces alone becomes none, so blank notes are not stored as
// text.
std::optional<QString> trimmedOrNull(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// None until the class list is there, and none for an id that is not in it.
std::optional<QString> preselectedClass(const QString &requested, const std::optional<QList<SchoolClass>> &classes) {
    if (requested.isEmpty() || !classes)
        return std::nullopt;
    for (const SchoolClass &c : *classes)
        if (c.id == requested)
            return requested;
    return std::nullopt;
}

// Reports one kind of problem at a time: field errors come first, and the snack is filled only
// once the fields pass. A missing date is named before a missing class.
AddChildCheck checkAddChild(const ChildEditForm &form, bool classListShown) {
    AddChildCheck check;
    check.errors = validateChildEdit(form, classListShown);
    if (!check.errors.ok())
        return check;
    if (!form.dateOfBirth.isValid())
        check.snack = addChildText(QT_TRANSLATE_NOOP("AddChildScreen", "Please select date of birth"));
    else if (!form.classId || form.classId->isEmpty())
        check.snack = addChildText(QT_TRANSLATE_NOOP("AddChildScreen", "Please select a class"));
    return check;
}

// Expects a form that passed checkAddChild, since nothing is checked again here. Names are trimmed
// and the gender is put in lower case, so "Female" is sent as "female".
NewChild newChildOf(const ChildEditForm &form, const QString &schoolId) {
    NewChild c;
    c.schoolId = schoolId;
    c.classId = form.classId;
    c.firstName = form.firstName.trimmed();
    c.lastName = form.lastName.trimmed();
    c.dateOfBirth = form.dateOfBirth;
    c.gender = form.gender ? std::optional<QString>(form.gender->toLower()) : std::nullopt;
    c.photoConsent = form.photoConsent;
    c.medicalNotes = trimmedOrNull(form.medicalNotes);
    c.dietaryNotes = trimmedOrNull(form.dietaryNotes);
    return c;
}

QString childAddedText(const QString &fullName, bool linked) {
    return linked ? addChildText(QT_TRANSLATE_NOOP("AddChildScreen", "%1 added and linked to family")).arg(fullName) : addChildText(QT_TRANSLATE_NOOP("AddChildScreen", "%1 added successfully")).arg(fullName);
}

// Pads month and day to two digits: 7 March 2021 gives "2021-03-07". An invalid date gives an
// empty text.
QString dobFieldText(const QDate &date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// The form.

AddChildViewModel::AddChildViewModel(QObject *parent) : ViewModel(parent) {
    connect(&m_child, &ChildFormState::formChanged, this, &AddChildViewModel::formChanged);
    connect(&m_child, &ChildFormState::errorsChanged, this, &AddChildViewModel::errorsChanged);
    connect(&m_child, &ChildFormState::classesChanged, this, &AddChildViewModel::classesChanged);
}

// Counts only before attached(); a later id is ignored, so it cannot change the selection under
// the user.
void AddChildViewModel::setRequestedClassId(const QString &id) {
    if (m_requestTaken || id == m_requested)
        return;
    m_requested = id;
    emit formChanged();
}

void AddChildViewModel::attached() {
    m_requestTaken = true;
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        std::optional<QList<SchoolClass>> next;
        if (const QList<SchoolClass> *classes = state.valueOrNull())
            next = *classes;
        // Loading and error are reported only while there is no list to show; a refresh that still
        // carries the earlier value keeps that list on screen.
        const bool loading = state.isLoading() && !state.hasValue();
        const QString error = !next && state.hasError() ? state.errorText() : QString();
        // Must be read before setClasses, which takes over the new list and with it what
        // classesLoaded() answers.
        const bool firstList = next && !m_child.classesLoaded();
        if (!m_child.setClasses(std::move(next), loading, error))
            return;
        // The route's class counts only when it is one of the school's.
        const std::optional<QString> chosen = form().classId;
        // The preselection is tried only with the first list, so a later refresh does not bring
        // back a class the user cleared. A chosen class that is gone from a newer list is cleared,
        // so the form cannot submit it.
        if (firstList && !chosen)
            m_child.setClassId(preselectedClass(m_requested, m_child.classes()));
        else if (chosen && m_child.classesLoaded() && !m_child.listsClass(*chosen))
            m_child.setClassId(std::optional<QString>());
    });
}

// Uses the container's clock, so the picker dates below follow it; without a container the system
// time is used.
QDateTime AddChildViewModel::now() const {
    return container() ? container()->read(clockProvider)->now() : QDateTime::currentDateTime();
}

// The picker reaches back 3650 days, about ten years, and opens 1095 days back, three years of 365
// days.
QDate AddChildViewModel::pickerFirstDate() const { return now().addDays(-3650).date(); }
QDate AddChildViewModel::pickerLastDate() const { return now().date(); }
QDate AddChildViewModel::pickerInitialDate() const { return now().addDays(-1095).date(); }

void AddChildViewModel::setSubmitting(bool on) {
    if (on == m_submitting)
        return;
    m_submitting = on;
    emit submittingChanged();
}

// Creates the child, or updates the one an earlier submission created, then hands over to the link
// sheet. It does nothing while a submission is running.
QCoro::Task<void> AddChildViewModel::submitNow() {
    ProviderContainer *c = container();
    if (!c || m_submitting)
        co_return;
    const AddChildCheck check = checkAddChild(form(), m_child.classesLoaded());
    // Set even when the check passed, so the errors of an earlier attempt are replaced.
    m_child.setErrors(check.errors);
    if (!check.errors.ok())
        co_return;
    if (!check.snack.isEmpty()) {
        emit message(check.snack);
        co_return;
    }
    QPointer<AddChildViewModel> self(this);
    setSubmitting(true);
    // The form and the stored child are copied before the first wait, so edits made meanwhile do
    // not mix into this write.
    const ChildEditForm form = this->form();
    const std::optional<Child> stored = m_created;
    std::optional<QString> failure;
    std::optional<Child> child;
    try {
        auto userTask = c->future(currentUserProvider);
        const MaybeUser user = co_await userTask;
        const std::optional<QString> school = firstSchoolOf(user);
        if (school) {
            const std::shared_ptr<ChildrenRepository> repository = c->read(childrenRepositoryProvider);
            if (!stored) {
                auto create = repository->createChild(newChildOf(form, *school));
                child = co_await create;
                // From here on the form edits this child: a retry never makes another.
                if (self)
                    m_created = child;
            } else {
                auto update = repository->updateChild(stored->id, childUpdate(form));
                child = co_await update;
            }
            c->invalidate(schoolChildrenProvider);
            // checkAddChild has turned away a form without a class, so `classId` holds a value
            // here.
            c->invalidate(classChildrenProvider(*form.classId));
            refreshAfterWrite(*c, QStringLiteral("children"));
        }
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure)
        emit message(snackBarErrorText(*failure));
    // There is no child after a failure or when the user has no school. Submitting ends here so
    // that the form can be sent again.
    if (!child) {
        setSubmitting(false);
        co_return;
    }
    // Emitted directly because `m_submitting` is still true and setSubmitting(true) would return
    // without a signal.
    emit submittingChanged();
    // Stays submitting until the link sheet has closed.
    emit linkRequested(child->id, child->fullName());
}

// Whoever handles linkRequested must call this, with null when no sheet could be opened; otherwise
// the form stays submitting.
void AddChildViewModel::linkSheetOpened(SheetRequest *request) {
    const QString name = m_created ? m_created->fullName() : QString();
    if (!request) {
        fireAndForget(finishAfterLink(noAnswer(), name));
        return;
    }
    fireAndForget(finishAfterLink(request->confirmed(), name));
}

// A sheet closed without linking still counts as success: the child is stored already, and only
// the wording of the message differs.
QCoro::Task<void> AddChildViewModel::finishAfterLink(QCoro::Task<bool> linked, QString fullName) {
    QPointer<AddChildViewModel> self(this);
    const bool yes = co_await linked;
    if (!self)
        co_return;
    emit message(childAddedText(fullName, yes));
    setSubmitting(false);
    emit finished();
}

// ---------------------------------------------------------------------------
// The link sheet.

QString LinkFamilyViewModel::introText() const {
    return QCoreApplication::translate("LinkFamilySheet", "Link %1 to a family for billing and contact management.")
        .arg(m_childName);
}

// Rebuilds the choices whenever the families arrive, so invalidating billingFamiliesProvider after
// a write also refreshes this list.
void LinkFamilyViewModel::attached() {
    bindAsync(billingFamiliesProvider, &m_state, [this](const QList<billing::Family> &families) {
        QList<Choice> choices;
        for (const billing::Family &f : families)
            choices.append({f.id, f.displayName});
        m_familyChoices.setChoices(choices);
        emit familiesChanged();
    });
}

void LinkFamilyViewModel::setSelectedFamily(const QString &id) {
    if (id == m_selected)
        return;
    m_selected = id;
    emit formChanged();
    emit busyChanged();
}

void LinkFamilyViewModel::setCreateMode(bool on) {
    if (on == m_createMode)
        return;
    m_createMode = on;
    emit formChanged();
}

void LinkFamilyViewModel::setFamilyName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    emit formChanged();
}

void LinkFamilyViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

QCoro::Task<void> LinkFamilyViewModel::linkToExistingNow() {
    ProviderContainer *c = container();
    if (!c || m_selected.isEmpty() || m_busy)
        co_return;
    QPointer<LinkFamilyViewModel> self(this);
    setBusy(true);
    // Both ids are copied before the wait, so a selection changed meanwhile does not alter the
    // write.
    const QString childId = m_childId;
    const QString familyId = m_selected;
    std::optional<QString> failure;
    try {
        const std::shared_ptr<BillingRepository> repository = c->read(billingRepositoryProvider);
        auto assign = repository->assignChildToFamily(childId, familyId);
        co_await assign;
        c->invalidate(billingFamiliesProvider);
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure)
        emit message(snackBarErrorText(*failure));
    else
        emit linked();
}

// Makes a family and assigns the child to it, as two separate backend writes. The second can fail
// after the first succeeded, which is why the created family is remembered.
QCoro::Task<void> LinkFamilyViewModel::createAndLinkNow() {
    ProviderContainer *c = container();
    const QString name = m_name.trimmed();
    if (!c || name.isEmpty() || m_busy)
        co_return;
    QPointer<LinkFamilyViewModel> self(this);
    setBusy(true);
    const auto auth = c->read(authNotifierProvider);
    // Points into `auth`, which must therefore stay alive until the school has been read.
    const MaybeUser *user = auth.valueOrNull();
    const std::optional<QString> school = user ? firstSchoolOf(*user) : std::nullopt;
    if (!school || school->isEmpty()) {
        setBusy(false);
        co_return;
    }
    const QString childId = m_childId;
    const std::optional<billing::Family> created = m_created;
    std::optional<QString> failure;
    try {
        const std::shared_ptr<BillingRepository> repository = c->read(billingRepositoryProvider);
        QString familyId;
        if (!created) {
            auto create = repository->createFamily(name, *school);
            const billing::Family family = co_await create;
            familyId = family.id;
            // From here on this family is the new one: a retry links it, never makes another.
            if (self)
                m_created = family;
            // Done before the assignment as well as after it, so the new family is listed even
            // when linking fails.
            c->invalidate(billingFamiliesProvider);
        } else {
            familyId = created->id;
            // The name may have been edited between attempts: if "Smith" was created but not
            // linked and the field now says "Smith-Jones", the retry renames that family and then
            // links it. The stored notes are passed along with the new name.
            if (created->displayName != name) {
                auto rename = repository->updateFamily(name, familyId, created->notes);
                const billing::Family renamed = co_await rename;
                if (self)
                    m_created = renamed;
            }
        }
        auto assign = repository->assignChildToFamily(childId, familyId);
        co_await assign;
        c->invalidate(billingFamiliesProvider);
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    // The writes above are complete even if the sheet is gone; only its busy state and signals are
    // skipped.
    if (!self)
        co_return;
    setBusy(false);
    if (failure)
        emit message(snackBarErrorText(*failure));
    else
        emit linked();
}

} // namespace kestrin

#include "moc_add_child_view_model.cpp"
