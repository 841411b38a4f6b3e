#include "manage_children_view_model.h"
#include "admin_providers.h"

#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "support/name_order.h"
#include "viewmodel/read_again.h"

#include <QCoreApplication>

#include <algorithm>

namespace kestrin {

QList<Child> filteredChildren(const QList<Child> &children, const QString &search,
                              const std::optional<QString> &classId) {
    const QString needle = search.toLower();
    QList<Child> out;
    for (const Child &c : children) {
        if (!needle.isEmpty() && !c.fullName().toLower().contains(needle))
            continue;
        if (classId && c.classId != classId)
            continue;
        out << c;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Child &a, const Child &b) { return nameLess(a.firstName, b.firstName); });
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
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        m_classNames.clear();
        QList<ClassFilterChip> chips;
        if (const QList<SchoolClass> *classes = state.valueOrNull(); classes && !classes->isEmpty()) {
            chips << ClassFilterChip{QString(), QCoreApplication::translate("ManageChildren", "All Classes")};
            for (const SchoolClass &c : *classes) {
                m_classNames.insert(c.id, c.name);
                chips << ClassFilterChip{c.id, c.name};
            }
        }
        m_chips.setRecords(chips);
        update();
    });
    readAgainIfHeld(*container(), schoolClassesProvider);
}

void ManageChildrenViewModel::bindChildren() {
    if (m_schoolId.isEmpty())
        return;
    bindAsync(schoolChildrenProvider(m_schoolId), &m_state, [this](const QList<Child> &children) {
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

void ManageChildrenViewModel::update() {
    const QDate today = container() ? nowFunction(container()->read(clockProvider))().date() : QDate::currentDate();
    QList<ChildAdminRow> rows;
    for (const Child &c : filteredChildren(m_children, m_search, m_classFilter))
        rows << childAdminRowOf(c, m_classNames, today);
    m_rows.setRecords(rows);
    emit listChanged();
}

} // namespace kestrin

#include "moc_manage_children_view_model.cpp"
