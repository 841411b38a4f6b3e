/*
 * Loads the open requests of one child, marks them fulfilled and inserts new ones, each as a
 * coroutine on the Supabase client. The request list, the set of ids being fulfilled and the
 * selection are the real state; the two refresh methods rebuild the visible rows from them and
 * must run after a change. The invokables check their guards and pass the coroutine to run(). The
 * sheet can be destroyed while an answer is awaited, so each coroutine tests a QPointer before it
 * touches a member again.
 */
#include "supply_request_view_model.h"
#include "data/repositories/repository_support.h"

#include "support/clock_tick.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/supabase_client.h"
#include "support/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace kestrin {

using namespace supply;

namespace {
const QString kTable = QStringLiteral("supply_requests");
} // namespace

SupplyRequestViewModel::SupplyRequestViewModel(QObject *parent)
    : ViewModel(parent),
      m_pending({{"requestId", &PendingRow::id},
                 {"icon", &PendingRow::icon},
                 {"name", &PendingRow::name},
                 {"notes", &PendingRow::notes},
                 {"subline", &PendingRow::subline},
                 {"fulfilling", &PendingRow::fulfilling}},
                &PendingRow::id),
      m_items({{"value", &ItemChip::value},
               {"chipIcon", &ItemChip::icon},
               {"chipLabel", &ItemChip::label},
               {"chosen", &ItemChip::selected}},
              &ItemChip::value) {
    // A filter on the application object is how this object, which is no widget, hears of a
    // language change.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // The chips need no container, so they are there from the start; the requests wait for
    // startLoad().
    refreshItems();
}

bool SupplyRequestViewModel::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application sees the events of other objects too, hence the test of
    // `watched`.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        refreshItems();
        refreshPending();
        // sendText is translated and has selectionChanged as its notifier, so it is read again
        // although the selection is the same.
        emit selectionChanged();
    }
    return ViewModel::eventFilter(watched, event);
}

void SupplyRequestViewModel::attached() {
    // The ages of the open requests ("5m ago") move on with the clock.
    onChange(minuteTickProvider, [this](const QDateTime &) {
        if (!m_requests.isEmpty())
            refreshPending();
    });
    // The child id may have been set before the container was there; then setChildId() could not
    // start the load and this call does.
    startLoad();
}

void SupplyRequestViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    emit idsChanged();
    startLoad();
}

void SupplyRequestViewModel::setSchoolId(const QString &id) {
    if (id == m_schoolId)
        return;
    // No load follows: the open requests are looked up by child alone, and the school id is first
    // used when new rows are built.
    m_schoolId = id;
    emit idsChanged();
}

void SupplyRequestViewModel::setCustomItem(const QString &t) {
    if (t == m_customItem)
        return;
    m_customItem = t;
    emit fieldsChanged();
}

void SupplyRequestViewModel::setNotes(const QString &t) {
    if (t == m_notes)
        return;
    m_notes = t;
    emit fieldsChanged();
}

// Once, when the sheet knows its child and its container.
void SupplyRequestViewModel::startLoad() {
    // A call that comes too early leaves m_started unset, so a later one can still load. Once set
    // it is not cleared: one load per object.
    if (m_started || !container() || m_childId.isEmpty())
        return;
    m_started = true;
    // Both callbacks are empty because loadPending() handles failures and publishes its result
    // itself.
    run(loadPending(), [] {}, [](std::exception_ptr) {});
}

void SupplyRequestViewModel::refreshItems() {
    QList<ItemChip> chips;
    // Chips follow the fixed order of supplyItems(), not the order in which they were chosen.
    for (SupplyItem item : supplyItems())
        chips << ItemChip{supplyItemValue(item), itemIcon(item), itemLabel(item), m_selected.contains(item)};
    m_items.setRecords(chips);
}

void SupplyRequestViewModel::refreshPending() {
    // A language change can bring us here before there is a container; the system clock then
    // stands in.
    const QDateTime now = container() ? container()->read(clockProvider)->now() : QDateTime::currentDateTime();
    QList<PendingRow> rows;
    for (const SupplyRequest &r : m_requests)
        rows << PendingRow{r.id,
                           itemIcon(r.item),
                           displayName(r),
                           r.notes.value_or(QString()),
                           requestSubline(r.createdAt, now),
                           m_fulfilling.contains(r.id)};
    m_pending.setRecords(rows);
    emit pendingChanged();
}

void SupplyRequestViewModel::toggleItem(const QString &value) {
    const SupplyItem item = supplyItemFromString(value);
    // The parser returns an item for any text, so an unknown value is noticed by converting back:
    // the stored value then differs from the input, and the click is ignored.
    if (supplyItemValue(item) != value)
        return;
    if (m_selected.contains(item))
        m_selected.removeAll(item);
    else
        m_selected << item;
    refreshItems();
    emit selectionChanged();
    // canSend also depends on the selection but is notified by this signal; without it the send
    // button would keep its old state.
    emit submittingChanged();
}

// Needs a container, which startLoad() has checked.
QCoro::Task<void> SupplyRequestViewModel::loadPending() {
    QPointer<SupplyRequestViewModel> self(this);
    SupabaseClient *client = container()->read(supabaseClientProvider);
    QList<SupplyRequest> rows;
    bool loaded = false;
    try {
        auto query = client->from(kTable);
        query.select().eq(QStringLiteral("child_id"), m_childId).eq(QStringLiteral("is_fulfilled"), false)
            .order(QStringLiteral("created_at"));
        auto call = query.execute();
        const Json answer = co_await call;
        // An answer that is no array leaves `loaded` false and counts as a failed load.
        if (answer.is_array()) {
            for (const Json &row : answer)
                rows << SupplyRequest::fromMap(row);
            loaded = true;
        }
    } catch (const std::exception &) {
        // A failed load shows no outstanding requests.
    }
    if (!self)
        co_return;
    // Set before refreshPending(), whose pendingChanged also announces `loading`.
    m_loading = false;
    // Rows read before an exception are dropped: if the third row fails to parse, the list is
    // empty rather than two rows long.
    m_requests = loaded ? rows : QList<SupplyRequest>{};
    refreshPending();
}

void SupplyRequestViewModel::markFulfilled(const QString &requestId) {
    // A second click on a request whose update is still under way does nothing.
    if (m_fulfilling.contains(requestId) || !container())
        return;
    run(markFulfilledNow(requestId), [] {}, [](std::exception_ptr) {});
}

// The id is taken by value, since a reference could dangle once the coroutine is suspended.
QCoro::Task<void> SupplyRequestViewModel::markFulfilledNow(QString requestId) {
    QPointer<SupplyRequestViewModel> self(this);
    // Looked up before the wait, because the success message needs the name after the row has left
    // the list. It stays empty for an id that is not listed.
    QString name;
    for (const SupplyRequest &r : m_requests)
        if (r.id == requestId)
            name = displayName(r);
    m_fulfilling.insert(requestId);
    refreshPending();
    SupabaseClient *client = container()->read(supabaseClientProvider);
    QString error;
    try {
        Json values = Json::object();
        values["is_fulfilled"] = true;
        auto query = client->from(kTable);
        // The select asks for the ids of the changed rows; an update whose filter matches no row
        // is not an error in itself for the backend.
        query.update(values).eq(QStringLiteral("id"), requestId).select(QStringLiteral("id"));
        auto call = repo::writeAtLeastOne(query);
        co_await call;
    } catch (const BackendException &) {
        error = userErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Released on success and on a reported error alike, so that a failed request can be tried
    // again.
    m_fulfilling.remove(requestId);
    if (error.isEmpty()) {
        // The row is taken out locally, without loading the list again.
        m_requests.removeIf([&](const SupplyRequest &r) { return r.id == requestId; });
        refreshPending();
        emit message(fulfilledMessage(name));
    } else {
        refreshPending();
        emit message(QCoreApplication::translate("SupplyRequestSheet", "Error: %1").arg(error));
    }
}

void SupplyRequestViewModel::submit() {
    if (!canSend() || !container())
        return;
    run(submitNow(), [] {}, [](std::exception_ptr) {});
}

QCoro::Task<void> SupplyRequestViewModel::submitNow() {
    // Checked here as well as in submit(), as this method can be called directly. The flag is set
    // before the first wait, so a second call returns at once.
    if (m_selected.isEmpty() || m_submitting)
        co_return;
    QPointer<SupplyRequestViewModel> self(this);
    m_submitting = true;
    emit submittingChanged();
    SupabaseClient *client = container()->read(supabaseClientProvider);
    // Stays empty without a signed-in session; the rows are then built without a requester.
    std::optional<QString> requestedBy;
    if (const std::optional<Session> session = client->auth().currentSession())
        requestedBy = session->user.id();
    Json rows = Json::array();
    // One row per chosen item, in the order of choosing, each built with the same notes. Nappies
    // and Food chosen give two rows in one insert and a count of 2 for the message.
    for (SupplyItem item : m_selected)
        rows.push_back(SupplyRequest::insertMap(m_schoolId, m_childId, requestedBy, item, m_customItem, m_notes));
    const int count = int(rows.size());
    QString error;
    try {
        auto query = client->from(kTable);
        query.insert(rows);
        auto call = query.execute();
        co_await call;
    } catch (const std::exception &) {
        error = userErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (error.isEmpty()) {
        // Sent, the sheet closes: it stays busy on its way out, so that a
        // second click sends nothing more.
        emit sent(sentMessage(count));
        co_return;
    }
    // Only a failure frees the button. Selection and texts are kept, so the user can send again.
    m_submitting = false;
    emit submittingChanged();
    emit message(QCoreApplication::translate("SupplyRequestSheet", "Error: %1").arg(error));
}

} // namespace kestrin

#include "moc_supply_request_view_model.cpp"
