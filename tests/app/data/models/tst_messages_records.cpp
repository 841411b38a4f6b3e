/*
 * Checks how JSON rows become Message and MessageThread records, and how a message's time is
 * worded for display. Rows are built by a helper or parsed from literals and handed to fromRow,
 * which either returns a record to compare or throws RecordFormatError. A slot whose name ends in
 * _data feeds the slot of the same name, which Qt Test runs once per row. Clock and user id are
 * passed in as arguments, so results don't depend on the day of the run.
 */
#include "data/models/message.h"

#include <QTest>

using namespace kestrin;

namespace {
// Without readAt the key is still written, as JSON null, so an unread message differs from one
// lacking the key. The null pointer must not reach the string conversion, hence the choice between
// two Json values.
Json msg(const char *id, const char *sender, const char *createdAt, const char *readAt = nullptr) {
    Json m = {{"id", id}, {"thread_id", "t1"}, {"sender_id", sender}, {"body", "hi"}, {"created_at", createdAt}};
    m["read_at"] = readAt ? Json(readAt) : Json(nullptr);
    return m;
}
} // namespace

class TestMessagesRecords : public QObject {
    Q_OBJECT

private slots:
    void messageFromRow() {
        const QHash<QString, QString> names{{"u2", "Lerato"}};
        // The row is stripped step by step: body goes first because a message can do without it,
        // created_at last because every earlier fromRow call needs it.
        Json r = msg("m1", "u2", "2025-03-04T09:20:11.482123+00:00", "2025-03-04T10:00:00Z");
        r.erase("body");
        const auto m = Message::fromRow(r, names);
        QCOMPARE(m.body, QString(""));
        QCOMPARE(m.senderName, std::optional<QString>("Lerato"));
        // Digits beyond milliseconds are dropped: .482123 becomes 482.
        QCOMPARE(m.createdAt.toUTC(), QDateTime(QDate(2025, 3, 4), QTime(9, 20, 11, 482), Qt::UTC));
        // QDateTime equality compares instants only, so local time has to be checked separately.
        QCOMPARE(m.createdAt.timeSpec(), Qt::LocalTime);
        QVERIFY(m.readAt);
        QVERIFY(!Message::fromRow(r).senderName);
        r.erase("created_at");
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, Message::fromRow(r));
    }

    void threadFromRow_data() {
        QTest::addColumn<QString>("messages");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("lastId"); // "" for none
        QTest::newRow("no messages") << "[]" << 0 << "";
        // The marker is not JSON; threadFromRow recognises it and leaves the key out instead of
        // parsing it.
        QTest::newRow("messages absent") << "<absent>" << 0 << "";
        QTest::newRow("only own messages")
            << R"([{"id":"a","thread_id":"t1","sender_id":"me","created_at":"2025-03-01T08:00:00Z"}])" << 0 << "a";
        // Unread is 2: a has a null read_at and b has none, while c is the user's own and d was
        // read. Latest is b, since 08:00+02:00 on 3 March is 06:00 UTC, still after c on 2 March.
        QTest::newRow("latest by time, not by position")
            << R"([{"id":"a","thread_id":"t1","sender_id":"p","created_at":"2025-03-01T08:00:00Z","read_at":null},
                  {"id":"b","thread_id":"t1","sender_id":"p","created_at":"2025-03-03T08:00:00+02:00"},
                  {"id":"c","thread_id":"t1","sender_id":"me","created_at":"2025-03-02T08:00:00Z"},
                  {"id":"d","thread_id":"t1","sender_id":"p","created_at":"2025-03-01T09:00:00Z","read_at":"2025-03-01T10:00:00Z"}])"
            << 2 << "b";
    }
    void threadFromRow() {
        QFETCH(QString, messages);
        QFETCH(int, unread);
        QFETCH(QString, lastId);
        Json r = Json::parse(R"({"id":"t1","school_id":"s1","child_id":"c1","subject":null,"is_closed":null})");
        if (messages != QLatin1String("<absent>"))
            r["messages"] = Json::parse(messages.toStdString());
        // "me" is the user whose own messages don't count as unread; the map supplies sender names
        // by id.
        const auto t = MessageThread::fromRow(r, "me", {{"p", "Parent"}}, QStringLiteral("Amy Smith"));
        QCOMPARE(t.unreadCount, unread);
        QCOMPARE(t.subject, QStringLiteral("(No subject)"));
        QCOMPARE(t.isClosed, false);
        QCOMPARE(t.childName, std::optional<QString>("Amy Smith"));
        // A null QString equals an empty one, so "" in the row matches a thread with no last
        // message.
        QCOMPARE(t.lastMessage ? t.lastMessage->id : QString(), lastId);
        if (t.lastMessage && t.lastMessage->senderId == QLatin1String("p"))
            QCOMPARE(t.lastMessage->senderName, std::optional<QString>("Parent"));
    }

    // With child_id null, the child name passed in is dropped rather than shown.
    void threadWithoutChildHasNoChildName() {
        const auto t = MessageThread::fromRow(
            Json::parse(R"({"id":"t1","school_id":"s1","child_id":null,"subject":"Trip","is_closed":true})"), "me", {},
            QStringLiteral("ignored"));
        QVERIFY(!t.childName);
        QCOMPARE(t.subject, QStringLiteral("Trip"));
        QVERIFY(t.isClosed);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, MessageThread::fromRow(Json::parse(R"({"id":"t1"})"), "me", {}, {}));
        // An entry in messages must be an object; plain text rejects the whole thread instead of
        // being skipped.
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatError,
            MessageThread::fromRow(Json::parse(R"({"id":"t1","school_id":"s","messages":["x"]})"), "me", {}, {}));
    }

    void timeFormatted_data() {
        QTest::addColumn<QDateTime>("sent");
        QTest::addColumn<QString>("text");
        // "Now" is Wednesday 12 March 2025, 15:00 local time.
        QTest::newRow("today") << QDateTime(QDate(2025, 3, 12), QTime(9, 5)) << "09:05";
        QTest::newRow("just after midnight today") << QDateTime(QDate(2025, 3, 12), QTime(0, 1)) << "00:01";
        QTest::newRow("yesterday") << QDateTime(QDate(2025, 3, 11), QTime(14, 30)) << "Tue 14:30";
        // Sent 5 days and 23.5 hours before now, six dates back, so the weekday form still
        // applies.
        QTest::newRow("six whole days") << QDateTime(QDate(2025, 3, 6), QTime(15, 30)) << "Thu 15:30";
        // Exactly seven days back is where the text changes to day and month, with no time, year
        // or leading zero.
        QTest::newRow("seven whole days") << QDateTime(QDate(2025, 3, 5), QTime(15, 0)) << "5 Mar";
        QTest::newRow("weeks ago") << QDateTime(QDate(2025, 2, 3), QTime(8, 0)) << "3 Feb";
        QTest::newRow("tomorrow") << QDateTime(QDate(2025, 3, 13), QTime(8, 0)) << "Thu 08:00";
        // Future times keep the weekday form however far ahead they are; the seven-day limit works
        // only backwards.
        QTest::newRow("a month ahead") << QDateTime(QDate(2025, 4, 20), QTime(8, 0)) << "Sun 08:00";
    }
    void timeFormatted() {
        QFETCH(QDateTime, sent);
        QFETCH(QString, text);
        Message m;
        m.createdAt = sent;
        QCOMPARE(m.timeFormatted(QDateTime(QDate(2025, 3, 12), QTime(15, 0))), text);
    }

    void timeFormattedIsEnglishWhateverTheLocale() {
        // Copies the current default, so it must come before setDefault. The default is shared by
        // the whole process and is put back at the end.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        Message m;
        m.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 0));
        // Eleven days back tests the month name, the next case, two days back, the weekday name;
        // each takes its own branch.
        QCOMPARE(m.timeFormatted(QDateTime(QDate(2025, 3, 12), QTime(15, 0))), QStringLiteral("1 Mar"));
        m.createdAt = QDateTime(QDate(2025, 3, 10), QTime(8, 0));
        QCOMPARE(m.timeFormatted(QDateTime(QDate(2025, 3, 12), QTime(15, 0))), QStringLiteral("Mon 08:00"));
        QLocale::setDefault(before);
    }
};

QTEST_GUILESS_MAIN(TestMessagesRecords)
#include "tst_messages_records.moc"
