// The pickers, the month calendar and the chips as the screens use them, in
// a window: a cancelled picker changes nothing, "OK" answers the picked day
// or time, an initial date outside the range opens clamped, days that cannot
// be picked take no tap, the calendar draws at most three markers a day, and
// an input chip's cross removes without selecting, and chip and badge texts
// read in both themes.
#include "item_reach.h"
#include "qml_test_environment.h"
#include "test_waits.h"
#include "theme/contrast.h"
#include "theme/kestrin_theme.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

using kestrin::test::findItem;

// The caller looks the item up before the wait starts, so the item must already exist by then: a
// null pointer stays null and the wait fails. The short settle afterwards lets the window handle
// what is still queued before a test clicks.
void settleUntilShown(QmlTestEnvironment &env, QQuickItem *item) {
    // 0.99 rather than 1 accepts the very last step of a fade as shown.
    KESTRIN_TRY_VERIFY(item && item->isVisible() && item->opacity() > 0.99);
    env.settle(20);
}

} // namespace

// Each test function writes a small QML harness, loads it in a fresh environment, drives it with
// mouse and keys, and reads the outcome back from properties of the harness's root. The pickers'
// answers are counted there, so a test sees both whether an answer came and how often.
class TestPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlTestEnvironment> m_env;
    // Lives as long as the test object, so each harness file is still on disk while its test runs.
    QTemporaryDir m_dir;
    // Counted up and never reset: Harness1.qml, Harness2.qml and so on. QML caches components by
    // URL, and with a new name no harness can be answered with an earlier one's component.
    int m_files = 0;

    // Turns QML text into a live object. The result is null if the file cannot be opened or the
    // component cannot be created, so tests check it before reading any property.
    QObject *load(const QByteArray &qml) {
        const QString path = m_dir.filePath(QStringLiteral("Harness%1.qml").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(qml);
        // Closing writes out what QFile still buffers; without it the engine could read a file cut
        // short.
        file.close();
        // From here on only this harness's warnings count, and cleanup() fails the test on a
        // single one.
        m_env->clearWarnings();
        QObject *root = m_env->create(QUrl::fromLocalFile(path));
        if (!root)
            qWarning() << m_env->warnings();
        m_env->settle(30);
        return root;
    }
    // Searched afresh from the window's content item on each call, so items made by opening a
    // picker or paging a month are found, and no pointer to a destroyed one is kept. Absence shows
    // as null, which some tests check for.
    QQuickItem *item(const QString &name) { return findItem(m_env->window().contentItem(), name); }
    void click(const QString &name) { clickItem(item(name), name); }
    // Sends a real click to the middle of the item through the window. Only existence and
    // visibility are checked, not whether the item is enabled, so a test can tap a disabled day
    // and show that nothing happens. A failed check returns from this helper alone; the test
    // function carries on with its next line.
    void clickItem(QQuickItem *target, const QString &name) {
        QVERIFY2(target, qPrintable(name));
        QVERIFY2(target->isVisible(), qPrintable(name));
        // The window takes positions in scene coordinates, hence the mapping from the item's own.
        QTest::mouseClick(&m_env->window(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        m_env->settle(10);
    }
    QString text(const QString &name) {
        QQuickItem *target = item(name);
        return target ? target->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }

    // A value that only the picker's answer changes.
    static QByteArray dateHarness(const char *first, const char *last, const char *initial) {
        // The three arguments are JavaScript expressions pasted in as they are. JavaScript counts
        // months from 0, QDate from 1: "new Date(2026, 1, 23)" is QDate(2026, 2, 23). The picker's
        // initialDate is bound to root.value, and onPicked writes that value, so the next opening
        // starts from the last answer.
        return QByteArray("import QtQuick\nimport Kestrin.Shared\n"
                          "Item {\n"
                          "  id: root\n width: 900; height: 760\n"
                          "  property date value: ") + initial + "\n"
               "  property int pickedCount: 0\n  property int cancelledCount: 0\n"
               "  property alias picker: picker\n"
               "  KestrinDatePicker {\n    id: picker\n    firstDate: " + first + "\n    lastDate: " + last + "\n"
               "    initialDate: root.value\n    helpText: \"Select your birthday\"\n"
               "    onPicked: date => { root.value = date; root.pickedCount += 1 }\n"
               "    onCancelled: root.cancelledCount += 1\n  }\n}\n";
    }

private slots:
    // Runs before each test function. The window has to be exposed first, or the clicks and keys
    // that follow may not reach it.
    void init() {
        m_env = std::make_unique<QmlTestEnvironment>();
        m_env->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_env->window(), kPatienceMs));
    }
    // Runs after each test function, a failed one too. The warnings are read before the reset
    // because the environment holds them. If the check fails, the reset is skipped and the next
    // init() replaces the environment instead.
    void cleanup() {
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
        m_env.reset();
    }

    // Leaves the picker twice without an answer, first by its button and then by Esc, and expects
    // the same outcome from both.
    void datePickerCancelChangesNothing() {
        QObject *root = load(dateHarness("new Date(2026, 1, 23)", "new Date(2026, 2, 2)", "new Date(2026, 2, 2)"));
        QVERIFY(root);
        auto *picker = root->property("picker").value<QObject *>();
        QMetaObject::invokeMethod(picker, "open");
        settleUntilShown(*m_env, item("datePickerOk"));
        QCOMPARE(text("datePickerHelpText"), QStringLiteral("Select your birthday"));
        QCOMPARE(text("datePickerHeadline"), QStringLiteral("Mon, 2 Mar"));
        // The picker opens on March, so February has to be paged to before the 25th can be
        // clicked.
        click("datePickerPrevious");
        click("datePickerDay-2026-02-25");
        QCOMPARE(text("datePickerHeadline"), QStringLiteral("Wed, 25 Feb"));
        click("datePickerCancel");
        // The counts are read once the picker is gone, so a signal sent while it closes is
        // included.
        KESTRIN_TRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(root->property("cancelledCount").toInt(), 1);
        QCOMPARE(root->property("pickedCount").toInt(), 0);
        QCOMPARE(root->property("value").toDate(), QDate(2026, 3, 2));

        // Opened again: on the value, not on the day chosen before cancelling.
        QMetaObject::invokeMethod(picker, "open");
        settleUntilShown(*m_env, item("datePickerOk"));
        // 25 February was on show when the picker was cancelled; a draft that outlived the closing
        // would appear here.
        QCOMPARE(text("datePickerHeadline"), QStringLiteral("Mon, 2 Mar"));
        // Esc is a cancel too.
        QTest::keyClick(&m_env->window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!picker->property("visible").toBool());
        // The count runs on from the first cancel: one for the button, one for Esc.
        QCOMPARE(root->property("cancelledCount").toInt(), 2);
        QCOMPARE(root->property("value").toDate(), QDate(2026, 3, 2));
    }

    void datePickerAnswersThePickedDay() {
        QObject *root = load(dateHarness("new Date(2026, 1, 23)", "new Date(2026, 2, 2)", "new Date(2026, 2, 2)"));
        QVERIFY(root);
        auto *picker = root->property("picker").value<QObject *>();
        QMetaObject::invokeMethod(picker, "open");
        settleUntilShown(*m_env, item("datePickerOk"));
        // Out of the range: no previous month, no later day.
        click("datePickerPrevious");
        // The first date is 23 February, so February is the earliest month to page to.
        QVERIFY(!item("datePickerPrevious")->isEnabled());
        QVERIFY(!item("datePickerDay-2026-02-20")->isEnabled());
        // A click on a disabled day is meant to go nowhere: the headline stays on 2 March, the day
        // selected at opening.
        click("datePickerDay-2026-02-20");
        QCOMPARE(text("datePickerHeadline"), QStringLiteral("Mon, 2 Mar"));
        click("datePickerDay-2026-02-25");
        // The keyboard: a day back, then Enter answers.
        QTest::keyClick(&m_env->window(), Qt::Key_Left);
        // The arrow starts from the clicked day, not from the initial one: 25 February less one
        // day is the 24th.
        QCOMPARE(text("datePickerHeadline"), QStringLiteral("Tue, 24 Feb"));
        QTest::keyClick(&m_env->window(), Qt::Key_Return);
        KESTRIN_TRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(root->property("pickedCount").toInt(), 1);
        // Closing with an answer must not report a cancel as well.
        QCOMPARE(root->property("cancelledCount").toInt(), 0);
        QCOMPARE(root->property("value").toDate(), QDate(2026, 2, 24));
    }

    // An initial date outside the range opens on the nearest end of it.
    void datePickerClampsTheInitialDate_data() {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QDate>("picked");
        // Month 5 is June in JavaScript, so 9 June 2031 lies years after the range and falls back
        // to its last day, 2 March 2026.
        QTest::newRow("after the last day") << QByteArray("new Date(2031, 5, 9)") << "Mon, 2 Mar" << QDate(2026, 3, 2);
        // 1 January 2001 lies before the range and moves up to its first day, 23 February 2026.
        QTest::newRow("before the first day") << QByteArray("new Date(2001, 0, 1)") << "Mon, 23 Feb"
                                              << QDate(2026, 2, 23);
    }
    void datePickerClampsTheInitialDate() {
        QFETCH(QByteArray, initial);
        QFETCH(QString, headline);
        QFETCH(QDate, picked);
        QObject *root = load(dateHarness("new Date(2026, 1, 23)", "new Date(2026, 2, 2)", initial.constData()));
        QVERIFY(root);
        auto *picker = root->property("picker").value<QObject *>();
        QMetaObject::invokeMethod(picker, "open");
        settleUntilShown(*m_env, item("datePickerOk"));
        QCOMPARE(text("datePickerHeadline"), headline);
        // No day is touched before "OK", so the answer can only be the clamped day. As root.value
        // starts outside the range, the comparison below also shows that the answer was stored.
        click("datePickerOk");
        KESTRIN_TRY_COMPARE(root->property("pickedCount").toInt(), 1);
        QCOMPARE(root->property("value").toDate(), picked);
    }

    // A rule that refuses the initial day: nothing selected, OK waits.
    void datePickerRuleAndYears() {
        // 15 March 2026 lies inside the range, but the rule takes only the first of a month. This
        // is therefore a refusal by the rule and not by the range, and the day is not swapped for
        // a neighbour.
        QObject *root = load(
            "import QtQuick\nimport Kestrin.Shared\n"
            "Item {\n  id: root\n  width: 900; height: 760\n  property date value: new Date(2026, 2, 15)\n"
            "  property alias picker: picker\n"
            "  KestrinDatePicker {\n    id: picker\n    firstDate: new Date(2025, 0, 1)\n"
            "    lastDate: new Date(2028, 0, 1)\n    initialDate: root.value\n"
            "    selectableDay: date => date.getDate() === 1\n"
            "    onPicked: date => root.value = date\n  }\n}\n");
        QVERIFY(root);
        auto *picker = root->property("picker").value<QObject *>();
        QMetaObject::invokeMethod(picker, "open");
        settleUntilShown(*m_env, item("datePickerOk"));
        // With no day selected there is nothing to answer, so the button is disabled although the
        // picker is open.
        QVERIFY(!item("datePickerOk")->isEnabled());
        QVERIFY(!item("datePickerDay-2026-03-15")->isEnabled());
        QVERIFY(item("datePickerDay-2026-03-01")->isEnabled());
        // The year list: 2025 to 2028; choosing 2027 shows March 2027.
        click("datePickerMonthTitle");
        settleUntilShown(*m_env, item("datePickerYear-2027"));
        QVERIFY(item("datePickerYear-2025"));
        // A year outside the range has no entry at all, unlike a refused day, which is drawn but
        // disabled.
        QVERIFY(!item("datePickerYear-2024"));
        click("datePickerYear-2027");
        // The day cell belongs to the month shown after the year is chosen, so it is awaited
        // before the click.
        settleUntilShown(*m_env, item("datePickerDay-2027-03-01"));
        click("datePickerDay-2027-03-01");
        QVERIFY(item("datePickerOk")->isEnabled());
        click("datePickerOk");
        KESTRIN_TRY_COMPARE(root->property("value").toDate(), QDate(2027, 3, 1));
    }

    // The chip shows root's hour and minute and opens the picker when clicked. Only onPicked
    // writes them back, so a draft on the wheels must leave the chip's text alone until "OK".
    void timeChipAndPicker() {
        QObject *root = load(
            "import QtQuick\nimport Kestrin.Shared\n"
            "Item {\n  id: root\n  width: 900; height: 760\n"
            "  property int hour: 7\n  property int minute: 5\n  property int picks: 0\n"
            "  property alias chip: chip\n"
            "  KestrinTimeChip {\n    id: chip\n    objectName: \"fromChip\"\n    text: \"From\"\n"
            "    hour: root.hour\n    minute: root.minute\n"
            "    onPicked: (hour, minute) => { root.hour = hour; root.minute = minute; root.picks += 1 }\n  }\n}\n");
        QVERIFY(root);
        // Both parts are padded to two digits: 7 and 5 read 07:05.
        QCOMPARE(text("chipSecondaryText"), QStringLiteral("07:05"));
        click("fromChip");
        QQuickItem *hours = item("timePickerHours");
        QQuickItem *minutes = item("timePickerMinutes");
        settleUntilShown(*m_env, item("timePickerOk"));
        // A wheel's index is the hour or minute itself, counted from 0.
        QCOMPARE(hours->property("currentIndex").toInt(), 7);
        QCOMPARE(minutes->property("currentIndex").toInt(), 5);
        // Setting the index stands in for turning the wheel; the draft text has to follow it.
        hours->setProperty("currentIndex", 18);
        minutes->setProperty("currentIndex", 40);
        QCOMPARE(text("timePickerDraft"), QStringLiteral("18:40"));
        click("timePickerCancel");
        // Both endings pass: the button destroyed with the picker, or kept and hidden.
        KESTRIN_TRY_VERIFY(!item("timePickerOk") || !item("timePickerOk")->isVisible());
        QCOMPARE(root->property("picks").toInt(), 0);
        QCOMPARE(root->property("hour").toInt(), 7);
        QCOMPARE(root->property("minute").toInt(), 5);
        QCOMPARE(text("chipSecondaryText"), QStringLiteral("07:05"));

        // Opened again on the chip's time; "OK" stores the wheels' time.
        click("fromChip");
        settleUntilShown(*m_env, item("timePickerOk"));
        // The wheels stood at 18 and 40 when cancelled, so 7 shows that they are set again at each
        // opening. They are looked up anew here because closing may have destroyed the earlier
        // ones.
        QCOMPARE(item("timePickerHours")->property("currentIndex").toInt(), 7);
        QCOMPARE(text("timePickerDraft"), QStringLiteral("07:05"));
        // Hour 0 is a real answer and must not be taken for a missing one: the chip ends at 00:30.
        item("timePickerHours")->setProperty("currentIndex", 0);
        item("timePickerMinutes")->setProperty("currentIndex", 30);
        click("timePickerOk");
        KESTRIN_TRY_COMPARE(root->property("picks").toInt(), 1);
        QCOMPARE(root->property("hour").toInt(), 0);
        QCOMPARE(root->property("minute").toInt(), 30);
        QCOMPARE(text("chipSecondaryText"), QStringLiteral("00:30"));
    }

    void monthCalendar() {
        QObject *root = load(
            "import QtQuick\nimport Kestrin.Shared\n"
            "Item {\n  id: root\n  width: 900; height: 760\n"
            "  property date selected: new Date(2026, 2, 2)\n  property var shownMonths: []\n"
            "  property alias calendar: calendar\n"
            "  KestrinMonthCalendar {\n    id: calendar\n    width: 420; height: 420\n"
            "    firstDate: new Date(2024, 0, 1)\n    lastDate: new Date(2030, 0, 1)\n"
            "    today: new Date(2026, 2, 2)\n    focusedDate: new Date(2026, 2, 2)\n"
            "    selectedDate: root.selected\n"
            "    markers: ({ '2026-03-07': ['#9DC49C', '#2196F3', '#E91E63', '#FFB300'],"
            " '2026-03-08': ['#FFB300'] })\n"
            "    onDayClicked: date => root.selected = date\n"
            "    onMonthShown: (year, month) => root.shownMonths = root.shownMonths.concat([year * 100 + month])\n"
            "  }\n}\n");
        QVERIFY(root);
        QCOMPARE(text("calendarTitle"), QStringLiteral("March 2026"));
        // Counts the dots in a day's cell. -1 means that the cell or its marker row is missing, so
        // a 0 proves that the row is there and empty.
        auto markersOf = [&](const char *key) {
            QQuickItem *cell = item(QStringLiteral("calendarDay-") + QLatin1String(key));
            QQuickItem *row = cell ? findItem(cell, QStringLiteral("calendarMarkers")) : nullptr;
            if (!row)
                return -1;
            int dots = 0;
            // A Repeater is itself a child item of the row beside the items it makes, so it is
            // left out: three dots and the Repeater are four children, counted as 3.
            for (QQuickItem *child : row->childItems())
                dots += child->inherits("QQuickRepeater") ? 0 : 1;
            return dots;
        };
        // Four colours are given for 7 March and three are drawn.
        QCOMPARE(markersOf("2026-03-07"), 3);
        QCOMPARE(markersOf("2026-03-08"), 1);
        QCOMPARE(markersOf("2026-03-09"), 0);
        // Days of April are not drawn in March.
        QCOMPARE(item("calendarDay-2026-04-01")->opacity(), 0.0);

        click("calendarDay-2026-03-12");
        QCOMPARE(root->property("selected").toDate(), QDate(2026, 3, 12));
        auto *calendar = root->property("calendar").value<QObject *>();
        // The click goes out as dayClicked, root stores the date, and the binding carries it back
        // to the calendar.
        QCOMPARE(calendar->property("selectedDate").toDate(), QDate(2026, 3, 12));

        // Paging reports the month; the selection stays.
        click("calendarNext");
        QCOMPARE(text("calendarTitle"), QStringLiteral("April 2026"));
        // Months are reported from 1: 2026 * 100 + 4 is 202604. The single entry also shows that
        // neither the first display of March nor the click on a day was reported as paging.
        QCOMPARE(root->property("shownMonths").toList(), QVariantList{202604});
        QCOMPARE(root->property("selected").toDate(), QDate(2026, 3, 12));

        // A sideways drag pages too: to the left, the next month.
        QQuickItem *from = item("calendarDay-2026-04-15");
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, from->height() / 2)).toPoint();
        QTest::mousePress(&m_env->window(), Qt::LeftButton, {}, start);
        // Ten moves of 15 each, 10 ms apart, end 150 to the left, like a hand's drag rather than
        // one jump.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&m_env->window(), start - QPoint(step * 15, 0), 10);
        // Released exactly where the last move ended, 10 * 15 = 150, so the release adds no
        // movement.
        QTest::mouseRelease(&m_env->window(), Qt::LeftButton, {}, start - QPoint(150, 0), 10);
        m_env->settle(10);
        QCOMPARE(text("calendarTitle"), QStringLiteral("May 2026"));
        // The press began on 15 April, yet that day is not selected: a drag that pages is not also
        // a click.
        QCOMPARE(root->property("selected").toDate(), QDate(2026, 3, 12));

        // The range ends paging: the first month has no previous one.
        calendar->setProperty("focusedDate", QDate(2024, 1, 15));
        m_env->settle(10);
        QCOMPARE(text("calendarTitle"), QStringLiteral("January 2024"));
        // January 2024 is the month of firstDate.
        QVERIFY(!item("calendarPrevious")->isEnabled());
    }

    // Month and weekday names follow the engine's UI language.
    void calendarNamesFollowTheLanguage() {
        // Set before the load, so the first title is already built in Afrikaans; the switch to
        // English further down tests a calendar that is already on screen.
        m_env->engine().setUiLanguage(QStringLiteral("af"));
        QObject *root = load(
            "import QtQuick\nimport Kestrin.Shared\n"
            "Item {\n  width: 900; height: 760\n"
            "  KestrinMonthCalendar {\n    width: 420; height: 420\n    focusedDate: new Date(2026, 2, 2)\n  }\n}\n");
        QVERIFY(root);
        QCOMPARE(text("calendarTitle"), QStringLiteral("Maart 2026"));
        m_env->engine().setUiLanguage(QStringLiteral("en"));
        m_env->settle(10);
        // The title changes in place, without loading the harness again.
        QCOMPARE(text("calendarTitle"), QStringLiteral("March 2026"));
    }

    void chips() {
        QObject *root = load(
            "import QtQuick\nimport QtQuick.Layouts\nimport Kestrin.Shared\n"
            "Item {\n  id: root\n  width: 900; height: 760\n"
            "  property var items: ['nappies', 'wipes']\n  property int removed: 0\n  property int inputClicks: 0\n"
            "  ColumnLayout {\n"
            "    KestrinChip {\n      objectName: 'filterChip'\n      kind: KestrinChips.Filter\n"
            "      text: 'cream'\n      selected: root.items.indexOf('cream') >= 0\n"
            "      onClicked: root.items = KestrinChips.toggled(root.items, 'cream')\n    }\n"
            "    KestrinChip {\n      objectName: 'inputChip'\n      kind: KestrinChips.Input\n      text: 'Thandi'\n"
            "      onClicked: root.inputClicks += 1\n      onDeleteClicked: root.removed += 1\n    }\n"
            "    KestrinChip {\n      objectName: 'statusChip'\n      kind: KestrinChips.Status\n      text: 'Sent'\n"
            "    }\n  }\n}\n");
        QVERIFY(root);
        // Looked up once and used after the click too: the mark is part of the chip even when
        // unselected, only hidden.
        QQuickItem *check = findItem(item("filterChip"), QStringLiteral("chipCheckMark"));
        QVERIFY(!check->isVisible());
        click("filterChip");
        // Switching on appends at the end of the list; switching off, below, removes that entry
        // and leaves the others in order.
        QCOMPARE(root->property("items").toStringList(), (QStringList{"nappies", "wipes", "cream"}));
        QVERIFY(check->isVisible());
        click("filterChip");
        QCOMPARE(root->property("items").toStringList(), (QStringList{"nappies", "wipes"}));

        // Searched inside this chip, as other chips have an item of the same name: the status chip
        // has a hidden one. A search of the whole window could return the wrong cross.
        clickItem(findItem(item("inputChip"), QStringLiteral("chipDelete")), QStringLiteral("input chip's cross"));
        QCOMPARE(root->property("removed").toInt(), 1);
        QCOMPARE(root->property("inputClicks").toInt(), 0);

        // A status chip is a label, so neither Tab nor a click gives it the focus.
        QCOMPARE(item("statusChip")->property("focusPolicy").toInt(), int(Qt::NoFocus));
        QVERIFY(!findItem(item("statusChip"), QStringLiteral("chipDelete"))->isVisible());
    }

    // A pale accent's pill, a solid pill and a count badge: their texts read
    // on what they stand on, in light and after a switch to dark; a chip that
    // keeps its design's colours keeps them.
    void chipAndBadgeTextsRead() {
        // The theme is one shared instance and not part of the environment, so the test sets light
        // itself instead of relying on the state it finds.
        KestrinTheme *theme = KestrinTheme::instance();
        theme->setDark(false, false);
        QObject *root = load(
            "import QtQuick\nimport QtQuick.Layouts\nimport Kestrin.Shared\n"
            "Rectangle {\n  width: 900; height: 760\n  color: KestrinTheme.card.color\n"
            "  ColumnLayout {\n"
            "    KestrinChip {\n      objectName: 'paleChip'\n      kind: KestrinChips.Status\n      text: 'Pending'\n"
            "      accent: KestrinTheme.accents.sky\n    }\n"
            "    KestrinChip {\n      objectName: 'solidChip'\n      kind: KestrinChips.Choice\n      text: 'Paid'\n"
            "      selectedStyle: KestrinChips.Filled\n      selected: true\n      accent: KestrinTheme.accents.sky\n    }\n"
            "    KestrinChip {\n      objectName: 'keptChip'\n      kind: KestrinChips.Choice\n      text: 'Pending'\n"
            "      selectedStyle: KestrinChips.Filled\n      selected: true\n      keepInk: true\n"
            "      accent: KestrinTheme.accents.sky\n    }\n"
            "    KestrinCountBadge {\n      objectName: 'badge'\n      count: 3\n    }\n"
            "  }\n}\n");
        QVERIFY(root);
        // The chip's fill is laid over the card's colour before measuring, since a see-through
        // fill looks different on each ground. The card colour is read at each call and so follows
        // the switch to dark.
        const auto shownOn = [](QQuickItem *chip) {
            return fillOver(chip->property("fillColor").value<QColor>(), {KestrinTheme::instance()->values()
                                                                               .value(QStringLiteral("card"))
                                                                               .toMap()
                                                                               .value(QStringLiteral("color"))
                                                                               .value<QColor>()});
        };
        // A label that is not found gives an invalid QColor instead of a crash.
        const auto labelOf = [](QQuickItem *holder, const char *name) {
            QQuickItem *label = findItem(holder, QString::fromLatin1(name));
            return label ? label->property("color").value<QColor>() : QColor();
        };
        // Light comes first, so the dark round measures chips that were made in light and had to
        // change while on screen.
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            // Gives the colours time to reach their new values before they are read.
            m_env->settle(200);
            for (const char *name : {"paleChip", "solidChip"}) {
                QQuickItem *chip = item(QString::fromLatin1(name));
                QVERIFY(chip);
                const QColor ink = labelOf(chip, "chipLabel");
                QVERIFY2(leastContrast(ink, shownOn(chip)) >= kReadableContrast,
                         qPrintable(QStringLiteral("%1 %2: %3").arg(dark).arg(QLatin1String(name), ink.name())));
            }
            // keepInk holds the label at white in both themes, even on the same accent for which
            // the solid chip must find a readable ink.
            QCOMPARE(labelOf(item("keptChip"), "chipLabel"), QColor(Qt::white));
            QQuickItem *badge = item("badge");
            const QColor digits = labelOf(badge, "badgeText");
            // The badge is measured against its own colour directly, without laying it over the
            // card.
            QVERIFY2(contrastRatio(digits, badge->property("color").value<QColor>()) >= kReadableContrast,
                     qPrintable(digits.name()));
        }
        // Light again: the pale pill's text is a deeper shade of the sky, not the dark theme's.
        theme->setDark(false, false);
        m_env->settle(200);
        const QColor light = labelOf(item("paleChip"), "chipLabel");
        // A lower luminance is a darker colour. Measured after light, dark and light again, it
        // shows that the ink is worked out anew at each switch and does not keep its dark value.
        QVERIFY(relativeLuminance(light) < relativeLuminance(QColor::fromRgba(0xFFA5D4DC)));
    }
};

// Supplies main() and runs the private slots as tests. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
