/*
 * Finds the provider container for a view model, attaches it once, and carries provider state on
 * to QML through change signals. A scope is stored as a named child of the QML engine;
 * componentComplete looks it up there unless the page set one, then attachContainer lets the
 * subclass bind. Record lists are brought in line row by row, with the ids here and the records in
 * the typed subclass changed inside the same model notifications. A language change runs the
 * stored replays first and then announces the text properties.
 */
#include "view_model.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QSet>

namespace kestrin {

namespace {
const char *const kScopeName = "kestrinProviderScope";
}

// The engine is the parent of the new scope, so it owns it. The old one is deleted first, because
// of() finds a scope by its name and must not meet two. View models that are already attached keep
// the container they took.
ProviderScope *ProviderScope::install(QQmlEngine *engine, ProviderContainer *container) {
    if (ProviderScope *old = of(engine))
        delete old;
    auto *scope = new ProviderScope(container, engine);
    scope->setObjectName(QLatin1String(kScopeName));
    return scope;
}

ProviderScope *ProviderScope::of(QQmlEngine *engine) {
    if (!engine)
        return nullptr;
    return engine->findChild<ProviderScope *>(QLatin1String(kScopeName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------------------

void AsyncState::apply(Status status, bool hasData, const QString &error, bool fromCache) {
    if (status == m_status && hasData == m_hasData && error == m_error && fromCache == m_fromCache)
        return;
    m_status = status;
    m_hasData = hasData;
    m_error = error;
    m_fromCache = fromCache;
    emit changed();
}

// ---------------------------------------------------------------------------

QVariant RecordListModelBase::get(int row, const QString &role) const {
    // A reverse lookup, from name to number. An unknown name gives -1 and so an invalid QVariant;
    // a row outside the list ends the same way, through the invalid index that data() refuses.
    const int r = m_roles.key(role.toUtf8(), -1);
    if (r < 0)
        return {};
    return data(index(row, 0), r);
}

// Role numbers follow the order of the fields, because data() gets the field back as role -
// kFirstRole: the third field has the role kFirstRole + 2.
void RecordListModelBase::setRoles(const QList<QByteArray> &roles) {
    m_roles.clear();
    for (int i = 0; i < roles.size(); ++i)
        m_roles.insert(kFirstRole + i, roles[i]);
}

// After step i, rows 0 to i hold the wanted ids in order, so later steps only look further down.
// Each callback runs between the same begin and end calls as the change to m_ids, which keeps ids
// and records at equal row numbers whenever a view reads them. The ids must be distinct, as
// setRecords makes them.
void RecordListModelBase::sync(const QList<QString> &ids, const std::function<void(int, int)> &store,
                               const std::function<bool(int, int)> &differs,
                               const std::function<void(int, int)> &insertStore,
                               const std::function<void(int)> &erase, const std::function<void(int, int)> &move) {
    const int before = int(m_ids.size());
    // Rows whose id is gone, from the bottom up.
    QHash<QString, bool> wanted;
    for (const QString &id : ids)
        wanted.insert(id, true);
    // Going upwards, a removal does not shift the rows still to be checked.
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        if (wanted.contains(m_ids[row]))
            continue;
        beginRemoveRows({}, row, row);
        m_ids.removeAt(row);
        erase(row);
        endRemoveRows();
    }
    // Then each wanted id in turn: in place, moved up from further down, or
    // new. New ids side by side go in as one insertion (a list's first rows
    // all at once): a view then takes them in once, not row by row.
    QSet<QString> present(m_ids.cbegin(), m_ids.cend());
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids[i];
        if (i < m_ids.size() && m_ids[i] == id) {
            if (differs(i, i)) {
                store(i, i);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        const int from = int(m_ids.indexOf(id, i));
        if (from > i) {
            beginMoveRows({}, from, from, {}, i);
            m_ids.move(from, i);
            move(from, i);
            endMoveRows();
            // The move has already brought the old record to row i, so the comparison is made
            // there.
            if (differs(i, i)) {
                store(i, i);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        int last = i;
        // The run stops at an id that already has a row, since that one must be moved or kept, not
        // inserted. With rows A, D and wanted A, B, C, D, step 1 inserts B and C as rows 1 to 2,
        // and the loop goes on at 3, where D now stands.
        while (last + 1 < ids.size() && !present.contains(ids[last + 1]))
            ++last;
        beginInsertRows({}, i, last);
        for (int k = i; k <= last; ++k) {
            m_ids.insert(k, ids[k]);
            insertStore(k, k);
        }
        endInsertRows();
        i = last;
    }
    if (before != m_ids.size())
        emit countChanged();
}

// ---------------------------------------------------------------------------

ViewModel::ViewModel(QObject *parent) : QObject(parent) {}

// Ends the subscriptions before m_replays goes; by member order alone the replays would be
// destroyed first.
ViewModel::~ViewModel() {
    m_subscriptions.clear();
}

void ViewModel::setScope(ProviderScope *scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    emit scopeChanged();
}

// A scope set by the page wins over the engine's. With neither, the view model stays unattached
// and attached() does not run.
void ViewModel::componentComplete() {
    ProviderScope *scope = m_scope ? m_scope.data() : ProviderScope::of(qmlEngine(this));
    if (scope && scope->container())
        attachContainer(scope->container());
}

QString ViewModel::actionErrorText(const std::exception_ptr &error) {
    return tr("Error: %1").arg(userErrorText(error));
}

void ViewModel::attachTo(ProviderContainer &container) {
    attachContainer(&container);
}

void ViewModel::attachContainer(ProviderContainer *container) {
    if (m_container)
        return; // a view model serves one container for its whole life
    // Set before attached(), since follow() and the other binding helpers read m_container.
    // attachedChanged comes last, when the first values are already bound.
    m_container = container;
    // Texts made here follow a change of language as the screens' own do.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    attached();
    emit attachedChanged();
}

void ViewModel::retranslate() {
    const QMetaObject *meta = metaObject();
    QList<int> told;
    // Starts behind the properties of ViewModel itself, so only those of subclasses are announced.
    // A signal shared by several text properties is sent once.
    for (int i = ViewModel::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.metaType() != QMetaType::fromType<QString>() || !property.hasNotifySignal())
            continue;
        const QMetaMethod signal = property.notifySignal();
        if (signal.parameterCount() != 0 || told.contains(signal.methodIndex()))
            continue;
        told << signal.methodIndex();
        signal.invoke(this, Qt::DirectConnection);
    }
}

bool ViewModel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance() && m_container) {
        // A copy: a replay may follow another provider.
        const std::vector<std::function<void()>> replays = m_replays;
        for (const auto &replay : replays) {
            try {
                replay();
            } catch (...) {
                // A provider that fails to read keeps what the view model shows.
            }
        }
        retranslate();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrin

#include "moc_view_model.cpp"

#include "moc_async_state.cpp"
#include "moc_record_list_model.cpp"
