// What people type is shown as text on every screen. The demo school's
// names, subjects, titles, descriptions, captions and audit values are
// replaced (through the stand-in's store) by texts that markup would read: a
// picture from a listening local port, a link, bold, an escaped "<" and an
// "&". Each screen, opened through the real router, shows them literally
// (every text item that holds one draws plain text) and the port is never
// contacted.
#include "screen_harness.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Nearly all planted values start with this, and collect() finds them by it. The unmarked copies
// of the messages are deleted by comparing the first two characters of each body with it, so it
// has to stay at the very front there, and ordinary demo text must not contain it.
const QString kMarker = QStringLiteral("Zq");
// These ids have to match rows of the demo data: an UPDATE whose id matches no row changes nothing
// and reports no error.
const QString kSchool = QStringLiteral("5c4f2a10-0000-4000-8000-000000000001");
const QString kClass = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000c1");
const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kIncidentChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// A loopback server that counts the connections made to it.
class Listener : public QTcpServer {
public:
    Listener() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied until it gives null; taking one per signal could count too few.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                // Nothing is answered: being contacted at all is what counts, so the socket is
                // dropped once control is back in the event loop.
                socket->deleteLater();
            }
        });
        // Port 0 lets the system pick a free port. The number is known only after this call, and
        // it goes into the planted texts, so listening comes before planting.
        listen(QHostAddress::LocalHost, 0);
    }
    int connections = 0;
};

QString picture(quint16 port) { return QStringLiteral("<img src=\"http://127.0.0.1:%1/px\">").arg(port); }
// Drawing a link fetches nothing, so the listener can't notice one drawn as markup; only the text
// format check in collect() does.
QString link(quint16 port) { return QStringLiteral("<a href=\"http://127.0.0.1:%1/go\">tap</a>").arg(port); }

// The school's texts, each replaced by one carrying the marker and markup.
void plantMarkup(quint16 port) {
    auto &store = ScreenHarness::server().store();
    const QString img = picture(port), a = link(port);
    // The values fill the question marks in order, so the quotes inside the markup need no
    // escaping in the SQL. A value used twice is listed twice.
    const auto set = [&](const char *sql, const QVariantList &args) { store.exec(sql, args); };
    set("UPDATE children SET first_name = ?, last_name = ? WHERE id = ?",
        {kMarker + QStringLiteral("<b>Amahle</b>"), img + QStringLiteral("Dlamini &lt;3"), kChild});
    set("UPDATE classes SET name = ? WHERE id = ?", {kMarker + a + QStringLiteral(" Butterflies & Co"), kClass});
    set("UPDATE families SET display_name = ?, notes = ? WHERE id = ?",
        {kMarker + img + QStringLiteral("Khumalo"), kMarker + QStringLiteral("<i>notes</i>"), kFamily});
    set("UPDATE parent_records SET full_name = ? || full_name WHERE family_id = ?",
        {kMarker + QStringLiteral("<b>") + img, kFamily});
    set("UPDATE user_profiles SET full_name = ? WHERE id = ?",
        {kMarker + QStringLiteral("<i>Thandi</i>") + img, QStringLiteral("5c4f2a10-0000-4000-8000-0000000000a2")});
    set("UPDATE message_threads SET subject = ? WHERE school_id = ?", {kMarker + img + QStringLiteral(" naps"), kSchool});
    // A message keeps its text once written: the marked copies take the
    // originals' places.
    set("INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at) "
        "SELECT gen_random_uuid(), thread_id, sender_id, ? || body, read_at, created_at FROM messages",
        {kMarker + a});
    set("DELETE FROM messages WHERE substr(body, 1, length(?)) <> ?", {kMarker, kMarker});
    set("UPDATE announcements SET title = ?, body = ? WHERE school_id = ?",
        {kMarker + img + QStringLiteral("Title"), kMarker + a + QStringLiteral(" &lt; body"), kSchool});
    set("UPDATE incidents SET description = ?, body_location = ?, action_taken = ?, witnessed_by = ? WHERE school_id = ?",
        {kMarker + img + QStringLiteral("fell"), kMarker + QStringLiteral("<b>knee</b>"), kMarker + a,
         kMarker + QStringLiteral("<i>Thandi</i>"), kSchool});
    set("UPDATE calendar_events SET title = ?, description = ? WHERE school_id = ?",
        {kMarker + img + QStringLiteral("Outing"), kMarker + a, kSchool});
    set("UPDATE photos SET caption = ? WHERE school_id = ?", {kMarker + img + QStringLiteral("caption"), kSchool});
    set("UPDATE weekly_content SET theme = ?, theme_description = ? WHERE school_id = ?",
        {kMarker + img + QStringLiteral("Farm"), kMarker + QStringLiteral("<b>animals</b>"), kSchool});
    set("UPDATE audit_log SET user_email = ?, new_data = json_set(COALESCE(new_data, '{}'), '$.description', ?) "
        "WHERE school_id = ?",
        {kMarker + QStringLiteral("<b>me</b>@x"), kMarker + img + QStringLiteral("grazed"), kSchool});
    set("UPDATE fees SET name = ? WHERE school_id = ?", {kMarker + img + QStringLiteral("Fees"), kSchool});
}

// Every text item of the window (popups included) that holds the marker,
// and how each of those that does not draw plain text is drawn.
void collect(QQuickItem *item, QStringList &seen, QStringList &faults) {
    // A null root leaves both lists empty, which the caller's check on the seen texts turns into a
    // failure.
    if (!item)
        return;
    // isVisible() is also false when a parent is hidden, so texts of hidden pages are left out.
    // inherits() takes in derived types such as Label and TextArea. TextInput isn't looked at: it
    // has no text format and draws plain text only.
    if (item->isVisible() && (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))) {
        const QString text = item->property("text").toString();
        if (text.contains(kMarker)) {
            seen << text;
            // 0 is plain text. A Text left at its default has AutoText (2), which guesses from the
            // content: "Zq<b>Amahle</b>" would come out bold. So a text item that sets no format
            // counts as a fault here.
            if (item->property("textFormat").toInt() != 0)
                faults << QStringLiteral("%1 (%2) draws \"%3\" as markup")
                              .arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()), text);
        }
    }
    // Popups are reached because the overlay that holds them is itself a child of the window's
    // content item.
    for (QQuickItem *child : item->childItems())
        collect(child, seen, faults);
}

} // namespace

// One listener serves the whole run and its count is never set back, so a single contact also
// fails the rows after it: look at the first one that failed.
class TestMarkupInData : public QObject {
    Q_OBJECT

    Listener m_listener;

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, so no screen is judged with texts
        // that point at a dead port.
        QVERIFY(m_listener.isListening());
        plantMarkup(m_listener.serverPort());
    }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void screensShowDataAsWritten_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("user"); // DemoUser
        const int head = int(DemoUser::Headmaster), teacher = int(DemoUser::Teacher), owner = int(DemoUser::Owner);
        QTest::newRow("home") << "/home" << head;
        QTest::newRow("classes") << "/classes" << head;
        QTest::newRow("daily log") << "/daily-log/" + kClass << teacher;
        QTest::newRow("child") << "/child/" + kChild << head;
        // This child's name is left as it was; the marked texts come from the incidents, which are
        // replaced for the whole school.
        QTest::newRow("child incidents") << "/child/" + kIncidentChild + "/incidents" << head;
        QTest::newRow("families") << "/families" << owner;
        QTest::newRow("family") << "/families/" + kFamily << owner;
        QTest::newRow("messages") << "/messages" << teacher;
        QTest::newRow("thread") << "/messages/thread/" + kThread << teacher;
        QTest::newRow("announcements") << "/announcements" << head;
        QTest::newRow("calendar") << "/calendar" << head;
        QTest::newRow("weekly content") << "/weekly-content/" + kClass << teacher;
        QTest::newRow("audit log") << "/admin/audit" << owner;
        QTest::newRow("incidents register") << "/admin/incidents" << head;
        QTest::newRow("manage children") << "/admin/children" << head;
        QTest::newRow("manage classes") << "/admin/classes" << head;
        QTest::newRow("invoices") << "/billing/invoices" << owner;
    }
    void screensShowDataAsWritten() {
        QFETCH(QString, location);
        QFETCH(int, user);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser(user)));
        QVERIFY2(h.push(location), qPrintable(location));
        // A fixed wait, because a picture that is not fetched gives no signal to wait for.
        // Checking earlier could miss a late connection or lists still being filled.
        h.settle(1500); // lists, pictures and avatars load
        QStringList seen, faults;
        collect(h.window()->contentItem(), seen, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Without this, a screen that stayed empty would pass, having no text to find fault with.
        QVERIFY2(!seen.isEmpty(), qPrintable(location + QStringLiteral(" shows none of the planted texts")));
        QCOMPARE(m_listener.connections, 0);
        // The copy keeps location itself unchanged, as replace() edits in place; "/home" gives
        // "markup--home".
        h.saveScreenshot(QStringLiteral("markup-") + QString(location).replace(u'/', u'-'));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The planted texts arrive whole: what is drawn is what was stored.
    void namesArriveWhole() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/child/") + kChild));
        const QString first = kMarker + QStringLiteral("<b>Amahle</b>");
        // First and last name are joined by one space, exactly as plantMarkup() stored them.
        // "&lt;3" must still be five characters: decoded to "<3" it would no longer match.
        KESTRIN_TRY_VERIFY(h.showsText(first + u' ' + picture(m_listener.serverPort()) +
                                       QStringLiteral("Dlamini &lt;3")));
        QCOMPARE(m_listener.connections, 0);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestMarkupInData)
#include "tst_markup_in_data.moc"
