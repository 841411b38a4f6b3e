/*
 * Loads a class and its children through two separate reads, which bind() starts once there are a
 * container and a well-formed id. The class feeds the header and the not-found flag; the children
 * feed the sorted rows and their count.
 */
#include "class_detail_view_model.h"

#include "class_providers.h"

#include "support/clock.h"
#include "support/kept_result.h"
#include "support/name_order.h"
#include "core/router/route_ids.h"

#include <QCoreApplication>

namespace kestrin {

QList<ClassChildRow> classChildRows(const QList<Child> &children, const QDate &today) {
    QList<ClassChildRow> rows;
    rows.reserve(children.size());
    for (const Child &c : children)
        rows << ClassChildRow{c.id,         c.fullName(), c.initials(), c.photoUrl.value_or(QString()),
                              c.ageDisplay(today), c.hasAllergyAlert()};
    // Sorted after the rows are built, because the order goes by the full name put together there.
    sortByName(rows, [](const ClassChildRow &row) { return row.fullName; });
    return rows;
}

namespace {

// A class opened again with the same list of children (the one its reader
// holds until the children change), on the same day in the same language,
// shows the rows last made without sorting its names again.
const QList<ClassChildRow> &rowsOf(const QList<Child> &children, const QDate &today) {
    static thread_local KeptResult<QList<Child>, std::pair<QDate, QString>, QList<ClassChildRow>> shown;
    // The ages depend on the day and the order on the language, so both belong to the key beside
    // the children.
    return shown.get(children, {today, nameOrderLanguage()}, [&] { return classChildRows(children, today); });
}

} // namespace

void ClassDetailViewModel::setClassId(const QString &id) {
    if (id == m_classId)
        return;
    m_classId = id;
    emit classIdChanged();
    bind();
}

QString ClassDetailViewModel::className() const {
    if (m_class)
        return m_class->name;
    return QCoreApplication::translate("ClassDetailScreen", "Loading…");
}

void ClassDetailViewModel::setNotFound(bool on) {
    if (on == m_notFound)
        return;
    m_notFound = on;
    emit notFoundChanged();
}

void ClassDetailViewModel::bind() {
    if (m_bound || !container())
        return;
    setNotFound(!looksLikeRowId(m_classId));
    if (m_notFound)
        return;
    m_bound = true;
    follow(classDetailProvider(m_classId), [this](const AsyncValue<SchoolClass> &state) {
        setNotFound(readNamesNoRow(state));
        // A state without a value leaves this empty, which puts the header back to its
        // placeholder.
        std::optional<SchoolClass> next;
        if (const SchoolClass *c = state.valueOrNull())
            next = *c;
        if (next == m_class)
            return;
        m_class = std::move(next);
        emit classChanged();
    });
    // m_state follows this read and not the one above, so the state the screen sees is that of the
    // children.
    bindAsync(classChildrenProvider(m_classId), &m_state, [this](const QList<Child> &children) {
        m_children.setRecords(rowsOf(children, container()->read(clockProvider)->today()));
        // The model carries changes to the rows; this signal is for the count alone. One child
        // replaced by another, 12 before and 12 after, sends none.
        if (m_childCount != children.size()) {
            m_childCount = int(children.size());
            emit childrenChanged();
        }
    });
}

} // namespace kestrin

#include "moc_class_detail_view_model.cpp"
