// The invoices of a school with a long history, as a user meets them in the
// window of the real app against the stand-in: thousands of lines come a page
// at a time, each request within what the backend serves at once; a search
// asks the backend, so any child's invoice can be found and paid; a list the
// backend refuses shows its error, never its empty state; a month generated
// again bills the children enrolled since, and nobody twice; the billing
// screens' buttons are the shared ones.
#include "screen_harness.h"

#include "test_waits.h"
#include "theme/contrast.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFloat16>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kButterflies = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000c1");
const QString kTuitionTemplate = QStringLiteral("5c4f2a10-0000-4000-8000-000000000101");
const QString kZaraTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");

standin::Store &store() { return ScreenHarness::server().store(); }

int countOf(const QString &sql, const QVariantList &args = {}) {
    return int(store().query(sql, args).first()["n"].get<qint64>());
}

// `children` more children in the Butterflies (Child 0001 …), and `fees`
// fees ("Fee 1" made first … "Fee <fees>" last), each billed to every child
// of the school. The line of fee f and a child is
// 5c4f2a10-0000-4000-bFFF-<the last 12 digits of the child's id>.
void addHistory(int children, int fees) {
    store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) "
                                "SELECT printf('5c4f2a10-0000-4000-9000-%012d', i), ?, ?, 'Child', printf('%04d', i), "
                                "'2022-05-01' FROM n"),
                 {children, kSchool, kButterflies});
    for (int f = 1; f <= fees; ++f) {
        const QString fee = QStringLiteral("5c4f2a10-0000-4000-a000-%1").arg(f, 12, 10, QLatin1Char('0'));
        store().exec(QStringLiteral("INSERT INTO fees (id, school_id, name, due_date, billing_period_start, "
                                    "billing_period_end, created_at) VALUES (?, ?, ?, '2030-01-07', '2030-01-01', "
                                    "'2030-01-31', ?)"),
                     {fee, kSchool, QStringLiteral("Fee %1").arg(f),
                      QStringLiteral("2030-01-%1T08:00:00+00:00").arg(f, 2, 10, QLatin1Char('0'))});
        store().exec(QStringLiteral("INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, "
                                    "final_amount, status) SELECT printf('5c4f2a10-0000-4000-b%03d-%s', ?, "
                                    "substr(c.id, 25)), ?, c.id, 100, 0, 100, 'pending' FROM children c "
                                    "WHERE c.school_id = ?"),
                     {f, fee, kSchool});
    }
}

QString lineOf(int fee, const QString &child) {
    return QStringLiteral("5c4f2a10-0000-4000-b%1-%2").arg(fee, 3, 10, QLatin1Char('0')).arg(child.right(12));
}

QList<double> paymentsOf(const QString &line) {
    QList<double> out;
    for (const auto &r : store().query(QStringLiteral("SELECT amount FROM payments WHERE fee_assignment_id = ?"), {line}))
        out << r["amount"].get<double>();
    return out;
}

QString statusOf(const QString &line) {
    const auto rows = store().query(QStringLiteral("SELECT status FROM fee_assignments WHERE id = ?"), {line});
    return rows.isEmpty() ? QString() : QString::fromStdString(rows.first()["status"].get<std::string>());
}

int rowsShown(ScreenHarness &h) {
    QQuickItem *list = h.find(QStringLiteral("invoiceList"));
    return list ? list->property("count").toInt() : -1;
}

// The fee names of the rows the list holds, in order.
QStringList feesShown(ScreenHarness &h) {
    QStringList out;
    QQuickItem *list = h.find(QStringLiteral("invoiceList"));
    auto *model = list ? qvariant_cast<QAbstractItemModel *>(list->property("model")) : nullptr;
    if (!model)
        return out;
    const int role = model->roleNames().key("feeName", -1);
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data(role).toString();
    return out;
}

void scrollToTheEnd(ScreenHarness &h) {
    QQuickItem *list = h.find(QStringLiteral("invoiceList"));
    QVERIFY(list);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
}

// The reads of lines with their details since the last clear.
QList<standin::RecordedRequest> detailReads(ScreenHarness &h) {
    QList<standin::RecordedRequest> out;
    for (const auto &r : h.requestsTo(QStringLiteral("fee_assignments"))) {
        const QString select = QUrlQuery(r.query).queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded);
        if (r.method == "GET" && select.contains(QStringLiteral("children(")))
            out << r;
    }
    return out;
}

// A text item under `item` showing exactly `text`.
QQuickItem *labelIn(QQuickItem *item, const QString &text) {
    if (!item)
        return nullptr;
    if (item->isVisible() && item->property("text").toString() == text && item->property("font").isValid() &&
        item->property("color").isValid())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = labelIn(child, text))
            return found;
    return nullptr;
}

} // namespace

class TestInvoicesReach : public QObject {
    Q_OBJECT

    static bool clickUncovered(ScreenHarness &h, const QString &objectName, const QString &shows) {
        SnackBarHost *bar = SnackBarHost::forWindow(h.window());
        if (!bar || !bar->view())
            return false;
        if (!QTest::qWaitFor([bar] { return !bar->isShown() && !bar->view()->property("visible").toBool(); },
                             kPatienceMs))
            return false;
        QPointer<QQuickItem> button = h.waitFor(objectName);
        if (!button)
            return false;
        QSignalSpy clicked(button.data(), SIGNAL(clicked()));
        QElapsedTimer clock;
        clock.start();
        while (clicked.isEmpty() && clock.elapsed() < kPatienceMs)
            if (!button || !h.click(button))
                return false;
        return !clicked.isEmpty() && h.waitFor(shows);
    }

    static void checkNoWarnings(ScreenHarness &h) {
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    static bool generateOnce(ScreenHarness &h) {
        if (!h.push(QStringLiteral("/billing/generate")))
            return false;
        if (!QTest::qWaitFor([&h] {
                QQuickItem *b = h.find(QStringLiteral("generateButton"));
                return b && b->isVisible() && b->isEnabled();
            }, kPatienceMs))
            return false;
        if (!clickUncovered(h, QStringLiteral("generateButton"), QStringLiteral("dialogConfirmButton")))
            return false;
        return h.click(QStringLiteral("dialogConfirmButton")) && h.waitFor(QStringLiteral("resultBanner"));
    }

private slots:
    void init() { ScreenHarness::resetServer(); }

    // A line made an hour after all others, in the oldest fee, is the first
    // row of the invoices list: the lines are listed by creation, newest
    // first, whatever their fee; the rest follow in the backend's order.
    void theNewestLineComesFirstWhateverItsFee() {
        addHistory(86, 3);
        const QString late = lineOf(1, kAmahle);
        store().exec(QStringLiteral("UPDATE fee_assignments SET created_at = ? WHERE id = ?"),
                     {QDateTime::currentDateTimeUtc().addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00")),
                      late});
        QStringList expected;
        for (const Json &r : store().query(QStringLiteral("SELECT a.id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                                                          "WHERE f.school_id = ? ORDER BY a.created_at DESC, a.id DESC"),
                                           {kSchool}))
            expected << QString::fromStdString(r["id"].get<std::string>());
        QCOMPARE(expected.first(), late);

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/invoices")));
        QVERIFY(h.waitFor(QStringLiteral("invoiceList")));
        KESTRIN_TRY_COMPARE(rowsShown(h), int(expected.size()));
        QQuickItem *list = h.find(QStringLiteral("invoiceList"));
        auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
        QVERIFY(model);
        const int role = model->roleNames().key("invoiceId", -1);
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, 0).data(role).toString();
        QCOMPARE(shown, expected);
        checkNoWarnings(h);
    }

    // 5,000 lines (1,000 children, five fees): the newest lines come first
    // (the newest fee's), 500 at a time, each further page when the list is
    // scrolled to its end, each page one ordered read.
    void aLongHistoryComesPageByPage() {
        addHistory(986, 5);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) AS n FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                                        "WHERE f.name LIKE 'Fee %'")),
                 5000);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        h.clearRequests();
        QVERIFY(h.push(QStringLiteral("/billing/invoices")));
        QVERIFY(h.waitFor(QStringLiteral("invoiceList")));
        KESTRIN_TRY_COMPARE(rowsShown(h), 500);
        QVERIFY(!h.find(QStringLiteral("invoicesEmpty"))->isVisible());
        QCOMPARE(feesShown(h), QStringList(500, QStringLiteral("Fee 5")));

        scrollToTheEnd(h);
        KESTRIN_TRY_COMPARE(rowsShown(h), 1000);
        QCOMPARE(feesShown(h), QStringList(1000, QStringLiteral("Fee 5")));
        scrollToTheEnd(h);
        KESTRIN_TRY_COMPARE(rowsShown(h), 1500);
        const QStringList fees = feesShown(h);
        QCOMPARE(fees.mid(1000), QStringList(500, QStringLiteral("Fee 4")));
        QCOMPARE(QSet<QString>(fees.begin(), fees.end()).size(), 2);

        // Each page is one read of its lines with their details, newest
        // first, ordered and limited at the backend.
        const auto reads = detailReads(h);
        QCOMPARE(reads.size(), 3);
        for (qsizetype i = 0; i < reads.size(); ++i) {
            const QUrlQuery query(reads[i].query);
            QVERIFY2(query.queryItemValue(QStringLiteral("order"), QUrl::FullyDecoded)
                         .startsWith(QStringLiteral("created_at.desc")),
                     qPrintable(reads[i].query));
            QCOMPARE(query.queryItemValue(QStringLiteral("offset")).toInt(), int(i) * 500);
            QCOMPARE(query.queryItemValue(QStringLiteral("limit")).toInt(), 501);
        }
        checkNoWarnings(h);
    }

    // One month's six fees for 1,015 children: Amahle's oldest invoice lies
    // thousands of lines down; the search finds it at the backend, and it is paid.
    void anInvoiceAmongThousandsIsFoundAndPaid() {
        addHistory(1001, 6);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) AS n FROM children WHERE school_id = ?"), {kSchool}), 1015);
        const QString line = lineOf(1, kAmahle);
        QCOMPARE(statusOf(line), QStringLiteral("pending"));

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/invoices")));
        QVERIFY(h.waitFor(QStringLiteral("invoiceList")));
        KESTRIN_TRY_COMPARE(rowsShown(h), 500);
        QVERIFY(h.typeInto(QStringLiteral("invoiceSearch"), QStringLiteral("amahle")));
        QVERIFY(h.waitFor(QStringLiteral("invoice_") + line));
        // Her six invoices of the month and those the demo school gave her before.
        const int hers = countOf(QStringLiteral("SELECT count(*) AS n FROM fee_assignments WHERE child_id = ?"), {kAmahle});
        QVERIFY(hers > 6);
        KESTRIN_TRY_COMPARE(rowsShown(h), hers);

        QVERIFY(h.click(QStringLiteral("invoice_") + line));
        QVERIFY(h.waitFor(QStringLiteral("invoiceDetailScreen")));
        h.settle(200);
        QVERIFY(clickUncovered(h, QStringLiteral("recordPaymentAction"), QStringLiteral("recordPaymentButton")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("recordPaymentButton")));
        KESTRIN_TRY_COMPARE(paymentsOf(line), QList<double>{100});
        KESTRIN_TRY_COMPARE(statusOf(line), QStringLiteral("paid"));
        checkNoWarnings(h);
    }

    // A list the backend refuses shows the screen's error, never its
    // empty state (the cache answers only when the backend cannot be reached).
    // A list the backend refused shows the refusal in the user's words
    // (never the database's), not its empty state.
    void aRefusedListShowsItsError_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("said");
        const QString cancelled = QStringLiteral("canceling statement due to statement timeout");
        const QString failed = QStringLiteral("The server could not finish this. Try again later.");
        const QString refused = QStringLiteral("You do not have permission to do this.");
        QTest::newRow("invoices, cancelled") << "/billing/invoices" << "fee_assignments" << "invoicesEmpty" << 500
                                             << "57014" << cancelled << failed;
        QTest::newRow("invoices, not allowed") << "/billing/invoices" << "fee_assignments" << "invoicesEmpty" << 403
                                               << "42501" << "permission denied for table fee_assignments" << refused;
        QTest::newRow("overdue, cancelled") << "/billing/overdue" << "fee_assignments" << "overdueClear" << 500
                                            << "57014" << cancelled << failed;
        QTest::newRow("fee templates, server fault") << "/billing/templates" << "fee_templates" << "templatesEmpty"
                                                     << 500 << "XX000" << "internal error" << failed;
        QTest::newRow("families, bad request") << "/families" << "families" << "familiesEmpty" << 400 << "PGRST100"
                                               << "failed to parse filter" << "The server did not accept this.";
        QTest::newRow("audit log, not allowed") << "/admin/audit" << "audit_log" << "auditEmpty" << 403 << "42501"
                                                << "permission denied for table audit_log" << refused;
    }
    void aRefusedListShowsItsError() {
        QFETCH(QString, route);
        QFETCH(QString, table);
        QFETCH(QString, empty);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, said);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        standin::Fault fault;
        fault.status = status;
        fault.body = QStringLiteral(R"({"code":"%1","details":null,"hint":null,"message":"%2"})")
                         .arg(code, message)
                         .toUtf8();
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/") + table, fault);
        QVERIFY(h.go(route));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Error: ") + said));
        QVERIFY(!h.showsText(message));
        QQuickItem *emptyState = h.find(empty);
        QVERIFY(!emptyState || !emptyState->isVisible());
        ScreenHarness::server().clearFaults();
        checkNoWarnings(h);
    }

    // A month generated again bills the two children enrolled since, and
    // nobody twice.
    void generatingAgainBillsOnlyTheNewChildren() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(generateOnce(h));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Done! 14 invoices generated successfully.")));
        const QString start = QDate::currentDate().toString(QStringLiteral("yyyy-MM-01"));
        const auto fee = store().query(
            QStringLiteral("SELECT id FROM fees WHERE template_id = ? AND billing_period_start = ?"),
            {kTuitionTemplate, start});
        QCOMPARE(fee.size(), 1);
        const QString feeId = QString::fromStdString(fee.first()["id"].get<std::string>());

        store().exec(QStringLiteral("INSERT INTO children (id, school_id, class_id, first_name, last_name, "
                                    "date_of_birth) VALUES ('5c4f2a10-0000-4000-9000-000000000001', ?, ?, 'Thandi', "
                                    "'Mokoena', '2023-03-03'), ('5c4f2a10-0000-4000-9000-000000000002', ?, ?, "
                                    "'Ruan', 'Venter', '2022-09-09')"),
                     {kSchool, kButterflies, kSchool, kButterflies});
        QVERIFY(h.back() || h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/billing/generate"));
        QVERIFY(generateOnce(h));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Done! 2 invoices generated successfully.")));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) AS n FROM fee_assignments WHERE fee_id = ?"), {feeId}), 16);
        QCOMPARE(countOf(QStringLiteral("SELECT count(DISTINCT child_id) AS n FROM fee_assignments WHERE fee_id = ?"),
                         {feeId}),
                 16);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) AS n FROM fees WHERE template_id = ? AND "
                                        "billing_period_start = ?"),
                         {kTuitionTemplate, start}),
                 1);

        // Once more: nothing left to bill.
        QVERIFY(h.back() || h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/billing/generate"));
        QVERIFY(generateOnce(h));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Done! 0 invoices generated successfully.")));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) AS n FROM fee_assignments WHERE fee_id = ?"), {feeId}), 16);
        checkNoWarnings(h);
    }

    // "Cancel Invoice" is the shared outlined button in red, "Save" of the
    // settings the shared text button: labels as written (not in capitals),
    // in the button's own colour.
    void billingButtonsAreTheSharedOnes() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/invoices")));
        QVERIFY(h.typeInto(QStringLiteral("invoiceSearch"), QStringLiteral("zara")));
        QVERIFY(h.click(QStringLiteral("invoice_") + kZaraTuition));
        QPointer<QQuickItem> cancel = h.waitFor(QStringLiteral("cancelInvoiceAction"));
        QVERIFY(cancel);
        QCOMPARE(cancel->property("outlined").toBool(), true);
        QQuickItem *label = labelIn(cancel, QStringLiteral("Cancel Invoice"));
        QVERIFY(label);
        QCOMPARE(label->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(label->property("color").value<QColor>(), cancel->property("accent").value<QColor>());

        QVERIFY(h.push(QStringLiteral("/billing/settings")));
        QPointer<QQuickItem> save = h.waitFor(QStringLiteral("saveSettingsAction"));
        QVERIFY(save);
        QCOMPARE(save->property("flat").toBool(), true);
        QQuickItem *saveLabel = labelIn(save, QStringLiteral("Save"));
        QVERIFY(saveLabel);
        QCOMPARE(saveLabel->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        QCOMPARE(saveLabel->property("color").value<QColor>(), save->property("accent").value<QColor>());
        checkNoWarnings(h);
    }

    // Each status pill, once selected, is filled with its status's colour,
    // and its label reads on that fill (white does not on the pale blue of
    // "Pending" or the yellow of "Partial").
    void aSelectedPillsLabelReads() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/invoices")));
        for (const QString &key : {QStringLiteral("all"), QStringLiteral("pending"), QStringLiteral("overdue"),
                                  QStringLiteral("partial"), QStringLiteral("paid")}) {
            QPointer<QQuickItem> pill = h.waitFor(QStringLiteral("pill_") + key);
            QVERIFY(pill);
            QVERIFY(h.click(pill));
            KESTRIN_TRY_VERIFY(pill && pill->property("selected").toBool());
            const QColor fill = pill->property("fillColor").value<QColor>();
            QCOMPARE(fill, pill->property("accent").value<QColor>());
            const QColor label = pill->property("labelColor").value<QColor>();
            QVERIFY2(contrastRatio(label, fill) >= kReadableContrast,
                     qPrintable(QStringLiteral("%1: %2 on %3 is %4:1").arg(key, label.name(), fill.name())
                                    .arg(contrastRatio(label, fill), 0, 'f', 2)));
        }
        checkNoWarnings(h);
    }
};

QTEST_MAIN(TestInvoicesReach)
#include "tst_invoices_reach.moc"
