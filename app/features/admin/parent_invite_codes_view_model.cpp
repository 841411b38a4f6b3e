/*
 * Feeds the invite code screen from three sources: the current user gives the school id, the
 * school id selects the children and codes to load, and the class list gives the picker's filter
 * chips. Incoming data is turned into display rows and put into list models, followed by the
 * signal that makes dependent properties read again. Generating a code runs as a coroutine that
 * may outlive the view model, so it works on local copies and checks that the object still exists
 * before touching it.
 */
#include "parent_invite_codes_view_model.h"
#include "core/backend/failure_text.h"

#include "core/backend/backend_errors.h"
#include "data/models/row_reader.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "invite_expiry.h"
#include "staff_repository.h"
#include "support/clock.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// The context must be the same string as in the QT_TRANSLATE_NOOP marks, or the translation is not
// found. With n left at -1 no plural form is chosen and %n is not replaced.
QString codesText(const char *text, int n = -1) { return QCoreApplication::translate("InviteCodesScreen", text, nullptr, n); }

// A missing key, a JSON null and a value that is not a string all give an empty string, so callers
// need no checks of their own.
QString codeField(const Json &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

ExpiryBadge expiryBadge(const QDateTime &expires, const QDateTime &now) {
    const qint64 daysLeft = wholeDaysLeft(now, expires);
    // Compared on the instants themselves, because the truncated day count is 0 both shortly
    // before and shortly after the expiry.
    const bool expired = expires < now;
    // With 30 hours left the count is 1, giving "soon" and the one-day text; with 50 hours it is
    // 2, giving "fine"; with 5 hours it is 0, giving "soon" and "Expires today".
    const bool soon = !expired && daysLeft < 2;
    ExpiryBadge b;
    b.kind = expired ? QStringLiteral("expired") : soon ? QStringLiteral("soon") : QStringLiteral("fine");
    b.text = expired || daysLeft < 1 ? codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "Expires today")) : codesText(QT_TRANSLATE_N_NOOP("InviteCodesScreen", "Expires in %n day(s)"), int(daysLeft));
    return b;
}

ParentCodeRow parentCodeRowOf(const Json &row, const QDateTime &now) {
    ParentCodeRow r;
    r.id = codeField(row, "id");
    r.code = codeField(row, "code");
    const auto child = row.find("children");
    if (child != row.end() && child->is_object())
        r.childName = codeField(*child, "first_name") + QLatin1Char(' ') + codeField(*child, "last_name");
    else
        r.childName = codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "Unknown"));
    const QString expires = codeField(row, "expires_at");
    if (!expires.isEmpty()) {
        const QDateTime at = row::parseDateTime(expires);
        // A date that cannot be read leaves both badge fields empty, just as a code without an
        // expiry does.
        if (at.isValid()) {
            const ExpiryBadge badge = expiryBadge(at.toLocalTime(), now);
            r.badgeText = badge.text;
            r.badgeKind = badge.kind;
        }
    }
    return r;
}

ParentInviteCodesViewModel::ParentInviteCodesViewModel(QObject *parent) : ViewModel(parent) {}

// Reading the time through the provider lets a container with another clock decide what today is;
// the system clock serves only while no container is attached.
QDateTime ParentInviteCodesViewModel::now() const {
    return container() ? container()->read(clockProvider)->now() : QDateTime::currentDateTime();
}

void ParentInviteCodesViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        // A held value wins over loading and error, so a failed reload that still carries the user
        // does not take the school away.
        const MaybeUser *held = state.valueOrNull();
        const bool loading = !held && !state.hasError();
        const QString error = !held && state.hasError() ? state.errorText() : QString();
        const QString school = held && *held && (*held)->schoolId() ? *(*held)->schoolId() : QString();
        // Must be worked out before the members are overwritten below, since it compares the new
        // state with the old one.
        const bool changed = school != m_schoolId || loading != m_userLoading || error != m_userError;
        m_userLoading = loading;
        m_userError = error;
        // Binding again only for a different school keeps the lists untouched when some other part
        // of the user changes. It comes before schoolChanged, so listeners find the new school
        // already bound.
        if (school != m_schoolId) {
            m_schoolId = school;
            bindSchool();
        }
        if (changed)
            emit schoolChanged();
    });
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        QList<ClassFilterChip> chips;
        // Without classes the chip list stays empty, with not even "All" in it, and that is what
        // hides the chip row.
        if (const QList<SchoolClass> *classes = state.valueOrNull(); classes && !classes->isEmpty()) {
            chips << ClassFilterChip{QString(), codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "All"))};
            for (const SchoolClass &c : *classes)
                chips << ClassFilterChip{c.id, c.name};
        }
        m_chips.setRecords(chips);
        emit pickerChanged();
    });
}

void ParentInviteCodesViewModel::bindSchool() {
    if (m_schoolId.isEmpty())
        return;
    bindAsync(schoolChildrenProvider(m_schoolId), &m_childrenState, [this](const QList<Child> &children) {
        m_children = children;
        updatePicker();
        // The selected id has not changed, but its name is looked up in the list just replaced.
        emit selectionChanged();
    });
    bindAsync(childInviteCodesProvider(m_schoolId), &m_codesState, [this](const QList<Json> &rows) {
        // One instant serves all rows, so codes with the same expiry get the same badge. Badges
        // are worked out when rows arrive and do not move on with the clock by themselves.
        const QDateTime at = now();
        QList<ParentCodeRow> out;
        for (const Json &row : rows)
            out << parentCodeRowOf(row, at);
        m_codes.setRecords(out);
        emit codesChanged();
    });
}

QString ParentInviteCodesViewModel::codesTitle() const { return codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "Active Codes (%1)")).arg(m_codes.rowCount()); }

void ParentInviteCodesViewModel::setSelectedChildId(const QString &id) {
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (next == m_selected)
        return;
    m_selected = next;
    emit selectionChanged();
}

// Gives an empty name without a selection, and also when the selected id is not among the loaded
// children.
QString ParentInviteCodesViewModel::selectedChildName() const {
    if (m_selected)
        for (const Child &c : m_children)
            if (c.id == *m_selected)
                return c.fullName();
    return {};
}

void ParentInviteCodesViewModel::setGenerating(bool on) {
    if (on == m_generating)
        return;
    m_generating = on;
    emit generatingChanged();
}

QCoro::Task<void> ParentInviteCodesViewModel::generateNow() {
    ProviderContainer *c = container();
    // A call made while another is running, or during the pause after a success, is dropped
    // without a message.
    if (!c || m_generating || m_schoolId.isEmpty())
        co_return;
    if (!m_selected) {
        emit message(codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "Select a child first")));
        co_return;
    }
    // The view model can be destroyed while the request is awaited; the pointer then turns null.
    QPointer<ParentInviteCodesViewModel> self(this);
    setGenerating(true);
    // Copied because the selection and the school can change during the await; the result must
    // stay tied to the child it was requested for.
    const QString schoolId = m_schoolId;
    const QString childId = *m_selected;
    std::optional<QString> failure;
    QString code;
    try {
        const std::shared_ptr<StaffRepository> repository = c->read(staffRepositoryProvider);
        auto make = repository->createChildInviteCode(schoolId, childId);
        code = co_await make;
        // Done before the check on self, so the list of codes is refreshed even when the screen
        // has been closed meanwhile.
        c->invalidate(childInviteCodesProvider(schoolId));
    } catch (const BackendException &e) {
        // Only kept here and shown further down, once it is known that the view model still
        // exists.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        emit message(snackBarErrorText(*failure));
    } else {
        // Looked up by the requested id, not the current selection, so the code is never shown
        // under another child's name. It stays empty if the child has left the list.
        QString name;
        for (const Child &child : m_children)
            if (child.id == childId)
                name = child.fullName();
        m_lastCode = code;
        m_lastCodeChild = name;
        emit lastCodeChanged();
        // A quick answer can come before the second click of a double click:
        // the button stays disabled for the double-click interval, so that
        // a double click makes one code (a later click makes another).
        QPointer<ParentInviteCodesViewModel> settling(this);
        // The style hints belong to QGuiApplication; under any other application object the pause
        // is 400 ms.
        const int interval = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                 ? QGuiApplication::styleHints()->mouseDoubleClickInterval()
                                 : 400;
        QTimer::singleShot(interval, this, [settling] {
            if (settling)
                settling->setGenerating(false);
        });
        // Leaves with generating still true, as the timer clears it. Only a failure reaches the
        // reset below, so a retry is possible at once.
        co_return;
    }
    setGenerating(false);
}

// Sets the members directly instead of through the two setters, so the rows are rebuilt once, and
// also when nothing was set.
void ParentInviteCodesViewModel::resetPicker() {
    m_query.clear();
    m_classFilter.reset();
    updatePicker();
}

void ParentInviteCodesViewModel::setPickerQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    updatePicker();
}

void ParentInviteCodesViewModel::setPickerClass(const QString &classId) {
    const std::optional<QString> next = classId.isEmpty() ? std::nullopt : std::optional<QString>(classId);
    if (next == m_classFilter)
        return;
    m_classFilter = next;
    updatePicker();
}

QString ParentInviteCodesViewModel::pickerCountText() const { return codesText(QT_TRANSLATE_NOOP("InviteCodesScreen", "%1 children")).arg(m_pickerRows.rowCount()); }

// Rebuilds all rows from the full child list, so a looser filter brings back children that a
// stricter one had left out. Ages are taken as of the day of the rebuild.
void ParentInviteCodesViewModel::updatePicker() {
    const QDate today = now().date();
    QList<PickerChildRow> rows;
    for (const Child &c : filteredChildren(m_children, m_query, m_classFilter))
        rows << PickerChildRow{c.id, c.fullName(), c.initials(), c.photoUrl.value_or(QString()), c.ageDisplay(today)};
    m_pickerRows.setRecords(rows);
    emit pickerChanged();
}

} // namespace kestrin

#include "moc_parent_invite_codes_view_model.cpp"
