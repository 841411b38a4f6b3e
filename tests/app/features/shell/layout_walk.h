#pragma once

// Every screen of the route table (route_table_check.h), as every demo user
// who reaches it sees it, in one window size: light and dark, English and
// Afrikaans. No two texts, icons, pictures or fields of the screen are drawn
// over each other, and nothing reaches out of its card
// (ScreenHarness::overlaps, outsideCards). The look and the language are
// switched in place, as a user does on the profile screen, one at a time:
// the four looks of a screen go light English, dark English, dark
// Afrikaans, light Afrikaans, and the next screen starts where the last
// ended and goes back the other way. In the look a screen ends in, every
// list or page of it that scrolls is moved down a view at a time and looked
// at again, to its end.

#include "route_table_check.h"

#include "item_reach.h"

#include "../../core/backend/task_wait.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/theme_mode_provider.h"

#include <QPointer>

#include <algorithm>
#include <functional>

namespace layout_walk {

using namespace route_table;

struct Look {
    bool dark;
    QString language;
};

inline QString lookName(const Look &look) {
    return QStringLiteral("%1 %2").arg(look.dark ? QStringLiteral("dark") : QStringLiteral("light"), look.language);
}

// The rows of the table that show a screen of their own to one of `people`
// (a redirect lands on a screen that has its row), each once for the window size.
inline void addScreens(const QList<Who> &people) {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("who");
    for (Who who : people)
        for (int i = 0; i < rows().size(); ++i)
            if (rows().at(i).who.contains(who) && rows().at(i).kind != Kind::Redirect)
                QTest::addRow("%s %s", whoName(who), qPrintable(rows().at(i).location)) << i << int(who);
}

// The look and the language of one app, switched in place.
class Looks {
public:
    // A new app: light, English.
    void reset() {
        m_dark = false;
        m_language = QStringLiteral("en");
    }

    // Goes through the four looks, starting from the one the app shows; in
    // each, waits until `ready` finds what the screen shows (an empty
    // answer; else why it is not there). The layout's problems, each with
    // its look.
    QStringList walk(ScreenHarness &h, const std::function<QString()> &ready) {
        QStringList found;
        const QString there = m_language;
        const QString other = there == QLatin1String("en") ? QStringLiteral("af") : QStringLiteral("en");
        const QList<Look> order{{m_dark, there}, {m_dark, other}, {!m_dark, other}, {!m_dark, there}};
        for (const Look &look : order) {
            const QString failed = set(h, look);
            if (!failed.isEmpty())
                return {lookName(look) + ": " + failed};
            QString why;
            if (!QTest::qWaitFor([&] { return (why = ready()).isEmpty(); }, kestrin::test::kPatienceMs))
                return found << lookName(look) + ": " + why;
            if (!h.waitForStillLayout())
                return found << lookName(look) + ": the layout does not come to rest";
            for (const QString &problem : h.overlaps() + h.outsideCards())
                found << lookName(look) + ": " + problem;
        }
        // What lies below the first screenful, in the look the walk ended in.
        for (const QString &problem : belowTheFold(h))
            found << lookName(order.last()) + ", scrolled: " + problem;
        return found;
    }

    // Every list or page of the window that scrolls up and down is moved
    // down a view at a time (a few views at most) and looked at again in
    // each place, then put back at its top.
    static QStringList belowTheFold(ScreenHarness &h) {
        constexpr int kViews = 4;
        QStringList found;
        QList<QPointer<QQuickItem>> scrolling;
        for (QQuickItem *item : kestrin::test::itemTree(h.window()->contentItem()))
            if (item->inherits("QQuickFlickable") && item->isVisible() && item->property("interactive").toBool() &&
                item->property("contentHeight").toReal() + item->property("bottomMargin").toReal() > item->height() + 1)
                scrolling << item;
        for (const QPointer<QQuickItem> &view : scrolling) {
            if (!view || !view->isVisible())
                continue;
            const qreal top = view->property("contentY").toReal();
            for (int step = 0; step < kViews && view; ++step) {
                const qreal at = view->property("contentY").toReal();
                // The last place it scrolls to, its margin below the content included.
                const qreal end = view->property("originY").toReal() + view->property("contentHeight").toReal() +
                                  view->property("bottomMargin").toReal() - view->height();
                const qreal next = std::min(at + view->height() * 0.9, end);
                if (next <= at + 0.5)
                    break;
                view->setProperty("contentY", next);
                if (!h.waitForStillLayout())
                    return found << "the layout does not come to rest";
                // Part of the way down, rows pass under a floating button.
                const bool rests = next >= end - 0.5;
                using Floating = ScreenHarness::Floating;
                for (const QString &problem : h.overlaps(rests ? Floating::Checked : Floating::PassesOver) +
                                                  h.outsideCards())
                    if (!found.contains(problem))
                        found << problem;
            }
            if (view) {
                view->setProperty("contentY", top);
                h.waitForStillLayout();
            }
        }
        return found;
    }

private:
    QString set(ScreenHarness &h, const Look &look) {
        using kestrin::ThemeMode;
        if (look.dark != m_dark) {
            ::testing::await(h.container().notifier(kestrin::themeModeProvider)
                                 .setMode(look.dark ? ThemeMode::Dark : ThemeMode::Light));
            m_dark = look.dark;
        }
        if (look.language != m_language) {
            ::testing::await(h.container().notifier(kestrin::localeProvider).setLocale(look.language));
            m_language = look.language;
            if (h.app().localeName() != look.language)
                return "the app runs in " + h.app().localeName();
        }
        return {};
    }

    bool m_dark = false;
    QString m_language = QStringLiteral("en");
};

class Walk {
public:
    explicit Walk(QSize size) : m_size(size) {}

    // Opens the data row's screen and looks at it in the four looks.
    void check() {
        QFETCH(int, row);
        QFETCH(int, who);
        const Row &r = rows().at(row);
        ScreenHarness *h = open(Who(who));
        QVERIFY2(h, "could not sign in");
        show(*h, r);
        if (QTest::currentTestFailed())
            return;
        const QStringList found = m_looks.walk(*h, [&] {
            QString why;
            return screenShown(*h, r.screen, why) ? QString() : why;
        });
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 at %2×%3:\n")
                                                 .arg(r.location)
                                                 .arg(m_size.width())
                                                 .arg(m_size.height()) +
                                             found.join(u'\n')));
        QVERIFY2(h->unexpectedWarnings().isEmpty(), qPrintable(h->unexpectedWarnings().join(u'\n')));
        h->clearWarnings();
    }

    void close() { m_harness.reset(); }

private:
    ScreenHarness *open(Who who) {
        if (m_harness && m_who == who)
            return m_harness.get();
        m_harness.reset();
        ScreenOptions options;
        options.size = m_size;
        options.language = QStringLiteral("en");
        ScreenHarness::keepAppDebugLines();
        m_harness = std::make_unique<ScreenHarness>(options);
        m_who = who;
        m_looks.reset();
        const bool ok = signInAs(*m_harness, who);
        if (!ok)
            m_harness.reset();
        return m_harness.get();
    }

    // Shows the row's screen, opened as a user meets it.
    void show(ScreenHarness &h, const Row &r) {
        QString why;
        if (r.kind != Kind::Pushed) {
            QVERIFY2(h.go(r.location), qPrintable("went to " + h.location()));
            QVERIFY2(screenShown(h, r.screen, why), qPrintable(why));
            return;
        }
        QVERIFY2(h.go(r.from), qPrintable("went to " + h.location() + " instead of " + r.from));
        QVERIFY(QTest::qWaitFor([&] { return h.currentPage() != nullptr; }, kestrin::test::kPatienceMs));
        if (r.tap.isEmpty()) {
            QVERIFY2(h.push(r.location, r.extra), qPrintable("went to " + h.location()));
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return loadingItem(h.currentPage()).isEmpty(); }, kestrin::test::kPatienceMs),
                     qPrintable(r.from + " is still loading"));
            QQuickItem *tap = h.scrollTo(r.tap);
            QVERIFY2(tap, qPrintable("no " + r.tap + " to tap"));
            QVERIFY(h.click(tap));
            KESTRIN_TRY_COMPARE(h.location(), r.location);
        }
        QVERIFY2(screenShown(h, r.screen, why), qPrintable(why));
    }

    QSize m_size;
    std::unique_ptr<ScreenHarness> m_harness;
    Who m_who = Who::SignedOut;
    Looks m_looks;
};

// The app's smallest window, and a wide one.
inline const QSize kNarrow{720, 560};
inline const QSize kWide{1400, 950};

} // namespace layout_walk
