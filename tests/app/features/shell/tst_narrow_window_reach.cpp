// In the app's smallest window (720 × 560), what a user reaches for stays in
// sight and within reach: a message in the snack bar never lies over the
// main button of the sheet it was said in (the button takes the next click),
// the audit log's scroll bar runs beside its cards rather than over their
// right edges and times.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QSize kNarrow(720, 560);
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The snack bar as drawn (its popup), while it shows a message.
QQuickItem *snackBarShown(ScreenHarness &h) {
    QQuickItem *text = h.find(QStringLiteral("snackBarText"));
    if (!text || !text->isVisible() || text->property("text").toString().isEmpty())
        return nullptr;
    for (QQuickItem *up = text; up; up = up->parentItem())
        if (up->inherits("QQuickPopupItem"))
            return up->isVisible() && up->opacity() > 0.99 ? up : nullptr;
    return nullptr;
}

// Empty when the snack bar lies clear of every named button of the sheet, else what it covers.
QString coveredButtons(ScreenHarness &h, const QStringList &buttons) {
    QQuickItem *bar = snackBarShown(h);
    if (!bar)
        return QStringLiteral("no snack bar");
    QStringList covered;
    for (const QString &name : buttons) {
        QQuickItem *button = h.find(name);
        if (button && button->isVisible() && sceneRect(bar).intersects(sceneRect(button)))
            covered << QStringLiteral("%1 at %2 under the bar at %3")
                           .arg(name, rectText(sceneRect(button)), rectText(sceneRect(bar)));
    }
    return covered.join(u'\n');
}

// A refusal of the backend, in its own words.
standin::Fault refusal() {
    standin::Fault f;
    f.status = 403;
    f.body = QByteArray::fromStdString(
        json{{"code", "42501"}, {"message", "new row violates row-level security policy"}}.dump());
    return f;
}

// The visible staff tile showing `name`.
QQuickItem *staffTileOf(ScreenHarness &h, const QString &name) {
    for (QQuickItem *tile : h.findAll(QStringLiteral("staffTile")))
        if (tile->isVisible() && h.showsText(tile, name))
            return tile;
    return nullptr;
}

// Every visible item of a name, under `under`.
QList<QQuickItem *> visibleUnder(ScreenHarness &h, QQuickItem *under, const QString &name) {
    QList<QQuickItem *> out;
    for (QQuickItem *item : h.findAll(name))
        if (item->isVisible() && under->isAncestorOf(item))
            out << item;
    return out;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestNarrowWindowReach : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // "Remove Access" refused: the sheet stays open with the reason in the
    // snack bar, above the sheet, and the button takes the next click at
    // once (the backend takes it this time).
    void aRefusalLeavesTheStaffSheetsButtonsFree() {
        ScreenHarness h({.size = kNarrow});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("currentStaffTab"))));
        QQuickItem *teacher = nullptr;
        KESTRIN_TRY_VERIFY((teacher = staffTileOf(h, QStringLiteral("Thandi Mokoena"))) != nullptr);
        QVERIFY(h.click(teacher));
        QVERIFY(h.waitFor(QStringLiteral("staffAccessButton")));
        h.settle(300); // the sheet's opening transition

        ScreenHarness::server().injectFault("PATCH", QStringLiteral("/rest/v1/user_roles"), refusal());
        QVERIFY(h.click(QStringLiteral("staffAccessButton")));
        KESTRIN_TRY_VERIFY(snackBarShown(h) != nullptr);
        const QStringList buttons{QStringLiteral("staffAccessButton"), QStringLiteral("saveStaffButton")};
        KESTRIN_TRY_COMPARE(coveredButtons(h, buttons), QString());

        ScreenHarness::server().clearFaults();
        h.clearRequests();
        QVERIFY(snackBarShown(h));
        QVERIFY(h.click(QStringLiteral("staffAccessButton")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("user_roles")).isEmpty() &&
                           h.requestsTo(QStringLiteral("user_roles")).first().method == "PATCH");
        // Taken this time: the sheet closes.
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("staffAccessButton")) ||
                           !h.find(QStringLiteral("staffAccessButton"))->isVisible());
        NO_WARNINGS(h);
    }

    // "Create Template" refused: the sheet takes the whole window, so the
    // message shows at the top of it, clear of the button at its foot, which
    // takes the next click.
    void aRefusalLeavesTheTemplateSheetsButtonFree() {
        ScreenHarness h({.size = kNarrow});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/templates")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("addTemplate"))));
        QVERIFY(h.waitFor(QStringLiteral("templateNameField")));
        h.settle(300);
        QVERIFY(h.typeInto(QStringLiteral("templateNameField"), QStringLiteral("Swimming")));
        QVERIFY(h.typeInto(QStringLiteral("templateAmountField"), QStringLiteral("320")));
        QVERIFY(h.click(QStringLiteral("category_extra")));

        ScreenHarness::server().injectFault("POST", QStringLiteral("/rest/v1/fee_templates"), refusal());
        QVERIFY(h.scrollTo(QStringLiteral("saveTemplateButton")));
        QVERIFY(h.click(QStringLiteral("saveTemplateButton")));
        KESTRIN_TRY_VERIFY(snackBarShown(h) != nullptr);
        KESTRIN_TRY_COMPARE(coveredButtons(h, {QStringLiteral("saveTemplateButton")}), QString());

        ScreenHarness::server().clearFaults();
        QVERIFY(snackBarShown(h));
        QVERIFY(h.click(QStringLiteral("saveTemplateButton")));
        KESTRIN_TRY_COMPARE(ScreenHarness::server()
                                .store()
                                .query(QStringLiteral("SELECT id FROM fee_templates WHERE name = 'Swimming'"))
                                .size(),
                            1);
        NO_WARNINGS(h);
    }

    // A long audit log: its scroll bar shows, beside the cards; nothing is
    // drawn over anything else, the times included.
    void theAuditLogsScrollBarRunsBesideItsCards() {
        ScreenHarness::server().store().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                           "INSERT INTO audit_log (school_id, table_name, record_id, action, user_email, new_data, "
                           "created_at) SELECT ?, 'classes', printf('r%d', i), 'UPDATE', 'owner@demo.kestrin.test', "
                           "'{\"name\":\"Butterflies\"}', strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', "
                           "printf('-%d minutes', i)) FROM n"),
            {kSchool});
        for (const bool dark : {false, true}) {
            ScreenHarness h({.dark = dark, .size = kNarrow});
            QVERIFY(h.signInQuickly(DemoUser::Owner));
            QVERIFY(h.push(QStringLiteral("/admin/audit")));
            QQuickItem *list = h.waitFor(QStringLiteral("auditList"));
            QVERIFY(list);
            KESTRIN_TRY_VERIFY(list->property("count").toInt() >= 40);
            QQuickItem *bar = nullptr;
            KESTRIN_TRY_VERIFY([&] {
                for (QQuickItem *item : h.findAll(QStringLiteral("listScrollBar")))
                    if (item->isVisible() && item->parentItem() == list && item->width() > 0)
                        bar = item;
                return bar != nullptr;
            }());
            QVERIFY(h.waitForStillLayout());
            const QList<QQuickItem *> cards = visibleUnder(h, list, QStringLiteral("auditCard"));
            QVERIFY(!cards.isEmpty());
            for (QQuickItem *card : cards)
                QVERIFY2(sceneRect(card).right() <= sceneRect(bar).left(),
                         qPrintable(QStringLiteral("a card at %1, the scroll bar at %2")
                                        .arg(rectText(sceneRect(card)), rectText(sceneRect(bar)))));
            QVERIFY2(h.overlaps().isEmpty(), qPrintable(h.overlaps().join(u'\n')));
            NO_WARNINGS(h);
        }
    }

};

QTEST_MAIN(TestNarrowWindowReach)
#include "tst_narrow_window_reach.moc"
