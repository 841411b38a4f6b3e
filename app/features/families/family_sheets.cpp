/*
 * Backs three sheets that change a family: editing its name and notes, linking a child to it, and
 * adding or editing a parent. Each view model holds the ids and fields of its sheet, checks them
 * in save() or link(), and hands the write to a coroutine. That coroutine waits for the signed-in
 * user, checks that the model still exists and that the user may manage families, and answers
 * false when nothing was written. On true the caller invalidates the providers whose data changed
 * and emits the signal that the write is done; a failed write is reported through failed().
 */
#include "family_sheets.h"

#include "family_providers.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "data/repositories/billing_repository.h"
#include "data/repositories/repository_support.h"
#include "features/classes/class_providers.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

using OrderedJson = nlohmann::ordered_json;

namespace {

// The signed-in user, once known.
QCoro::Task<MaybeUser> signedInUser(ProviderContainer &c) {
    // The container is held by reference across the wait, so it must outlive this task.
    auto task = c.future(currentUserProvider);
    co_return co_await task;
}

// A missing text becomes an explicit JSON null, which clears the stored column; leaving the key
// out would keep the old value.
OrderedJson textOrNull(const std::optional<QString> &text) {
    return text ? OrderedJson(text->toStdString()) : OrderedJson(nullptr);
}

// The pattern is translated before the message is put in, so the lookup key stays the fixed text
// "Error: %1".
QString errorText(const QString &message) {
    return QCoreApplication::translate("FamilySheets", "Error: %1").arg(message);
}

} // namespace

// The table keeps the stored value beside the English source text. QT_TRANSLATE_NOOP only marks
// that text for the translation tools; the lookup happens on each call, so calling again after a
// language change gives new labels with the same values.
QList<RelationshipChoice> relationshipChoices() {
    static const char *const kChoices[][2] = {
        {"mother", QT_TRANSLATE_NOOP("FamilySheets", "Mother")},
        {"father", QT_TRANSLATE_NOOP("FamilySheets", "Father")},
        {"guardian", QT_TRANSLATE_NOOP("FamilySheets", "Guardian")},
        {"grandparent", QT_TRANSLATE_NOOP("FamilySheets", "Grandparent")},
        {"other", QT_TRANSLATE_NOOP("FamilySheets", "Other")},
    };
    QList<RelationshipChoice> out;
    for (const auto &c : kChoices)
        out << RelationshipChoice{QString::fromLatin1(c[0]), QCoreApplication::translate("FamilySheets", c[1])};
    return out;
}

// An empty result means the field is valid, so callers test the text itself: "  " gives the
// message, " Dlamini " gives nothing. Passing an empty text is also how retranslate() gets the
// message in the new language.
QString requiredFieldError(const QString &text) {
    return text.trimmed().isEmpty() ? QCoreApplication::translate("FamilySheets", "Required") : QString();
}

std::optional<QString> trimmedOrNull(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Every key present here overwrites its column. A phone of "  " is sent as null and so removes the
// stored number, while the e-mail of a linked parent is left out altogether and stays as it was.
OrderedJson parentUpdateValues(const ParentForm &form, bool appLinked) {
    OrderedJson values = OrderedJson::object();
    values["full_name"] = joinFullName(form.firstName, form.lastName).toStdString();
    values["phone"] = textOrNull(trimmedOrNull(form.phone));
    values["relationship"] = form.relationship.toStdString();
    values["is_emergency_contact"] = form.emergency;
    if (!appLinked)
        values["email"] = textOrNull(trimmedOrNull(form.email));
    return values;
}

// --- Edit family

void EditFamilyViewModel::setFields(const QString &familyId, const QString &name, const QString &notes) {
    m_familyId = familyId;
    m_name = name;
    m_notes = notes;
    emit formChanged();
}

void EditFamilyViewModel::retranslate() {
    // A name error shown says "Required" in the new language.
    if (!m_nameError.isEmpty())
        m_nameError = requiredFieldError(QString());
    ViewModel::retranslate();
}

void EditFamilyViewModel::save() {
    if (m_saving.isOn() || !container())
        return;
    // The stored error is replaced only when it differs, which also clears an old message once the
    // name is filled in. This runs before the family id is checked, so the field shows its error
    // even without an id.
    const QString error = requiredFieldError(m_name);
    if (error != m_nameError) {
        m_nameError = error;
        emit errorChanged();
    }
    if (!error.isEmpty() || m_familyId.isEmpty())
        return;
    // Busy from the click (before the user is read), so a second click
    // writes nothing; saved, the sheet closes and stays busy on its way out.
    runAction(
        m_saving, [this] { return submit(); },
        [this](bool written) {
            // A false answer is still a normal end for runAction, and StayBusy would leave the
            // flag on. It is cleared here so the sheet can be used again.
            if (!written) {
                m_saving.set(false);
                return;
            }
            // The cached families still carry the old name and notes, so they are dropped before
            // saved() is emitted.
            container()->invalidate(familiesProvider);
            emit saved();
        },
        AfterSuccess::StayBusy);
}

// Takes the form's values before the first wait, so text typed while the user is being read does
// not change what this save writes. The rights check has to come after that wait because the user
// is not known at the click.
QCoro::Task<bool> EditFamilyViewModel::submit() {
    ProviderContainer *c = container();
    const QString name = m_name.trimmed();
    const QString familyId = m_familyId;
    const auto notes = trimmedOrNull(m_notes);
    QPointer<EditFamilyViewModel> self(this);
    auto userTask = signedInUser(*c);
    const MaybeUser user = co_await userTask;
    if (!self || !canManageFamilies(user))
        co_return false; // closed meanwhile, or no right: nothing is written
    const auto repo = c->read(billingRepositoryProvider);
    // From here on only locals are used, so nothing touches the model if it is destroyed while the
    // write runs.
    auto update = repo->updateFamily(name, familyId, notes);
    co_await update;
    co_return true;
}

// --- Link a child

QList<Child> searchChildren(const QList<Child> &children, const QString &query) {
    if (query.isEmpty())
        return children;
    const QString needle = query.toLower();
    QList<Child> kept;
    for (const Child &c : children)
        if (c.fullName().toLower().contains(needle))
            kept << c;
    return kept;
}

void LinkChildViewModel::setQuery(const QString &text) {
    // Lower-casing comes before the comparison, so going from "ann" to "Ann" rebuilds nothing. The
    // query property therefore reads back in lower case.
    const QString next = text.toLower();
    if (next == m_query)
        return;
    m_query = next;
    show();
}

// Rebuilds the rows from m_all, the full list last read, so clearing the query brings every child
// back without another request. Missing photo and class become an empty text and "No class".
void LinkChildViewModel::show() {
    QList<UnlinkedChildRow> rows;
    for (const Child &c : searchChildren(m_all, m_query))
        rows << UnlinkedChildRow{c.id, c.fullName(), c.initials(), c.photoUrl.value_or(QString()),
                                 c.className.value_or(QCoreApplication::translate("FamilySheets", "No class"))};
    m_rows.setRecords(rows);
    emit shownChanged();
}

void LinkChildViewModel::load() {
    if (!container())
        return;
    run(loadChildren(), [] {}, [this](std::exception_ptr error) {
        // The list keeps its progress indicator and says why underneath.
        m_loadError = errorText(userErrorText(error));
        emit loadedChanged();
    });
}

// Each wait can outlast the sheet, so `self` is checked after both of them before any member is
// touched. Failures are not caught here; they reach the error handler in load().
QCoro::Task<void> LinkChildViewModel::loadChildren() {
    QPointer<LinkChildViewModel> self(this);
    ProviderContainer *c = container();
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return;
    const std::optional<QString> school = user ? user->schoolId() : std::nullopt;
    // Without a school there is nothing to query. m_loaded stays false, and hasSchool tells the
    // page why no list will come.
    if (!school) {
        m_hasSchool = false;
        emit loadedChanged();
        co_return;
    }
    SupabaseClient *client = c->read(supabaseClientProvider);
    // Only active children of this school whose family_id is null are asked for, so a child who
    // already has a family cannot be picked. The select also brings the name of each child's class
    // for the row.
    auto query = client->from(QStringLiteral("children"))
                     .select(QStringLiteral("*, classes(name)"))
                     .eq(QStringLiteral("school_id"), *school)
                     .eq(QStringLiteral("is_active"), true)
                     .isNull(QStringLiteral("family_id"))
                     .order(QStringLiteral("first_name"));
    auto call = query.execute();
    const auto answer = co_await call;
    if (!self)
        co_return;
    m_all = repo::buildAll<Child>(repo::rowsOf(answer));
    m_loaded = true;
    m_loadError.clear();
    emit loadedChanged();
    // Applies the current query too, so a search typed while the list was loading takes effect at
    // once.
    show();
}

// The id is taken by value because the coroutine outlives the call; a reference could dangle after
// the first wait. m_familyId is read after the `self` check and before the next wait, and no
// member is used after that.
QCoro::Task<bool> LinkChildViewModel::linkChild(QString childId) {
    QPointer<LinkChildViewModel> self(this);
    ProviderContainer *c = container();
    auto userTask = signedInUser(*c);
    const MaybeUser user = co_await userTask;
    if (!self || !canManageFamilies(user))
        co_return false;
    const auto repo = c->read(billingRepositoryProvider);
    auto assign = repo->assignChildToFamily(childId, m_familyId);
    co_await assign;
    co_return true;
}

void LinkChildViewModel::link(const QString &childId) {
    if (m_linking || !container() || m_familyId.isEmpty())
        return;
    // Set before the task starts, so a second tap returns at the guard above. Both handlers below
    // clear it, whether the link was made, refused or failed.
    m_linking = true;
    emit linkingChanged();
    run(
        linkChild(childId),
        [this, childId](bool done) {
            m_linking = false;
            emit linkingChanged();
            if (!done)
                return;
            // The child's invoices now belong to the family (its billing list
            // and balance), and the child's own page names the family.
            container()->invalidate(familyChildrenProvider(m_familyId));
            container()->invalidate(familyAssignmentsProvider(m_familyId));
            container()->invalidate(familiesProvider);
            container()->invalidate(childDetailProvider(childId));
            emit linked();
        },
        [this](std::exception_ptr error) {
            m_linking = false;
            emit linkingChanged();
            emit failed(errorText(userErrorText(error)));
        });
}

// --- Add or edit a parent

ParentFormViewModel::ParentFormViewModel(QObject *parent) : ViewModel(parent) {
    m_relationships.setRecords(relationshipChoices());
}

void ParentFormViewModel::setForm(const ParentForm &form) {
    m_firstName = form.firstName;
    m_lastName = form.lastName;
    m_email = form.email;
    m_phone = form.phone;
    m_relationship = form.relationship;
    m_emergency = form.emergency;
    emit formChanged();
}

// The id, the linked state and m_started are set before setForm(), whose formChanged() then
// announces them together with the fields. A user id that is present but empty counts as not
// linked.
void ParentFormViewModel::startFrom(const billing::ParentRecord &record) {
    const NameParts name = splitFullName(record.fullName);
    m_parentId = record.id;
    m_appLinked = record.userId && !record.userId->isEmpty();
    m_started = true;
    setForm({name.first, name.last, record.email.value_or(QString()), record.phone.value_or(QString()),
             record.relationship, record.isEmergencyContact});
}

// Setting the same id again returns early and keeps what was typed. A new id resets m_started,
// which lets attached() fill the form from the new record.
void ParentFormViewModel::setParentId(const QString &id) {
    if (id == m_parentId)
        return;
    m_parentId = id;
    m_started = false;
    emit formChanged();
    attached();
}

// Does nothing until the container and both ids are there. Once a record has filled the form,
// m_started stops a later call from overwriting the user's edits; if no record matches, it stays
// false and another call can try again.
void ParentFormViewModel::attached() {
    // The record comes from the family's parents as the page shows them.
    if (!container() || m_parentId.isEmpty() || m_started || m_familyId.isEmpty())
        return;
    const auto state = container()->read(familyParentsProvider(m_familyId));
    if (const auto *parents = state.valueOrNull())
        for (const auto &p : *parents)
            if (p.id == m_parentId) {
                startFrom(p);
                return;
            }
}

void ParentFormViewModel::retranslate() {
    m_relationships.setRecords(relationshipChoices());
    // A name error shown says "Required" in the new language.
    if (!m_firstNameError.isEmpty())
        m_firstNameError = requiredFieldError(QString());
    if (!m_lastNameError.isEmpty())
        m_lastNameError = requiredFieldError(QString());
    ViewModel::retranslate();
}

// Both names are checked before anything is reported, so two empty fields show their errors
// together and with one signal.
bool ParentFormViewModel::validate() {
    const QString first = requiredFieldError(m_firstName);
    const QString last = requiredFieldError(m_lastName);
    if (first != m_firstNameError || last != m_lastNameError) {
        m_firstNameError = first;
        m_lastNameError = last;
        emit errorChanged();
    }
    return first.isEmpty() && last.isEmpty();
}

void ParentFormViewModel::save() {
    if (m_saving.isOn() || !container())
        return;
    if (!validate() || m_familyId.isEmpty())
        return;
    // Busy from the click (before the user is read), so a second click adds
    // no second record; saved, the sheet closes and stays busy on its way out.
    runAction(
        m_saving, [this] { return submit(); },
        [this, adding = !editing()](bool written) {
            if (!written) {
                m_saving.set(false);
                return;
            }
            container()->invalidate(familyParentsProvider(m_familyId));
            if (adding)
                container()->invalidate(familiesProvider); // the page header's parent count
            emit saved();
        },
        AfterSuccess::StayBusy);
}

// Copies everything it needs before the wait, for both cases: `values` feeds the update of an
// existing record, `input` the creation of a new one. Only the creation needs a school, so an edit
// goes through without one.
QCoro::Task<bool> ParentFormViewModel::submit() {
    ProviderContainer *c = container();
    const bool edit = editing();
    const QString parentId = m_parentId;
    const ParentForm values = form();
    const bool appLinked = m_appLinked;
    billing::ParentRecordInput input;
    input.familyId = m_familyId;
    input.fullName = joinFullName(m_firstName, m_lastName);
    input.email = trimmedOrNull(m_email);
    input.phone = trimmedOrNull(m_phone);
    input.relationship = m_relationship;
    input.isEmergencyContact = m_emergency;
    QPointer<ParentFormViewModel> self(this);
    auto userTask = signedInUser(*c);
    const MaybeUser user = co_await userTask;
    if (!self || !canManageFamilies(user))
        co_return false; // closed meanwhile, or no right: nothing is written
    if (edit) {
        SupabaseClient *client = c->read(supabaseClientProvider);
        auto update = client->from(QStringLiteral("parent_records"))
                          .update(parentUpdateValues(values, appLinked))
                          .eq(QStringLiteral("id"), parentId);
        auto call = update.execute();
        co_await call;
        co_return true;
    }
    const std::optional<QString> school = user ? user->schoolId() : std::nullopt;
    // Answering false lets save() clear its busy flag; no message is shown.
    if (!school)
        co_return false;
    input.schoolId = *school;
    const auto repo = c->read(billingRepositoryProvider);
    auto create = repo->createParentRecord(input);
    co_await create;
    co_return true;
}

} // namespace kestrin

#include "moc_family_sheets.cpp"
