#pragma once

// The families branch: the school's families with a search, and the creation
// of a new family for those who may manage families.

#include "family_views.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

struct FamilyCardRow {
    QString id;
    QString initial;
    QString name;
    QString debtorCode; // empty: no chip
    QString countsText;
    bool operator==(const FamilyCardRow &) const = default;
};

QList<FamilyCardRow> familyCardRows(const QList<billing::Family> &families);

class FamiliesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *families READ families CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY shownChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)
    Q_PROPERTY(QColor checkColour READ checkColour CONSTANT)

public:
    using ViewModel::ViewModel;

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *families() { return &m_rows; }
    int shownCount() const { return int(m_rows.rowCount()); }
    QString query() const { return m_query; }
    // The search as typed, lower-cased (not trimmed).
    void setQuery(const QString &text);
    bool canCreate() const { return m_canCreate; }
    QColor checkColour() const { return QColor::fromRgba(0xFF9DC49C); }

    Q_INVOKABLE void refresh();
    // The page is shown (again, after another branch or a family's page):
    // the families held stay on show and are read again behind them.
    Q_INVOKABLE void shown();
    Q_INVOKABLE QString familyLocation(const QString &familyId) const;

signals:
    void shownChanged();
    void canCreateChanged();

protected:
    void attached() override;

private:
    void show();

    QString m_query;
    bool m_canCreate = false;
    QList<billing::Family> m_all;
    AsyncState m_state;
    RecordListModel<FamilyCardRow> m_rows{{{"familyId", &FamilyCardRow::id},
                                           {"initial", &FamilyCardRow::initial},
                                           {"name", &FamilyCardRow::name},
                                           {"debtorCode", &FamilyCardRow::debtorCode},
                                           {"countsText", &FamilyCardRow::countsText}},
                                          &FamilyCardRow::id};
};

// The new-family sheet: a surname and optional notes; creates
// "<surname> Family" in the user's school.
class CreateFamilyViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString surname MEMBER m_surname NOTIFY formChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY formChanged)
    Q_PROPERTY(QString surnameError READ surnameError NOTIFY errorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    using ViewModel::ViewModel;
    QString surnameError() const { return m_surnameError; }
    bool saving() const { return m_saving.isOn(); }
    void setFields(const QString &surname, const QString &notes) {
        m_surname = surname;
        m_notes = notes;
        emit formChanged();
    }

    // Checks the surname; when it holds, creates the family in the user's
    // school (one creation at a time). Ends in created(id), in the message
    // "Error: …", or, for a user without a school, in nothing.
    Q_INVOKABLE void save();

signals:
    void formChanged();
    void errorChanged();
    void savingChanged();
    // The family was made: the list reloads; the screen opens its page.
    void created(const QString &familyId);

protected:
    void retranslate() override;

private:
    // The family made in the user's school; none without a school.
    QCoro::Task<std::optional<QString>> submit();

    QString m_surname;
    QString m_notes;
    QString m_surnameError;
    BusyFlag m_saving{this, &CreateFamilyViewModel::savingChanged};
};

} // namespace kestrin
