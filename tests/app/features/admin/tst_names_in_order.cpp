// People's names sort as the app's language sorts them: a name with an
// accent among the names of its plain letter (Élise with the E's, not after
// Z), letter case making no difference; in a table of pairs for both
// languages, and on the children list as the user sees it.
#include "screen_harness.h"
#include "support/name_order.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

// Checks one ordering at three levels: NameOrder's comparison of single pairs, sortByName against
// a stable sort with nameLess, and the tiles of the children list by their place on screen.
// NameOrder takes its language when it is made, while sortByName and nameLess follow the language
// last given to setNameOrderLanguage. That setting outlives a test, so whoever changes it reads
// the old value first and puts it back afterwards.
class TestNamesInOrder : public QObject {
    Q_OBJECT

private slots:
    void pairs_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // -1: a first, 0: either, 1: b first
        // Each case runs once per language. The language goes into a QByteArray because two plain
        // char pointers cannot be added to make the row's name.
        for (const char *language : {"en", "af"}) {
            const QByteArray l(language);
            QTest::newRow(l + ": accent beside its letter") << language << "Élise" << "Zara" << -1;
            // The base letters are equal here, so the accent alone breaks the tie.
            QTest::newRow(l + ": accent after the plain letter") << language << "Elise" << "Élise" << -1;
            QTest::newRow(l + ": accent before the next letter") << language << "Élise" << "Emma" << -1;
            // The third letter decides: ë counts as e and so comes before l. By code point ë would
            // come after it.
            QTest::newRow(l + ": ë among the e's") << language << "Zoë" << "Zola" << -1;
            QTest::newRow(l + ": letter case makes no difference") << language << "amahle" << "Amahle" << 0;
            // By code point every capital precedes the small letters, which would put Bongani
            // first.
            QTest::newRow(l + ": lower case before later capitals") << language << "amahle" << "Bongani" << -1;
            QTest::newRow(l + ": a shorter name first") << language << "Liam" << "Liam O'Brien" << -1;
            QTest::newRow(l + ": a first name before a longer one") << language << "Mia Jacobs" << "Miam" << -1;
            // Ç counts as C, so the second letter decides: e comes before h, Çelik is first, and
            // the order is 1.
            QTest::newRow(l + ": ç with the c's") << language << "Chloé" << "Çelik" << 1;
        }
    }
    void pairs() {
        QFETCH(QString, language);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const NameOrder names(language);
        const int got = names.compare(a, b);
        // Only the sign of the result is compared, so any negative or positive number will do.
        QCOMPARE(got < 0 ? -1 : got > 0 ? 1 : 0, order);
        // Swapping the names must turn the sign round, and a tie must stay a tie.
        const int back = names.compare(b, a);
        QCOMPARE(back < 0 ? -1 : back > 0 ? 1 : 0, -order);
        // Sorting by the names' keys gives the same order; names that sort
        // alike keep theirs.
        const QString before = nameOrderLanguage();
        setNameOrderLanguage(language);
        // The list starts with b first, so a row with order -1 passes only if the sort really
        // moves something.
        QStringList list{b, a};
        sortByName(list, [](const QString &name) { return name; });
        // Put back before the comparison below, because a failing QCOMPARE leaves the function at
        // once.
        setNameOrderLanguage(before);
        // A tie expects b, a, the order the list started in: Amahle stays before amahle.
        const QStringList expected = order < 0 ? QStringList{a, b} : QStringList{b, a};
        QCOMPARE(list, expected);
    }

    // A long list sorted by the names' keys is in the order the pairwise
    // comparison gives, rows of names that sort alike in the order they came.
    void sortByNameAsCompared() {
        QStringList names;
        const QStringList stems{"Élise", "elise", "Zoë", "Zola", "Çelik", "Chloé", "amahle", "Amahle", "Liam",
                                "Liam O'Brien", "Ångström", "Ōta", "bongani", "Bongani", "Mia Jacobs", "Miam"};
        // There are 16 stems and 7 shares no factor with 16, so the step reaches each stem before
        // repeating. For i = 1 it takes stem 7 and gives "Amahle 1"; every third name has no
        // suffix, so i = 0 and i = 48 both give "Élise". Such repeats put ties in the list.
        for (int i = 0; i < 300; ++i)
            names << stems.at((i * 7) % stems.size()) + (i % 3 == 0 ? QString() : QStringLiteral(" %1").arg(i % 5));
        struct Row {
            QString name;
            // The place in the unsorted list, which tells rows of equal names apart and so shows
            // whether ties kept their order.
            int came = 0;
        };
        QList<Row> rows;
        for (int i = 0; i < names.size(); ++i)
            rows.append({names.at(i), i});
        for (const char *language : {"en", "af"}) {
            const QString before = nameOrderLanguage();
            setNameOrderLanguage(QString::fromLatin1(language));
            QList<Row> byKeys = rows;
            sortByName(byKeys, [](const Row &r) { return r.name; });
            QList<Row> byPairs = rows;
            // The reference sort has to be stable too, or ties could differ without either order
            // being wrong.
            std::stable_sort(byPairs.begin(), byPairs.end(),
                             [](const Row &a, const Row &b) { return nameLess(a.name, b.name); });
            setNameOrderLanguage(before);
            // Equal sizes keep the index valid for both lists in the loop below.
            QCOMPARE(byKeys.size(), byPairs.size());
            for (qsizetype i = 0; i < byKeys.size(); ++i) {
                QCOMPARE(byKeys.at(i).name, byPairs.at(i).name);
                QCOMPARE(byKeys.at(i).came, byPairs.at(i).came);
            }
        }
    }

    void followsTheLanguageSet() {
        const QString before = nameOrderLanguage();
        setNameOrderLanguage(QStringLiteral("af"));
        QCOMPARE(nameOrderLanguage(), QStringLiteral("af"));
        // Asked both ways round, so a nameLess that gave one fixed answer would fail.
        QVERIFY(nameLess(QStringLiteral("Élise"), QStringLiteral("Zara")));
        QVERIFY(!nameLess(QStringLiteral("Zara"), QStringLiteral("Élise")));
        setNameOrderLanguage(before);
    }

    // Élise, enrolled with the Butterflies, is listed between Daniel and Emma.
    void eliseOnTheChildrenList_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("af") << QStringLiteral("af");
    }
    void eliseOnTheChildrenList() {
        QFETCH(QString, language);
        // Both language rows insert the same child, so each starts from a fresh server.
        ScreenHarness::resetServer();
        // Inserted before the harness signs in, so she is already there when the list is first
        // read.
        ScreenHarness::server().store().insertRow(
            QStringLiteral("children"), json{{"school_id", standin::StandinServer::kDemoSchoolId},
                                             {"class_id", standin::StandinServer::kDemoClassId},
                                             {"first_name", "Élise"},
                                             {"last_name", "Joubert"},
                                             {"date_of_birth", "2022-07-14"}});
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        QVERIFY(h.waitFor(QStringLiteral("childAdminTile")));
        QStringList shown;
        // Runs again until it returns true, and `shown` keeps the names of the last try for the
        // checks below.
        KESTRIN_TRY_VERIFY([&] {
            QList<QQuickItem *> tiles;
            for (QQuickItem *tile : h.findAll(QStringLiteral("childAdminTile")))
                if (tile->isVisible())
                    tiles << tile;
            // The order in which tiles are found need not be their order on screen, so they are
            // sorted by height.
            std::sort(tiles.begin(), tiles.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            shown.clear();
            for (QQuickItem *tile : tiles)
                shown << tile->property("name").toString();
            // (The rows in view come a few a frame: the one after hers too.)
            const qsizetype at = shown.indexOf(QStringLiteral("Élise Joubert"));
            return at >= 0 && at + 1 < shown.size();
        }());
        const qsizetype elise = shown.indexOf(QStringLiteral("Élise Joubert"));
        // She needs a neighbour on both sides before the two lookups below may index them; a
        // failure prints the names seen.
        QVERIFY2(elise > 0 && elise + 1 < shown.size(), qPrintable(shown.join(", ")));
        QCOMPARE(shown[elise - 1], QStringLiteral("Daniel Pretorius"));
        QCOMPARE(shown[elise + 1], QStringLiteral("Emma Fourie"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestNamesInOrder)
#include "tst_names_in_order.moc"
