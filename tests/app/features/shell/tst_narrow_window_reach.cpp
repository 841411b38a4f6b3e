// In the app's smallest window (720 × 560), what a user reaches for stays in
// sight and within reach: a message in the snack bar never lies over the
// main button of the sheet it was said in (the button takes the next click),
// the audit log's scroll bar runs beside its cards rather than over their
// right edges and times, and the chips of the photo tagging keep their places
// as boxes are drawn (a tap meant for the next child never lands on a cross),
// its hint saying so once every child has a box. Each in the smallest window
// (light and English, dark and Afrikaans) and a wide one; with
// KESTRIN_SCREENSHOT_DIR set, each leaves a picture of what it checked.
#include "screen_harness.h"

#include "file_dialog_choice.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QSize kNarrow(720, 560);
const QSize kWide(1280, 820);
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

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

// Where each chip of the tagging sits in its row (by object name).
QMap<QString, QRectF> chipPlaces(ScreenHarness &h) {
    QMap<QString, QRectF> places;
    QQuickItem *row = h.find(QStringLiteral("editorChips"));
    if (!row)
        return places;
    const auto content = row->property("contentItem").value<QQuickItem *>();
    if (!content)
        return places;
    for (QQuickItem *chip : content->childItems())
        if (chip->objectName().startsWith(QLatin1String("editorChip_")))
            places.insert(chip->objectName(), QRectF(chip->x(), chip->y(), chip->width(), chip->height()));
    return places;
}

// How many chips of the tagging show a box drawn.
int boxedChips(ScreenHarness &h) {
    QQuickItem *row = h.find(QStringLiteral("editorChips"));
    const auto content = row ? row->property("contentItem").value<QQuickItem *>() : nullptr;
    int boxed = 0;
    for (QQuickItem *chip : content ? content->childItems() : QList<QQuickItem *>{})
        if (chip->objectName().startsWith(QLatin1String("editorChip_")) && chip->property("boxed").toBool())
            ++boxed;
    return boxed;
}

// A box drawn with the mouse over the image area, from `from` to `to` (parts of its size).
void drawBox(ScreenHarness &h, QQuickItem *area, QPointF from, QPointF to) {
    const auto at = [area](QPointF part) {
        return area->mapToScene(QPointF(area->width() * part.x(), area->height() * part.y())).toPoint();
    };
    QTest::mousePress(h.window(), Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(h.window(), at(from + (to - from) * (i / 6.0)), 16);
    QTest::mouseRelease(h.window(), Qt::LeftButton, {}, at(to), 16);
    h.settle(50);
}

// The words of the language shown.
QString inLanguage(const QString &language, const char *english, const char *afrikaans) {
    return QString::fromUtf8(language == QLatin1String("af") ? afrikaans : english);
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestNarrowWindowReach : public QObject {
    Q_OBJECT

    ScreenOptions m_options;
    QString m_look;

    static void looks() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow_light_en") << QStringLiteral("en") << false << kNarrow;
        QTest::newRow("narrow_dark_af") << QStringLiteral("af") << true << kNarrow;
        QTest::newRow("wide_light_af") << QStringLiteral("af") << false << kWide;
    }

private slots:
    void init() {
        ScreenHarness::resetServer();
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        m_options = ScreenOptions{.language = language, .dark = dark, .size = size};
        m_look = QString::fromLatin1(QTest::currentDataTag());
    }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // "Remove Access" refused: the sheet stays open with the reason in the
    // snack bar, above the sheet, and the button takes the next click at
    // once (the backend takes it this time).
    void aRefusalLeavesTheStaffSheetsButtonsFree_data() { looks(); }
    void aRefusalLeavesTheStaffSheetsButtonsFree() {
        ScreenHarness h(m_options);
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
        h.saveScreenshot(QStringLiteral("narrow_reach_staff_sheet_") + m_look);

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
    void aRefusalLeavesTheTemplateSheetsButtonFree_data() { looks(); }
    void aRefusalLeavesTheTemplateSheetsButtonFree() {
        ScreenHarness h(m_options);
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
        h.saveScreenshot(QStringLiteral("narrow_reach_template_sheet_") + m_look);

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
    void theAuditLogsScrollBarRunsBesideItsCards_data() { looks(); }
    void theAuditLogsScrollBarRunsBesideItsCards() {
        ScreenHarness::server().store().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                           "INSERT INTO audit_log (school_id, table_name, record_id, action, user_email, new_data, "
                           "created_at) SELECT ?, 'classes', printf('r%d', i), 'UPDATE', 'owner@demo.kestrin.test', "
                           "'{\"name\":\"Butterflies\"}', strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', "
                           "printf('-%d minutes', i)) FROM n"),
            {kSchool});
        {
            ScreenHarness h(m_options);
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
            h.saveScreenshot(QStringLiteral("narrow_reach_audit_log_") + m_look);
            NO_WARNINGS(h);
        }
    }

    // A class photo tags the class: a box drawn around each child in turn
    // moves no chip, the chip of the child boxed next is tapped where it
    // was (it is chosen, no box is removed), and once every child has a
    // box the hint says so.
    void theTaggingChipsStayWhereTheyAre_data() { looks(); }
    void theTaggingChipsStayWhereTheyAre() {
        QTemporaryDir dir;
        const QList<QUrl> pictures = writePictures(dir.path(), 1);
        QCOMPARE(pictures.size(), 1);
        ScreenHarness h(m_options);
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QVERIFY(h.click(h.waitFor(QStringLiteral("emptyPhotoArea"))));
        QVERIFY(chooseInFileDialog(h, waitForOpenFileDialog(h), pictures.first().toLocalFile()));
        QVERIFY(h.scrollTo(QStringLiteral("classPhotoSwitch")));
        QVERIFY(h.click(QStringLiteral("classPhotoSwitch")));
        QVERIFY(h.scrollTo(QStringLiteral("uploadButton")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("uploadButton"))->isEnabled());
        QVERIFY(h.click(QStringLiteral("uploadButton")));

        QQuickItem *area = h.waitFor(QStringLiteral("editorImageArea"));
        QVERIFY(area);
        KESTRIN_TRY_VERIFY(area->width() > 100 && area->height() > 100);
        QVERIFY(h.waitForStillLayout());
        QQuickItem *hint = h.find(QStringLiteral("editorHint"));
        QVERIFY(hint);
        const QMap<QString, QRectF> before = chipPlaces(h);
        const int children = int(before.size());
        QVERIFY2(children >= 3, qPrintable(QString::number(children)));
        // The third chip (not the one the first box moves the selection to), and where it shows.
        QStringList inOrder = before.keys();
        std::sort(inOrder.begin(), inOrder.end(),
                  [&before](const QString &a, const QString &b) { return before[a].x() < before[b].x(); });
        QQuickItem *third = h.find(inOrder.at(2));
        QVERIFY(third && third->isVisible());
        const QPointF thirdCentre = third->mapToScene(QPointF(third->width() / 2, third->height() / 2));
        QVERIFY(thirdCentre.x() < h.window()->width());

        // One box a child, side by side in rows across the photo.
        const int across = 4;
        for (int i = 0; i < children; ++i) {
            const qreal left = 0.05 + (i % across) * 0.23;
            const qreal top = 0.05 + (i / across) * (0.9 / ((children + across - 1) / across));
            drawBox(h, area, {left, top}, {left + 0.18, top + 0.12});
            KESTRIN_TRY_COMPARE(boxedChips(h), i + 1);
            QVERIFY(h.waitForStillLayout());
            const QMap<QString, QRectF> now = chipPlaces(h);
            QCOMPARE(now.keys(), before.keys());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2(now.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1 moved from %2 to %3 after box %4")
                                        .arg(it.key(), rectText(it.value()), rectText(now.value(it.key())))
                                        .arg(i + 1)));
            if (i == 0) {
                // The third child's chip, tapped where it showed before the
                // first box: that child is chosen and the first box stays.
                QTest::mouseClick(h.window(), Qt::LeftButton, {}, thirdCentre.toPoint());
                KESTRIN_TRY_VERIFY(third->property("chosen").toBool());
                QCOMPARE(boxedChips(h), 1);
                QVERIFY(h.find(inOrder.at(0))->property("boxed").toBool());
                QCOMPARE(hint->property("text").toString(),
                         inLanguage(m_options.language, "Draw a box around %1", "Trek 'n boks om %1")
                             .arg(third->property("name").toString()));
                h.saveScreenshot(QStringLiteral("narrow_reach_tagging_chosen_") + m_look);
            }
        }
        KESTRIN_TRY_COMPARE(hint->property("text").toString(),
                            inLanguage(m_options.language, "All children boxed!", "Alle kinders in bokse!"));
        QCOMPARE(h.find(QStringLiteral("editorProcess"))->property("text").toString(),
                 inLanguage(m_options.language, "Process & Upload", "Verwerk & laai op"));
        h.saveScreenshot(QStringLiteral("narrow_reach_tagging_boxed_") + m_look);
        NO_WARNINGS(h);
        QVERIFY(h.click(QStringLiteral("editorClose")));
    }
};

QTEST_MAIN(TestNarrowWindowReach)
#include "tst_narrow_window_reach.moc"
