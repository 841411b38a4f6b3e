// The decisions of the message screens as tables: thread ids, the unread
// badge, the thread tile, the day labels across midnight in both languages,
// which live changes reload a conversation, the child picker's filter and
// its no-match text, the new thread's check, the input after a failed send,
// and the local update of marking a thread read.
#include "child_records.h"
#include "features/messages/message_providers.h"
#include "features/messages/message_rules.h"
#include "features/messages/messages_view_model.h"
#include "features/messages/thread_view_model.h"

#include <QTest>

using namespace kestrin;

namespace {

using MaybeText = std::optional<QString>;

using kestrin::test::child;
using kestrin::test::idsOf;

// Builds a message from what a case varies. The thread is the same for all of them and the body
// comes from the id, so "m1" carries "Body of m1". Leaving out readAt means unread, and leaving
// out name means no sender name is known.
Message message(const QString &id, const QString &sender, const QDateTime &at, std::optional<QDateTime> readAt = {},
                MaybeText name = {}) {
    Message m;
    m.id = id;
    m.threadId = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");
    m.senderId = sender;
    m.body = QStringLiteral("Body of ") + id;
    m.createdAt = at;
    m.readAt = readAt;
    m.senderName = name;
    return m;
}

} // namespace

// Makes std::optional<QString> usable as a column type in changeReloads_data(). The macro has to
// stand outside every namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(MaybeText)

class TestMessageRules : public QObject {
    Q_OBJECT

private slots:
    // An id is 8-4-4-4-12 hexadecimal digits in either case with nothing around them. Ids end up
    // in the filters of backend requests (thread_id=eq. and the id), where extra text would become
    // part of the query.
    void threadIds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isId");
        QTest::newRow("a demo thread") << "5c4f2a10-0000-4000-8000-000000004201" << true;
        QTest::newRow("upper case") << "5C4F2A10-0000-4000-8000-00000000420A" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a filter smuggled in") << "5c4f2a10-0000-4000-8000-000000004201&select=*" << false;
        QTest::newRow("an or-expression") << "x,thread_id.neq.0" << false;
        // A pattern that ends in $ would accept this row, because $ also matches just before a
        // final line break. The check has to hold to the very end of the text.
        QTest::newRow("a line break after") << "5c4f2a10-0000-4000-8000-000000004201\n" << false;
        // QUuid::fromString() takes the form with braces, so parsing the text as a UUID is not
        // enough to pass this table.
        QTest::newRow("braces") << "{5c4f2a10-0000-4000-8000-000000004201}" << false;
        QTest::newRow("one digit short") << "5c4f2a10-0000-4000-8000-00000000420" << false;
        QTest::newRow("not hexadecimal") << "5c4f2a10-0000-4000-8000-00000000420g" << false;
    }
    void threadIds() {
        QFETCH(QString, text);
        QFETCH(bool, isId);
        QCOMPARE(isThreadId(text), isId);
    }

    // Zero gives an empty text, not "0". 99 is the last count written out; from 100 on the badge
    // stays at "99+".
    void unreadBadge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("many") << 1234 << "99+";
    }
    void unreadBadge() {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QCOMPARE(unreadBadgeText(count), badge);
    }

    // A closed thread keeps its unread state (the lock is the screen's);
    // a thread without messages has no time.
    void threadTile() {
        // The current time is handed in, so the result doesn't depend on the day the test runs.
        // The last message is from the same day, which is why its time shows as 09:05.
        const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
        MessageThread t;
        t.id = QStringLiteral("t1");
        t.subject = QStringLiteral("Nap times");
        t.childName = QStringLiteral("Amahle Khumalo");
        t.unreadCount = 120;
        t.isClosed = true;
        t.lastMessage = message(QStringLiteral("m1"), QStringLiteral("p"), QDateTime(QDate(2026, 3, 10), QTime(9, 5)));
        const ThreadRow row = threadRow(t, now);
        QVERIFY(row.unread);
        QVERIFY(row.closed);
        QCOMPARE(row.unreadText, QStringLiteral("99+"));
        QCOMPARE(row.timeText, QStringLiteral("09:05"));
        QCOMPARE(row.lastBody, QStringLiteral("Body of m1"));
        QCOMPARE(row.childName, QStringLiteral("Amahle Khumalo"));

        // Unread count and last message stay at their defaults here, so this covers the row of a
        // thread in which nothing has been written.
        MessageThread empty;
        empty.id = QStringLiteral("t2");
        empty.subject = QStringLiteral("(No subject)");
        const ThreadRow bare = threadRow(empty, now);
        QVERIFY(!bare.hasLast);
        QVERIFY(bare.timeText.isEmpty());
        QVERIFY(!bare.unread);
        QVERIFY(bare.unreadText.isEmpty());
        QVERIFY(bare.childName.isEmpty());
    }

    void dayLabels_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        // Has to stay the date that dayLabels() passes as today. Two days before 2 March 2026 is
        // 28 February, as 2026 has no 29th, so that row crosses a month as well. Only today and
        // yesterday get a word; older days are written out with their year.
        const QDate today(2026, 3, 2);
        QTest::newRow("today") << today << "en" << "Today";
        QTest::newRow("yesterday") << today.addDays(-1) << "en" << "Yesterday";
        QTest::newRow("two days ago") << today.addDays(-2) << "en" << "28 February 2026";
        QTest::newRow("two days ago, Afrikaans") << today.addDays(-2) << "af" << "28 Februarie 2026";
        // 3 March 2025 is 364 days before today. The day has no leading zero, and only the month's
        // name changes with the language.
        QTest::newRow("a year ago, Afrikaans") << QDate(2025, 3, 3) << "af" << "3 Maart 2025";
        QTest::newRow("a year ago") << QDate(2025, 3, 3) << "en" << "3 March 2025";
        QTest::newRow("over new year") << QDate(2025, 12, 31) << "en" << "31 December 2025";
    }
    void dayLabels() {
        QFETCH(QDate, day);
        QFETCH(QString, language);
        QFETCH(QString, label);
        QCOMPARE(dayDividerLabel(day, QDate(2026, 3, 2), language), label);
    }

    // Labels go above the first message of each local calendar day: a
    // message a minute after midnight starts a new day, one from the evening
    // before, under an hour older, is "Yesterday".
    void messageRowsAcrossMidnight() {
        const QString me = QStringLiteral("me");
        const QDate today(2026, 3, 2);
        // The days are 27 February for a, 1 March for b and c, and 2 March for d and e, so labels
        // belong above a, b and d. Only two minutes lie between c and d: the calendar day decides,
        // not the time between messages.
        const QList<Message> messages{
            message("a", "parent", QDateTime(today.addDays(-3), QTime(8, 0)), QDateTime(today, QTime(1, 0)), "Nomsa"),
            message("b", me, QDateTime(today.addDays(-1), QTime(23, 30))),
            message("c", "parent", QDateTime(today.addDays(-1), QTime(23, 59))),
            message("d", me, QDateTime(today, QTime(0, 1)), QDateTime(today, QTime(7, 0))),
            message("e", "parent", QDateTime(today, QTime(9, 15)), {}, "Nomsa")};
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
            const QList<MessageRow> rows = messageRows(messages, me, today, language);
            QCOMPARE(rows.size(), 5);
            QCOMPARE(rows[0].dayLabel, language == "en" ? QStringLiteral("27 February 2026")
                                                        : QStringLiteral("27 Februarie 2026"));
            // Compared with dayDividerLabel() so that the rows and the label rule agree in both
            // languages. The English words themselves are checked after the loop.
            QCOMPARE(rows[1].dayLabel, dayDividerLabel(today.addDays(-1), today, language));
            QVERIFY(rows[2].dayLabel.isEmpty());
            QCOMPARE(rows[3].dayLabel, dayDividerLabel(today, today, language));
            QVERIFY(rows[4].dayLabel.isEmpty());
        }
        const QList<MessageRow> rows = messageRows(messages, me, today, QStringLiteral("en"));
        QCOMPARE(rows[1].dayLabel, QStringLiteral("Yesterday"));
        QCOMPARE(rows[3].dayLabel, QStringLiteral("Today"));
        // Mine: no name shown; read once the other side read it.
        QVERIFY(rows[1].mine && !rows[1].read);
        // Both b and d are the user's own; d has a read time and b has none, which is the whole
        // difference between their read flags.
        QVERIFY(rows[3].mine && rows[3].read);
        QCOMPARE(rows[3].timeText, QStringLiteral("00:01"));
        QVERIFY(!rows[0].mine);
        QCOMPARE(rows[0].senderName, QStringLiteral("Nomsa"));
        QCOMPARE(rows[2].senderName, QStringLiteral("Parent")); // no profile found
        // Signed out: nothing is mine.
        for (const MessageRow &r : messageRows(messages, QString(), today, QStringLiteral("en")))
            QVERIFY(!r.mine);
    }

    // The five rows together are plain inequality of the two optionals. Two absent values are
    // equal, so a delete seen while signed out reloads nothing, whereas a delete seen by a
    // signed-in user does, since no sender shows it to be their own.
    void changeReloads_data() {
        QTest::addColumn<MaybeText>("sender");
        QTest::addColumn<MaybeText>("user");
        QTest::addColumn<bool>("reloads");
        const MaybeText me = QStringLiteral("me"), parent = QStringLiteral("parent");
        QTest::newRow("a parent's message") << parent << me << true;
        QTest::newRow("my own message (any device)") << me << me << false;
        QTest::newRow("a delete has no new row") << MaybeText{} << me << true;
        QTest::newRow("signed out, a parent's message") << parent << MaybeText{} << true;
        QTest::newRow("signed out, a delete") << MaybeText{} << MaybeText{} << false;
    }
    void changeReloads() {
        QFETCH(MaybeText, sender);
        QFETCH(MaybeText, user);
        QFETCH(bool, reloads);
        QCOMPARE(changeReloadsThread(sender, user), reloads);
    }

    void childPicker_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty: all, in the given order") << "" << QStringList{"z", "a", "l", "n"};
        QTest::newRow("part of a name") << "ama" << QStringList{"a"};
        // The query runs across the space, so first name and surname have to be matched as one
        // text, not each by itself.
        QTest::newRow("any letter case") << "AmAhLe KH" << QStringList{"a"};
        QTest::newRow("a surname with an apostrophe") << "o'b" << QStringList{"l"};
        QTest::newRow("a class: all its children") << "butter" << QStringList{"a", "n"};
        // "li" is found in the name Liam and in the class Butterflies, which brings in a and n.
        // Zara Naidoo has no class and no "li" in her name, so z is left out.
        QTest::newRow("name or class, order kept") << "li" << QStringList{"a", "l", "n"};
        QTest::newRow("no child without a class matches by class") << "lions" << QStringList{"l"};
        QTest::newRow("no match") << "Xolani" << QStringList{};
    }
    void childPicker() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // Zara comes first on purpose for the empty query: a filter that sorted by name or by id
        // would move her and fail the first row.
        const QList<Child> children{child("z", "Zara", "Naidoo"), child("a", "Amahle", "Khumalo", "Butterflies"),
                                    child("l", "Liam", "O'Brien", "Little Lions"),
                                    child("n", "Noah", "Smith", "Butterflies")};
        QCOMPARE(idsOf(childPickerChoices(children, query)), ids);
    }

    void noMatchKeepsTheQueryAsTyped() {
        QCOMPARE(childPickerNoMatchText(QStringLiteral("XoLani")), QStringLiteral("No children match \"XoLani\""));
        // A query may itself contain %1. If the text were built with another arg() call after the
        // query went in, that call would replace the user's characters.
        QCOMPARE(childPickerNoMatchText(QStringLiteral("%1 x")), QStringLiteral("No children match \"%1 x\""));
    }

    void newThreadCheck_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("refused");
        QTest::newRow("both") << "Nap times" << "Hello" << false;
        QTest::newRow("no subject") << "" << "Hello" << true;
        QTest::newRow("blank subject") << "   " << "Hello" << true;
        QTest::newRow("no message") << "Nap times" << "" << true;
        QTest::newRow("message of line breaks") << "Nap times" << " \n\t " << true;
        // Spaces around real text are no reason to refuse. The check only asks whether anything is
        // left once blanks are ignored.
        QTest::newRow("padded both") << "  Nap  " << "\nHello\n" << false;
    }
    void newThreadCheck() {
        QFETCH(QString, subject);
        QFETCH(QString, message);
        QFETCH(bool, refused);
        const std::optional<QString> error = newThreadError(subject, message);
        QCOMPARE(error.has_value(), refused);
        // The error is dereferenced only in refused rows. The comparison above has already
        // returned if a refused row came back without one.
        if (refused)
            QCOMPARE(*error, QStringLiteral("Subject and message are required"));
    }

    // The failed text comes back with its own spaces, and no line break is added when nothing was
    // typed since. Otherwise it goes first, with the newer text on a line below it.
    void draftAfterAFailedSend_data() {
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("typedSince");
        QTest::addColumn<QString>("draft");
        QTest::newRow("nothing typed since") << "  See you at 3  " << "" << "  See you at 3  ";
        QTest::newRow("typed on meanwhile") << "See you at 3" << "and bring a hat" << "See you at 3\nand bring a hat";
    }
    void draftAfterAFailedSend() {
        QFETCH(QString, failed);
        QFETCH(QString, typedSince);
        QFETCH(QString, draft);
        QCOMPARE(restoredDraft(failed, typedSince), draft);
    }

    // Only others' unread messages get the time; earlier read times stay.
    void markedRead() {
        const QDateTime earlier(QDate(2026, 3, 1), QTime(8, 0));
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        // One message for each case: a was read before, b is the user's own, c and d are unread
        // and from two different senders. Only c and d may take the new time of 10:00.
        const QList<Message> before{message("a", "parent", earlier, earlier), message("b", "me", earlier),
                                    message("c", "parent", earlier), message("d", "other staff", earlier)};
        const QList<Message> after = markedReadBy(before, QStringLiteral("me"), now);
        QCOMPARE(after[0].readAt, std::optional<QDateTime>(earlier));
        QCOMPARE(after[1].readAt, std::optional<QDateTime>());
        QCOMPARE(after[2].readAt, std::optional<QDateTime>(now));
        QCOMPARE(after[3].readAt, std::optional<QDateTime>(now));
        // Only the user's own messages: nothing changes.
        const QList<Message> mine{message("x", "me", earlier), message("y", "me", earlier)};
        // Compares whole messages, so a change to any compared field would show, not just one to
        // the read time.
        QCOMPARE(markedReadBy(mine, QStringLiteral("me"), now), mine);
    }
};

// Starts no GUI application, which these rules don't need. A case that used windows or items would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestMessageRules)
#include "tst_message_rules.moc"
