/*
 * Declares the state behind the register page: flat row types for three list models, the
 * properties the page binds to, and the fields they read from. The current user leads to a school,
 * the school to a list of incidents, and that list, narrowed by the filters, to the records in the
 * models. Two signals split the properties: listChanged for the list and its filters,
 * detailChanged for the sheet. The models are members whose contents are replaced, so their
 * pointers stay the same.
 */
#pragma once

// The administration's incidents register: the school's incidents by day
// (today first, earlier days on request), narrowed by a severity chip and
// the child's name, and the detail of one incident for its sheet.

#include "incidents_register_decisions.h"

#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

#include <optional>

namespace kestrin {

// One shape for headers, tiles and the show-older step, as a list model has a single set of roles.
// kind tells which fields are filled: a header has its key and text, and its incidentId stays
// empty.
struct RegisterItemRow {
    // Identifies the row in the model. A tile's key holds its place in the filtered list, so
    // incident "a7" moving from row 3 to row 4 changes from "tile:a7:3" to "tile:a7:4".
    QString key;
    QString kind; // "header", "tile", "showOlder"
    QString text;
    QString incidentId;
    QString severityLabel;
    QColor colour;
    bool firstAid = false;
    QString bodyLocation;
    QString time;
    QString childName;
    QString involvedText;
    QString className;
    QString description;
    QString reporter;
    bool operator==(const RegisterItemRow &) const = default;
};

// A copy of SeverityChip's fields; value doubles as the model's key and as the argument of
// chooseSeverity(), with "" for no filter.
struct RegisterChipRow {
    QString value;
    QString label;
    QColor colour;
    bool selected = false;
    bool operator==(const RegisterChipRow &) const = default;
};

struct RegisterInvolvedRow {
    // The entry's position as text ("0", "1"), since two involved children may have the same name.
    QString key;
    QString name;
    QString role;
    QString notes;
    bool operator==(const RegisterInvolvedRow &) const = default;
};

// The rows of the register's list.
QList<RegisterItemRow> registerItemRows(const incidentsregister::Register &r);

class IncidentsRegisterViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool userLoading READ userLoading NOTIFY listChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    // The rows shown are the local copy (the backend has not answered yet).
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY listChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY listChanged)
    Q_PROPERTY(QAbstractItemModel *chips READ chips CONSTANT)
    Q_PROPERTY(QAbstractItemModel *items READ items CONSTANT)
    Q_PROPERTY(QString detailSeverityLabel READ detailSeverityLabel NOTIFY detailChanged)
    Q_PROPERTY(QColor detailColour READ detailColour NOTIFY detailChanged)
    Q_PROPERTY(bool detailFirstAid READ detailFirstAid NOTIFY detailChanged)
    Q_PROPERTY(QString detailChildName READ detailChildName NOTIFY detailChanged)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY detailChanged)
    Q_PROPERTY(QString detailReporter READ detailReporter NOTIFY detailChanged)
    Q_PROPERTY(QString detailWitnessedBy READ detailWitnessedBy NOTIFY detailChanged)
    Q_PROPERTY(QString detailBodyLocation READ detailBodyLocation NOTIFY detailChanged)
    Q_PROPERTY(QString detailDescription READ detailDescription NOTIFY detailChanged)
    Q_PROPERTY(QString detailActionTaken READ detailActionTaken NOTIFY detailChanged)
    Q_PROPERTY(QAbstractItemModel *detailInvolved READ detailInvolved CONSTANT)
    Q_PROPERTY(bool detailHasInvolved READ detailHasInvolved NOTIFY detailChanged)

public:
    explicit IncidentsRegisterViewModel(QObject *parent = nullptr);

    bool userLoading() const { return m_userLoading; }
    QString userError() const { return m_userError; }
    bool loading() const { return m_loading; }
    bool fromCache() const { return m_fromCache; }
    QString error() const { return m_error; }
    // Also false before the user is known, so read it together with userLoading and userError.
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    // Taken from the last rebuild(), so empty and filtered agree with the rows in m_items.
    bool empty() const { return m_register.empty; }
    bool filtered() const { return m_register.filtered; }
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    // The model belongs to this object; callers must not delete it or keep it longer than the view
    // model.
    QAbstractItemModel *chips() { return &m_chips; }
    QAbstractItemModel *items() { return &m_items; }
    QString detailSeverityLabel() const { return m_detail.severityLabel; }
    QColor detailColour() const { return m_detail.colour; }
    bool detailFirstAid() const { return m_detail.firstAid; }
    QString detailChildName() const { return m_detail.childName; }
    QString detailTime() const { return m_detail.time; }
    QString detailReporter() const { return m_detail.reporter; }
    QString detailWitnessedBy() const { return m_detail.witnessedBy; }
    QString detailBodyLocation() const { return m_detail.bodyLocation; }
    QString detailDescription() const { return m_detail.description; }
    QString detailActionTaken() const { return m_detail.actionTaken; }
    QAbstractItemModel *detailInvolved() { return &m_involved; }
    bool detailHasInvolved() const { return !m_detail.involved.isEmpty(); }

    // The clock the day groups are taken from (tests).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    Q_INVOKABLE void chooseSeverity(const QString &value);
    // Works one way: once the older days are shown, they stay shown for the life of this view
    // model.
    Q_INVOKABLE void showOlder();
    // Fills the detail of an incident of the list (detailRequested).
    Q_INVOKABLE void openIncident(const QString &incidentId);
    // Reads the school's incidents again (pull to refresh, back from the report form).
    Q_INVOKABLE void refresh();

signals:
    // Covers the user's state, the list's state, the search and the empty and filtered flags
    // together, so a change to one makes bindings read the others again.
    void listChanged();
    void detailChanged();
    // Follows detailChanged, and comes again when the same incident is opened twice.
    void detailRequested();

protected:
    void attached() override;
    // The chips and rows are made anew in the new language.
    void retranslate() override;

private:
    // Asked at each rebuild(), not on a timer: a page left open past midnight keeps yesterday's
    // grouping until something rebuilds it.
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }
    // Switches the list to another school, or empties it for "". A repeated call for the school
    // already listened to does nothing.
    void rekey(const QString &schoolId);
    // Must run after a change to the rows, filter, search or older days; it also emits
    // listChanged.
    void rebuild();

    std::function<QDateTime()> m_now;
    QString m_schoolId;
    // Whether this is active tells rekey() if a list is already bound; it is closed before a new
    // school's list is listened to.
    Subscription m_listSub;
    // The incidents as last received, unfiltered. Narrowing works on these, so removing a filter
    // needs no new read.
    QList<incidentsregister::Json> m_rows;
    // Starts true, like m_loading, so the page opens as loading rather than as an empty register.
    bool m_userLoading = true;
    QString m_userError;
    bool m_loading = true;
    bool m_fromCache = false;
    QString m_error;
    // Held in lower case, as the filtering expects, so the search property gives back lowered
    // text.
    QString m_search;
    // Empty for no filter; chooseSeverity() turns "" into that, so an empty text is never stored
    // here.
    std::optional<QString> m_filter;
    bool m_showOlder = false;
    // Its items point into its rows by index, so the two must be replaced together.
    incidentsregister::Register m_register;
    // Values worked out when an incident was opened; a later change to the list does not alter an
    // open sheet.
    incidentsregister::IncidentDetail m_detail;

    RecordListModel<RegisterChipRow> m_chips{{{"value", &RegisterChipRow::value},
                                              {"label", &RegisterChipRow::label},
                                              {"colour", &RegisterChipRow::colour},
                                              {"selected", &RegisterChipRow::selected}},
                                             &RegisterChipRow::value};
    // The role names are what the page's delegates bind to, and the last argument names the field
    // that serves as the key.
    RecordListModel<RegisterItemRow> m_items{{{"key", &RegisterItemRow::key},
                                              {"kind", &RegisterItemRow::kind},
                                              {"text", &RegisterItemRow::text},
                                              {"incidentId", &RegisterItemRow::incidentId},
                                              {"severityLabel", &RegisterItemRow::severityLabel},
                                              {"colour", &RegisterItemRow::colour},
                                              {"firstAid", &RegisterItemRow::firstAid},
                                              {"bodyLocation", &RegisterItemRow::bodyLocation},
                                              {"time", &RegisterItemRow::time},
                                              {"childName", &RegisterItemRow::childName},
                                              {"involvedText", &RegisterItemRow::involvedText},
                                              {"className", &RegisterItemRow::className},
                                              {"description", &RegisterItemRow::description},
                                              {"reporter", &RegisterItemRow::reporter}},
                                             &RegisterItemRow::key};
    RecordListModel<RegisterInvolvedRow> m_involved{{{"key", &RegisterInvolvedRow::key},
                                              {"name", &RegisterInvolvedRow::name},
                                              {"role", &RegisterInvolvedRow::role},
                                              {"notes", &RegisterInvolvedRow::notes}},
                                             &RegisterInvolvedRow::key};
};

} // namespace kestrin
