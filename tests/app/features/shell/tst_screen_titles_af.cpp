// What an Afrikaans user reads: the app runs with the Afrikaans catalogue the
// build compiled from app/l10n/kestrin_af.ts (every message of it translates
// as written there), and every screen of the route table, opened in
// Afrikaans as a user who reaches it, shows its title and its main action in
// Afrikaans. A route of the table without its Afrikaans texts below fails.
// The texts are written out here as the user reads them, so a catalogue
// entry that drifts from them fails too.
#include "route_table_check.h"

#include "features/shell/kestrin_staff_app.h"
#include "test_waits.h"

#include <QFile>
#include <QHash>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace route_table;
using kestrin::test::DemoUser;

namespace {

// A screen's title (where the title is the record's own name, its first fixed
// heading) and its main action (a button's or field's text, or the name a
// screen reader gives an icon button); no action where the screen has none.
// `tap` opens the screen the way a user does where the route alone lacks what
// the screen shows (the item of the screen below to tap).
struct Texts {
    QString title;
    QString action;
    QString tap;
};

const QHash<QString, Texts> &afrikaans() {
    static const QHash<QString, Texts> texts{
        {"/login", {"Kestrin Personeel", "Teken in"}},
        {"/waiting", {"Amper daar!", "Kyk weer"}},
        {"/home", {"Vinnige aksies", "Skryf kind in"}},
        {"/classes", {"Klasse", "Teken vandag aan"}},
        {"/classes/:classId", {"Kinders", "Teken vandag aan"}},
        {"/calendar", {"Kalender", "Voeg gebeurtenis by"}},
        {"/families", {"Families", "Voeg familie by"}},
        {"/announcements", {"Aankondigings", "Nuut"}},
        {"/messages", {"Boodskappe", "Nuwe boodskap"}},
        {"/gallery", {"Foto's", "Deel foto's"}},
        {"/admin", {"Admin", "Personeel-bestuur"}},
        {"/profile", {"Persoonlike inligting", "Teken uit"}},
        {"/child/:childId", {"Besonderhede", "Daaglikse log"}},
        {"/child/:childId/incidents", {"Amahle Dlamini — Voorvalle", "Rapporteer voorval", "incidentsAction"}},
        {"/incident/new", {"Rapporteer voorval", "Dien verslag in"}},
        {"/daily-log/:classId", {"Daaglikse log", "Vorige dag"}},
        {"/weekly-content/:classId", {"Weeklikse beplanner", "Stoor week"}},
        {"/messages/thread/:threadId", {"Skryf 'n boodskap…", "Stuur"}},
        {"/photos/gallery", {"Foto's", "Deel foto's"}},
        {"/photos/upload", {"Deel foto's", "Tik om foto's te kies"}},
        {"/admin/incidents", {"Voorvalverslae", "Nuwe voorval"}},
        {"/families/:familyId", {"KINDERS", "Koppel kind"}},
        {"/billing", {"Rekenings", "Genereer\nfakture"}},
        {"/billing/templates", {"Fooi-sjablone", "Voeg sjabloon by"}},
        {"/billing/settings", {"Rekening-instellings", "Stoor instellings"}},
        {"/billing/invoices", {"Fakture", "Soek op kind of familie…"}},
        {"/billing/invoices/:id", {"Periode", "Teken betaling aan"}},
        {"/billing/overdue", {"Agterstallig", ""}},
        {"/billing/generate", {"Genereer fakture", "Genereer fakture"}},
        {"/add-child", {"Voeg kind by", "Stoor"}},
        {"/admin/staff", {"Personeel-bestuur", "Genereer uitnodigingskode"}},
        {"/admin/children", {"Bestuur kinders", "Voeg kind by"}},
        {"/admin/invite-codes", {"Ouer-uitnodigingskodes", "Genereer kode"}},
        {"/admin/audit", {"Ouditlogboek", ""}},
        {"/admin/school-settings", {"Skoolinstellings", "Wysig"}},
        {"/admin/classes", {"Bestuur klasse", "Voeg klas by"}},
        {"/admin/classes/:classId", {"Kinders", "Teken vandag aan"}},
    };
    return texts;
}

// The user who opens a row here: signed out for the login, the user waiting
// for a school for the waiting screen, else the owner (who reaches every
// other screen). Rows that only give way to another location are left out:
// the screen they land on has its own row.
bool opensHere(const Row &row, Who &who) {
    if (row.kind == Kind::Redirect)
        return false;
    for (Who w : {Who::SignedOut, Who::Owner, Who::Waiting})
        if (row.who.contains(w)) {
            who = w;
            return true;
        }
    return false;
}

// The name a screen reader gives the item (Accessible.name), when it has one.
QString accessibleName(const QQuickItem *item) {
    for (const QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    return {};
}

// Some visible item under `page` shows `text`: as its text, its field's hint
// or the name a screen reader reads for it.
bool shows(QQuickItem *page, const QString &text) {
    QList<QQuickItem *> todo{page};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (item->property("text").toString() == text || item->property("placeholderText").toString() == text ||
            accessibleName(item) == text)
            return true;
        todo << item->childItems();
    }
    return false;
}

// Every text the screens show under `page`, for a failure's message.
QStringList shownTexts(QQuickItem *page) {
    QStringList out;
    QList<QQuickItem *> todo{page};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (!item || !item->isVisible())
            continue;
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && !out.contains(text))
            out << text;
        todo << item->childItems();
    }
    return out;
}

struct Message {
    QString context, source;
    QStringList forms; // one, or the plural forms
    bool plural = false;
};

// The finished messages of a catalogue.
QList<Message> messagesOf(const QString &path) {
    QList<Message> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context;
    Message current;
    bool inMessage = false, finished = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"name" && !inMessage) {
                context = xml.readElementText();
            } else if (xml.name() == u"message") {
                inMessage = true;
                current = Message{context, {}, {}, xml.attributes().value("numerus") == u"yes"};
            } else if (xml.name() == u"source" && inMessage) {
                current.source = xml.readElementText();
            } else if (xml.name() == u"translation" && inMessage) {
                finished = xml.attributes().value("type").isEmpty();
                if (!current.plural) {
                    current.forms << xml.readElementText();
                    continue;
                }
                while (xml.readNextStartElement())
                    if (xml.name() == u"numerusform")
                        current.forms << xml.readElementText();
                    else
                        xml.skipCurrentElement();
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            inMessage = false;
            if (finished && !current.forms.isEmpty() && !current.forms.first().isEmpty())
                out << current;
        }
    }
    return out;
}

} // namespace

class TestScreenTitlesAf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_harness = std::make_unique<ScreenHarness>(ScreenOptions{.language = QStringLiteral("af"),
                                                                  .failOnWarningsAtEnd = false});
        QVERIFY(m_harness->waitFor(QStringLiteral("loginScreen")));
    }

    // The app in Afrikaans runs with the catalogue the build compiled from
    // kestrin_af.ts, and every message of that file reads as written there.
    void shippedCatalogueIsLoaded() {
        QCOMPARE(m_harness->app().localeName(), QStringLiteral("af"));
        const QTranslator *translator = m_harness->app().localizations().translator();
        QVERIFY(translator && !translator->isEmpty());
        QFile shipped(translator->filePath());
        QFile built(QStringLiteral(KESTRIN_BINARY_DIR "/app/kestrin_af.qm"));
        QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(translator->filePath()));
        QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(built.fileName()));
        QVERIFY2(shipped.readAll() == built.readAll(), "the catalogue in the app is not the one the build compiled");

        const QList<Message> messages = messagesOf(QStringLiteral(KESTRIN_SOURCE_DIR "/app/l10n/kestrin_af.ts"));
        QVERIFY(messages.size() > 500);
        QStringList wrong;
        for (const Message &m : messages) {
            const QByteArray context = m.context.toUtf8(), source = m.source.toUtf8();
            if (!m.plural) {
                const QString shown = QCoreApplication::translate(context.constData(), source.constData());
                if (shown != m.forms.first())
                    wrong << QStringLiteral("%1: %2 → %3").arg(m.context, m.source, shown);
                continue;
            }
            // Afrikaans takes the first form for one, the second otherwise.
            for (int n : {1, 3}) {
                const QString shown = QCoreApplication::translate(context.constData(), source.constData(), nullptr, n);
                const QString want = m.forms.value(n == 1 ? 0 : 1).replace(QStringLiteral("%n"), QString::number(n));
                if (shown != want)
                    wrong << QStringLiteral("%1: %2 (%3) → %4").arg(m.context, m.source, QString::number(n), shown);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void titles_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("who");
        // Signed out first, then the owner, then the user waiting for a school.
        for (Who order : {Who::SignedOut, Who::Owner, Who::Waiting})
            for (int i = 0; i < rows().size(); ++i) {
                Who who;
                if (opensHere(rows().at(i), who) && who == order)
                    QTest::addRow("%s %s", whoName(who), qPrintable(rows().at(i).location)) << i << int(who);
            }
    }

    void titles() {
        QFETCH(int, row);
        QFETCH(int, who);
        const Row &r = rows().at(row);
        QVERIFY2(afrikaans().contains(r.pattern), qPrintable("no Afrikaans texts for " + r.pattern));
        const Texts want = afrikaans().value(r.pattern);
        ScreenHarness &h = *m_harness;
        QVERIFY(becomes(Who(who)));

        QString why;
        if (r.kind == Kind::Pushed) {
            if (h.location() != r.from)
                QVERIFY2(h.go(r.from), qPrintable("went to " + h.location() + " instead of " + r.from));
            const QString tapped = want.tap.isEmpty() ? r.tap : want.tap;
            if (tapped.isEmpty()) {
                QVERIFY2(h.push(r.location, r.extra), qPrintable("went to " + h.location()));
            } else {
                QVERIFY(QTest::qWaitFor([&] { return loadingItem(h.currentPage()).isEmpty(); },
                                        kestrin::test::kPatienceMs));
                QQuickItem *tap = h.scrollTo(tapped);
                QVERIFY2(tap, qPrintable("no " + tapped + " to tap"));
                QVERIFY(h.click(tap));
                KESTRIN_TRY_COMPARE(h.location(), r.location);
            }
        } else {
            QVERIFY2(h.go(r.location), qPrintable("went to " + h.location()));
        }
        QVERIFY2(screenShown(h, r.screen, why), qPrintable(why));

        QQuickItem *page = h.currentPage();
        QVERIFY2(QTest::qWaitFor([&] { return shows(page, want.title); }, kestrin::test::kPatienceMs),
                 qPrintable(r.location + ": no \"" + want.title + "\" among " + shownTexts(page).join(u" | ")));
        if (!want.action.isEmpty())
            QVERIFY2(shows(page, want.action),
                     qPrintable(r.location + ": no \"" + want.action + "\" among " + shownTexts(page).join(u" | ")));
        if (r.pattern == QLatin1String("/billing/generate")) {
            // The billing month's picker: its help text, and its days named
            // after the field they fill in.
            QVERIFY(h.click(QStringLiteral("periodCard")));
            QQuickItem *grid = h.waitFor(QStringLiteral("datePickerGrid"));
            QVERIFY(grid);
            QCOMPARE(h.find(QStringLiteral("datePickerHelpText"))->property("text").toString(),
                     QStringLiteral("Kies faktureringsmaand"));
            QCOMPARE(accessibleName(grid), QStringLiteral("Maand/Jaar"));
            QVERIFY(h.click(QStringLiteral("datePickerCancel")));
            KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("datePickerGrid")) ||
                               !h.find(QStringLiteral("datePickerGrid"))->isVisible());
        }
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
        h.clearWarnings();
    }

    void cleanupTestCase() { m_harness.reset(); }

private:
    // The harness signed in as `who` (signed out for Who::SignedOut).
    bool becomes(Who who) {
        if (who == m_who)
            return true;
        if (m_who != Who::SignedOut && !m_harness->signOut())
            return false;
        m_who = Who::SignedOut;
        bool ok = true;
        if (who == Who::Owner)
            ok = m_harness->signInQuickly(DemoUser::Owner);
        else if (who == Who::Waiting)
            ok = m_harness->signInQuickly(DemoUser::Waiting);
        if (ok)
            m_who = who;
        return ok;
    }

    std::unique_ptr<ScreenHarness> m_harness;
    Who m_who = Who::SignedOut;
};

QTEST_MAIN(TestScreenTitlesAf)
#include "tst_screen_titles_af.moc"
