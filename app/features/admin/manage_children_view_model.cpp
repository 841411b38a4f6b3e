#include "manage_children_view_model.h"
#include "admin_providers.h"

#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "support/kept_result.h"
#include "support/name_order.h"
#include "viewmodel/read_again.h"

#include <QCoreApplication>

#include <algorithm>
#include <tuple>

namespace kestrin {

QList<Child> filteredChildren(const QList<Child> &children, const QString &search,
                              const std::optional<QString> &classId) {
    const QString needle = search.toLower();
    QList<Child> out;
    out.reserve(children.size());
    for (const Child &c : children) {
        if (!needle.isEmpty() && !c.fullName().toLower().contains(needle))
            continue;
        if (classId && c.classId != classId)
            continue;
        out << c;
    }
    sortByName(out, [](const Child &c) { return c.firstName; });
    return out;
}

ChildAdminRow childAdminRowOf(const Child &c, const QHash<QString, QString> &classNames, const QDate &today) {
    ChildAdminRow r;
    r.id = c.id;
    r.name = c.fullName();
    r.initials = c.initials();
    r.photoUrl = c.photoUrl.value_or(QString());
    r.detail = c.ageDisplay(today);
    const QString className = c.classId ? classNames.value(*c.classId) : QString();
    if (!className.isEmpty())
        r.detail += QStringLiteral(" · ") + className;
    r.allergy = c.hasAllergyAlert();
    return r;
}

ManageChildrenViewModel::ManageChildrenViewModel(QObject *parent) : ViewModel(parent) {}

void ManageChildrenViewModel::attached() {
    // The classes first: their names are in every row, so the rows are made
    // once the children come rather than once without them and again.
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        const QList<SchoolClass> *classes = state.valueOrNull();
        const QList<SchoolClass> next = classes ? *classes : QList<SchoolClass>();
        // The same classes again (read again, or only the loading state
        // changed): the rows stand as they are.
        if (m_classesSeen && next.constData() == m_classes.constData() && next.size() == m_classes.size())
            return;
        m_classesSeen = true;
        m_classes = next;
        showClasses();
        update();
    });
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const AdminUserView user = adminUserViewOf(state);
        const QString school = user.schoolId;
        const bool changed = school != m_schoolId || user.loading != m_userLoading || user.error != m_userError;
        m_userLoading = user.loading;
        m_userError = user.error;
        if (school != m_schoolId) {
            m_schoolId = school;
            bindChildren();
        }
        if (changed)
            emit schoolChanged();
    });
    readAgainIfHeld(*container(), schoolClassesProvider);
}

void ManageChildrenViewModel::showClasses() {
    m_classNames.clear();
    QList<ClassFilterChip> chips;
    if (!m_classes.isEmpty()) {
        chips << ClassFilterChip{QString(), QCoreApplication::translate("ManageChildren", "All Classes")};
        for (const SchoolClass &c : m_classes) {
            m_classNames.insert(c.id, c.name);
            chips << ClassFilterChip{c.id, c.name};
        }
    }
    m_chips.setRecords(chips);
}

void ManageChildrenViewModel::retranslate() {
    // The rows' and the chips' texts in the new language (the lists
    // themselves, given again, are the same).
    showClasses();
    update();
    ViewModel::retranslate();
}

void ManageChildrenViewModel::bindChildren() {
    if (m_schoolId.isEmpty())
        return;
    bindAsync(schoolChildrenProvider(m_schoolId), &m_state, [this](const QList<Child> &children) {
        // The same list again (only its loading state changed): a school's
        // thousand rows are not made again.
        if (!m_children.isEmpty() && children.constData() == m_children.constData() &&
            children.size() == m_children.size())
            return;
        m_children = children;
        update();
    });
    // Children enrolled elsewhere since the list was last read.
    readAgainIfHeld(*container(), schoolChildrenProvider(m_schoolId));
}

void ManageChildrenViewModel::setSearch(const QString &text) {
    if (text == m_search)
        return;
    m_search = text;
    update();
}

void ManageChildrenViewModel::setClassFilter(const QString &classId) {
    const std::optional<QString> next = classId.isEmpty() ? std::nullopt : std::optional<QString>(classId);
    if (next == m_classFilter)
        return;
    m_classFilter = next;
    update();
}

QString ManageChildrenViewModel::countText() const {
    return QCoreApplication::translate("ManageChildren", "%n child(ren)", nullptr, int(m_rows.rowCount()));
}

namespace {

// What the rows are made with besides the children.
using RowSettings = std::tuple<QString, std::optional<QString>, QHash<QString, QString>, QDate, QString>;

} // namespace

void ManageChildrenViewModel::update() {
    const QDate today = container() ? nowFunction(container()->read(clockProvider))().date() : QDate::currentDate();
    // The list opened again with the same children, classes and filters on
    // the same day shows the rows last made: a school's thousand names are
    // not filtered and sorted again on every opening.
    static thread_local KeptResult<QList<Child>, RowSettings, QList<ChildAdminRow>> shown;
    const RowSettings settings{m_search, m_classFilter, m_classNames, today, nameOrderLanguage()};
    m_rows.setRecords(shown.get(m_children, settings, [&] {
        QList<ChildAdminRow> rows;
        for (const Child &c : filteredChildren(m_children, m_search, m_classFilter))
            rows << childAdminRowOf(c, m_classNames, today);
        return rows;
    }));
    emit listChanged();
}

} // namespace kestrin

#include "moc_manage_children_view_model.cpp"
