/*
 * Follows the signed-in user to find the school, listens to that school's incidents and turns them
 * into the rows the register shows. Each change of list, search, severity, day range or language
 * ends in rebuild(), which derives the register again from the unfiltered rows in m_rows. The
 * filtered register is kept as well, because openIncident() looks incidents up in it. Loading and
 * error states are tracked apart for the user and for the list.
 */
#include "incidents_register_view_model.h"

#include "viewmodel/read_again.h"

#include "admin_providers.h"

#include "features/auth/auth_providers.h"
#include "state/async_value.h"

namespace kestrin {

using namespace incidentsregister;

// Flattens the register into rows of one shape, so fields that do not belong to an item's kind
// keep their defaults. Order follows r.items.
QList<RegisterItemRow> registerItemRows(const Register &r) {
    QList<RegisterItemRow> rows;
    for (const RegisterItem &item : r.items) {
        RegisterItemRow row;
        switch (item.kind) {
        case ItemKind::Header:
            row.key = QStringLiteral("header:") + item.text;
            row.kind = QStringLiteral("header");
            row.text = item.text;
            break;
        case ItemKind::ShowOlder:
            row.key = QStringLiteral("showOlder");
            row.kind = QStringLiteral("showOlder");
            row.text = item.text;
            break;
        case ItemKind::Tile: {
            // A tile's row must be a valid index into r.rows; the default -1 is for headers and
            // the show-older step.
            const IncidentTile t = incidentTile(r.rows[item.row]);
            // The index keeps keys apart if an id occurs twice: id "a7" in filtered row 3 gives
            // "tile:a7:3".
            row.key = QStringLiteral("tile:%1:%2").arg(t.id).arg(item.row);
            row.kind = QStringLiteral("tile");
            row.incidentId = t.id;
            row.severityLabel = t.severityLabel;
            row.colour = t.colour;
            row.firstAid = t.firstAid;
            row.bodyLocation = t.bodyLocation;
            row.time = t.time;
            row.childName = t.childName;
            row.involvedText = t.involvedText;
            row.className = t.className;
            row.description = t.description;
            row.reporter = t.reporter;
            break;
        }
        }
        rows << row;
    }
    return rows;
}

IncidentsRegisterViewModel::IncidentsRegisterViewModel(QObject *parent) : ViewModel(parent) {
    QList<RegisterChipRow> chips;
    for (const SeverityChip &c : severityChips(std::nullopt))
        chips << RegisterChipRow{c.value, c.label, c.colour, c.selected};
    m_chips.setRecords(chips);
}

void IncidentsRegisterViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const AdminUserView user = adminUserViewOf(state);
        if (user.loading != m_userLoading || user.error != m_userError) {
            m_userLoading = user.loading;
            m_userError = user.error;
            emit listChanged();
        }
        // While the user is loading or in error the present school and its list are left alone.
        if (!user.loading && user.error.isEmpty())
            rekey(user.schoolId);
    });
}

void IncidentsRegisterViewModel::rekey(const QString &schoolId) {
    // The active subscription is part of the test, so the first call gets through even when the
    // school equals the initial empty one.
    if (m_listSub.isActive() && schoolId == m_schoolId)
        return;
    m_schoolId = schoolId;
    // The former school's rows go before anything is shown for the new one; search, chip and the
    // older days stay as chosen.
    m_rows.clear();
    m_fromCache = false;
    m_listSub.close();
    if (schoolId.isEmpty()) {
        m_loading = false;
        rebuild();
        return;
    }
    m_loading = true;
    m_listSub = container()->listen(
        adminIncidentsListProvider(schoolId),
        [this](const AsyncValue<QList<Json>> *, const AsyncValue<QList<Json>> &next) {
            // Without a value in the new state, the rows last received stay on show.
            if (const QList<Json> *rows = next.valueOrNull())
                m_rows = *rows;
            // Loading and error count just while there is no value to show: a second read that
            // fails over a list already held leaves m_error empty.
            m_loading = next.isLoading() && !next.hasValue();
            m_fromCache = next.isFromCache();
            m_error = next.hasError() && !next.hasValue() ? next.errorText() : QString();
            rebuild();
        },
        true);
    // Opened again: the list kept is shown at once and read again (reports
    // filed or synced elsewhere since).
    readAgainIfHeld(*container(), adminIncidentsListProvider(schoolId));
}

void IncidentsRegisterViewModel::rebuild() {
    m_register = buildRegister(m_rows, m_filter, m_search, m_showOlder, now());
    m_items.setRecords(registerItemRows(m_register));
    emit listChanged();
}

void IncidentsRegisterViewModel::setSearch(const QString &text) {
    const QString lowered = text.toLower();
    // Compared after lowering, so "Ann" typed over "ann" rebuilds nothing.
    if (lowered == m_search)
        return;
    m_search = lowered;
    rebuild();
}

void IncidentsRegisterViewModel::chooseSeverity(const QString &value) {
    const std::optional<QString> next = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (next == m_filter)
        return;
    m_filter = next;
    // The selected flag is part of a chip's record, so a new choice needs new chips.
    QList<RegisterChipRow> chips;
    for (const SeverityChip &c : severityChips(m_filter))
        chips << RegisterChipRow{c.value, c.label, c.colour, c.selected};
    m_chips.setRecords(chips);
    rebuild();
}

void IncidentsRegisterViewModel::retranslate() {
    QList<RegisterChipRow> chips;
    for (const SeverityChip &c : severityChips(m_filter))
        chips << RegisterChipRow{c.value, c.label, c.colour, c.selected};
    m_chips.setRecords(chips);
    rebuild();
    ViewModel::retranslate();
}

void IncidentsRegisterViewModel::showOlder() {
    if (m_showOlder)
        return;
    m_showOlder = true;
    rebuild();
}

void IncidentsRegisterViewModel::openIncident(const QString &incidentId) {
    // Looks among the filtered rows and takes the first match; an unknown id changes nothing and
    // emits nothing.
    for (const Json &row : m_register.rows) {
        if (textOf(row, "id") != incidentId)
            continue;
        m_detail = incidentDetail(row);
        QList<RegisterInvolvedRow> involved;
        for (qsizetype i = 0; i < m_detail.involved.size(); ++i) {
            const InvolvedEntry &e = m_detail.involved[i];
            involved << RegisterInvolvedRow{QString::number(i), e.name, e.role, e.notes};
        }
        m_involved.setRecords(involved);
        // The detail is announced before the request to show it, so the sheet opens on the new
        // values.
        emit detailChanged();
        emit detailRequested();
        return;
    }
}

void IncidentsRegisterViewModel::refresh() {
    if (container() && !m_schoolId.isEmpty())
        container()->invalidate(adminIncidentsListProvider(m_schoolId));
}

} // namespace kestrin

#include "moc_incidents_register_view_model.cpp"
