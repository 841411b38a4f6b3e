#pragma once

// Lists of records as QML sees them: one role per field of the record, and
// updates by id, so that a delegate whose record stays in the list keeps its
// identity (and its state: an open menu, a running animation, focus).
//
//   struct Destination { QString id; QString label; int badge; };
//   const RecordFields<Destination> kFields{
//       {"destinationId", &Destination::id}, {"label", &Destination::label}, {"badge", &Destination::badge}};
//   RecordListModel<Destination> model(kFields, &Destination::id);
//   model.setRecords(list);   // inserts, removes, moves and changes rows by id
//
// In QML a delegate declares the roles it shows: `required property string label`.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <vector>

namespace kestrin {

template<class Record>
struct RecordField {
    QByteArray role;
    std::function<QVariant(const Record &)> get;

    RecordField(QByteArray name, std::function<QVariant(const Record &)> getter)
        : role(std::move(name)), get(std::move(getter)) {}
    // A field read straight from a data member.
    template<class T>
    RecordField(QByteArray name, T Record::*member)
        : role(std::move(name)), get([member](const Record &r) { return QVariant::fromValue(r.*member); }) {}
};

template<class Record>
using RecordFields = std::vector<RecordField<Record>>;

// The untyped half: row bookkeeping and the Qt model interface.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_ids.size()); }
    QHash<int, QByteArray> roleNames() const override { return m_roles; }
    // The row of the record with `id`, or -1.
    Q_INVOKABLE int indexOfId(const QString &id) const { return int(m_ids.indexOf(id)); }
    // The value of `role` at `row` (for QML code outside delegates).
    Q_INVOKABLE QVariant get(int row, const QString &role) const;

signals:
    void countChanged();

protected:
    static constexpr int kFirstRole = Qt::UserRole + 1;
    void setRoles(const QList<QByteArray> &roles);
    // Brings the rows to `ids` in order with the least rows inserted, removed
    // or moved; `changed(row)` tells whether the kept record at a new row has
    // other values than before; `store` puts the new record in the kept row.
    void sync(const QList<QString> &ids, const std::function<void(int newIndex, int row)> &store,
              const std::function<bool(int newIndex, int row)> &differs,
              const std::function<void(int newIndex, int row)> &insertStore,
              const std::function<void(int row)> &erase, const std::function<void(int from, int to)> &move);
    QList<QString> m_ids;

private:
    QHash<int, QByteArray> m_roles;
};

template<class Record>
class RecordListModel : public RecordListModelBase {
public:
    using IdOf = std::function<QString(const Record &)>;

    RecordListModel(RecordFields<Record> fields, IdOf idOf, QObject *parent = nullptr)
        : RecordListModelBase(parent), m_fields(std::move(fields)), m_idOf(std::move(idOf)) {
        QList<QByteArray> roles;
        for (const auto &f : m_fields)
            roles << f.role;
        setRoles(roles);
    }
    template<class T>
    RecordListModel(RecordFields<Record> fields, T Record::*idMember, QObject *parent = nullptr)
        : RecordListModel(std::move(fields), [idMember](const Record &r) { return QVariant::fromValue(r.*idMember).toString(); },
                          parent) {}

    const QList<Record> &records() const { return m_records; }
    const Record &at(int row) const { return m_records.at(row); }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
            return {};
        const int field = role - kFirstRole;
        if (field < 0 || field >= int(m_fields.size()))
            return {};
        return m_fields[size_t(field)].get(m_records[index.row()]);
    }

    // Shows `records` in their order. Rows are matched by id: a record whose
    // id stays keeps its row object (moved if needed, changed in place), the
    // others are removed or inserted. Ids should be unique; a repeated id
    // keeps only its first record.
    void setRecords(const QList<Record> &records) {
        QList<QString> ids;
        QList<Record> unique;
        QHash<QString, bool> seen;
        for (const Record &r : records) {
            const QString id = m_idOf(r);
            if (seen.contains(id))
                continue;
            seen.insert(id, true);
            ids << id;
            unique << r;
        }
        sync(
            ids, [&](int i, int row) { m_records[row] = std::move(unique[i]); },
            [&](int i, int row) {
                for (const auto &f : m_fields)
                    if (f.get(unique[i]) != f.get(m_records[row]))
                        return true;
                return false;
            },
            [&](int i, int row) { m_records.insert(row, std::move(unique[i])); },
            [&](int row) { m_records.removeAt(row); }, [&](int from, int to) { m_records.move(from, to); });
    }

private:
    RecordFields<Record> m_fields;
    IdOf m_idOf;
    QList<Record> m_records;
};

} // namespace kestrin
