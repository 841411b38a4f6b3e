/*
 * Keeps a paged list of invoice lines that can be filtered by status and searched, and turns it
 * into display rows. Choosing a filter binds to that status's provider, whose state lands in
 * m_first; without a query the first page is shown from there, and with one the repository is
 * asked directly. Both paths store their lines in m_lines, and applyLines rebuilds the rows from
 * it. Answers come back asynchronously, so replacing the lines bumps m_generation, and an answer
 * that captured an older number is dropped. loadMore extends m_lines instead and therefore leaves
 * the number alone.
 */
#include "invoices_view_model.h"

#include "billing_decisions.h"
#include "features/auth/signed_in_user.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrl>

namespace kestrin {

using namespace billing;

namespace {

// An empty filter stands for every status. The text has to equal one of the keys in
// invoiceFilterPills, or no pill is selected.
QString pillKey(InvoiceFilter filter) { return filter ? storedText(*filter) : QStringLiteral("all"); }

// A page read holds its repository for as long as it runs: the read may
// outlast the screen and the container that made the repository (it falls
// back to the cache after the backend fails, which can be after sign-out).
QCoro::Task<InvoicePage> readInvoicePage(std::shared_ptr<BillingRepository> repo, QString schoolId,
                                         InvoiceQuery query, int offset) {
    // The parameters are taken by value so that the coroutine's frame owns them; references could
    // dangle once the caller's statement has ended and the read is still suspended.
    co_return co_await repo->getFeeAssignmentPage(schoolId, query, offset);
}

} // namespace

QList<InvoiceFilterPill> invoiceFilterPills(InvoiceFilter selected) {
    QList<InvoiceFilterPill> pills{
        {QStringLiteral("all"), QCoreApplication::translate("Billing", "All"), colours::kGreen},
        {QStringLiteral("pending"), localizedStatus(FeeAssignmentStatus::Pending), colours::kBlue},
        {QStringLiteral("overdue"), localizedStatus(FeeAssignmentStatus::Overdue), colours::kRed},
        {QStringLiteral("partial"), localizedStatus(FeeAssignmentStatus::Partial), colours::kYellow},
        {QStringLiteral("paid"), localizedStatus(FeeAssignmentStatus::Paid), colours::kGreen},
    };
    const QString key = pillKey(selected);
    for (auto &p : pills)
        p.selected = p.key == key;
    return pills;
}

InvoiceRow invoiceRow(const FeeAssignmentWithDetails &line) {
    InvoiceRow r;
    r.id = line.id;
    r.childName = line.childFullName();
    r.amountText = formatCurrency(line.finalAmount);
    // A status without a colour of its own leaves amountAccented false and amountColour invalid,
    // so the flag has to be looked at before the colour.
    const auto colour = tileAmountColour(line.status);
    r.amountAccented = colour.has_value();
    r.amountColour = colour.value_or(QColor());
    r.feeName = line.feeName;
    r.statusLabel = localizedStatus(line.status);
    r.statusAccent = statusAccent(line.status);
    r.statusBackground = bgColor(line.status);
    r.iconName = tileIconName(line.status);
    r.dueLine = invoiceDueLine(line);
    return r;
}

InvoicesViewModel::InvoicesViewModel(QObject *parent) : ViewModel(parent) {
    m_pills.setRecords(invoiceFilterPills(m_filter));
    // A search asks the backend once typing pauses.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &InvoicesViewModel::search);
}

void InvoicesViewModel::attached() {
    // The signed-in user's school, read by every search and further page.
    keepAlive(currentUserProvider);
    bindFilter();
}

void InvoicesViewModel::retranslate() {
    // The pills' labels and the rows' status and due texts are made here.
    m_pills.setRecords(invoiceFilterPills(m_filter));
    applyLines();
    ViewModel::retranslate();
}

QString InvoicesViewModel::filterKey() const { return pillKey(m_filter); }

// Empty when there is no container, when the user has no value yet, or when firstSchoolOf finds no
// school; callers cannot tell these cases apart.
std::optional<QString> InvoicesViewModel::school() const {
    if (!container())
        return std::nullopt;
    const AsyncValue<MaybeUser> state = container()->read(currentUserProvider);
    const MaybeUser *user = state.valueOrNull();
    return user ? firstSchoolOf(*user) : std::nullopt;
}

void InvoicesViewModel::bindFilter() {
    if (!container())
        return;
    const auto &provider = feeAssignmentsProvider(m_filter);
    // `changed` is false only for the state read while binding. That call then starts no search of
    // its own, and the one at the end of bindFilter runs once.
    auto onState = [this](const AsyncValue<QList<FeeAssignmentWithDetails>> &state, bool changed) {
        m_first = state;
        if (m_query.isEmpty())
            showFirstPage();
        else if (changed && state.hasValue() && !state.isLoading())
            search(); // the list changed (a refresh, a payment): the search runs again
    };
    // Replaces the subscription to the status selected before; the read that follows takes the
    // state as it stands now.
    m_watch = container()->listen(provider, [onState](const auto *, const auto &next) { onState(next, true); });
    onState(container()->read(provider), false);
    // With a query the call above only stored the first page, so the search for the new filter is
    // started here.
    if (!m_query.isEmpty())
        search();
}

void InvoicesViewModel::showFirstPage() {
    // Drops the answer of any search or further page still being read, which would otherwise
    // overwrite or extend the first page.
    ++m_generation;
    const auto *lines = m_first.valueOrNull();
    m_lines = lines ? *lines : QList<FeeAssignmentWithDetails>{};
    // A full page may have lines after it, while a shorter one is the last. A page from the cache
    // offers no further one.
    setPaging(lines && lines->size() >= kInvoicePageSize && !m_first.isFromCache(), false, {});
    applyLines();
    m_state.set(m_first);
}

void InvoicesViewModel::setPaging(bool more, bool loading, const QString &error) {
    if (more == m_more && loading == m_loadingMore && error == m_moreError)
        return;
    m_more = more;
    m_loadingMore = loading;
    m_moreError = error;
    emit pagingChanged();
}

void InvoicesViewModel::applyLines() {
    // Taken before setRecords, because count() reads m_rows itself.
    const int before = count();
    QList<InvoiceRow> rows;
    rows.reserve(m_lines.size());
    // The query is applied here to the backend's lines too, so there can be fewer rows than
    // entries in m_lines.
    for (const auto &line : searchInvoices(m_lines, m_query))
        rows.append(invoiceRow(line));
    m_rows.setRecords(rows);
    if (count() != before)
        emit countChanged();
}

void InvoicesViewModel::setQuery(const QString &typed) {
    // The comparison uses the result of searchQuery, so typing that reduces to the current query
    // starts nothing.
    const QString next = searchQuery(typed);
    if (next == m_query)
        return;
    m_query = next;
    emit queryChanged();
    if (m_query.isEmpty()) {
        m_searchDelay.stop();
        showFirstPage();
        return;
    }
    // What the first page holds shows at once; the backend's answer follows.
    ++m_generation;
    const auto *lines = m_first.valueOrNull();
    m_lines = lines ? searchInvoices(*lines, m_query) : QList<FeeAssignmentWithDetails>{};
    // These matches are no page of the backend's, so their number would be a wrong offset for
    // loadMore; paging stays off until the search answers.
    setPaging(false, false, {});
    applyLines();
    // Lines taken from a first page the cache answered are still the cache's.
    m_state.apply(m_lines.isEmpty() ? AsyncState::Status::Loading : AsyncState::Status::Refreshing, !m_lines.isEmpty(),
                  {}, !m_lines.isEmpty() && m_first.isFromCache());
    // Starting a running timer restarts it: with changes at 0 and 100 ms the search runs at about
    // 350 ms, once, for the latest query.
    m_searchDelay.start();
}

void InvoicesViewModel::search() {
    // A filter change or a changed first page can lead here while the timer is still running;
    // stopping it prevents a second, identical search.
    m_searchDelay.stop();
    if (m_query.isEmpty() || !container())
        return;
    const int generation = ++m_generation;
    const std::optional<QString> schoolId = school();
    if (!schoolId) {
        m_lines.clear();
        applyLines();
        m_state.apply(AsyncState::Status::Data, true);
        return;
    }
    const auto repo = container()->read(billingRepositoryProvider);
    run(readInvoicePage(repo, *schoolId, InvoiceQuery{m_filter, m_query}, 0),
        [this, generation](InvoicePage page) {
            if (generation != m_generation)
                return;
            m_lines = std::move(page.lines);
            setPaging(page.more && !page.fromCache, false, {});
            applyLines();
            m_state.apply(AsyncState::Status::Data, true, {}, page.fromCache);
        },
        [this, generation](std::exception_ptr error) {
            if (generation != m_generation)
                return;
            // The provisional matches from the first page go as well, so the error state stands
            // without lines.
            m_lines.clear();
            setPaging(false, false, {});
            applyLines();
            m_state.apply(AsyncState::Status::Error, false, userErrorText(error));
        });
}

void InvoicesViewModel::loadMore() {
    if (!m_more || m_loadingMore || !container())
        return;
    const std::optional<QString> schoolId = school();
    if (!schoolId)
        return;
    // Read but not bumped, since the lines shown stay. If they are replaced meanwhile, the numbers
    // differ and this page is dropped.
    const int generation = m_generation;
    // Set before the read starts, so that reaching the end of the list again returns at the guard
    // above.
    setPaging(true, true, {});
    const auto repo = container()->read(billingRepositoryProvider);
    // The offset counts the lines held, not the rows shown: with 40 lines in m_lines the next page
    // starts at 40.
    run(readInvoicePage(repo, *schoolId, InvoiceQuery{m_filter, m_query}, int(m_lines.size())),
        [this, generation](InvoicePage page) {
            if (generation != m_generation)
                return;
            // Lines added on the backend between two reads shift the offsets, so a page can repeat
            // lines already held; those are skipped by id.
            QSet<QString> shown;
            for (const auto &line : m_lines)
                shown.insert(line.id);
            for (auto &line : page.lines)
                if (!shown.contains(line.id))
                    m_lines.append(std::move(line));
            setPaging(page.more && !page.fromCache, false, {});
            applyLines();
            // The list is the backend's only while every page of it is: a
            // page from the cache says so, one from the backend clears nothing.
            if (page.fromCache && !m_state.isFromCache())
                m_state.apply(m_state.status(), m_state.hasData(), m_state.error(), true);
        },
        [this, generation](std::exception_ptr error) {
            if (generation != m_generation)
                return;
            // The lines shown stay; scrolling to the end again tries again.
            setPaging(true, false, userErrorText(error));
        });
}

void InvoicesViewModel::selectFilter(const QString &key) {
    InvoiceFilter next;
    if (key != QLatin1String("all")) {
        const auto status = feeAssignmentStatusFromText(key);
        // Turning the status back into text and comparing it rejects an unknown key, whatever
        // status the parser gave for it.
        if (storedText(status) != key)
            return;
        next = status;
    }
    if (next == m_filter)
        return;
    // Has to be set before the pills are rebuilt and bindFilter runs, as both read it. The query
    // is kept and applies to the new status.
    m_filter = next;
    m_pills.setRecords(invoiceFilterPills(m_filter));
    emit filterChanged();
    bindFilter();
}

// Nothing is read here: the invalidated provider's new state arrives through the listener made in
// bindFilter, which reruns the search if there is a query.
void InvoicesViewModel::refresh() {
    if (container())
        invalidateAll(*container(), invoicesRefreshSet(m_filter));
}

// Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
QString InvoicesViewModel::detailLocation(const QString &id) const {
    return QStringLiteral("/billing/invoices/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Looks only through the lines held now; an id that is not among them gives an empty map.
QVariantMap InvoicesViewModel::recordFor(const QString &id) const {
    for (const auto &line : m_lines)
        if (line.id == id)
            return invoiceToVariant(line);
    return {};
}

} // namespace kestrin

#include "moc_invoices_view_model.cpp"
