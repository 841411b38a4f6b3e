// Own messages and the "New Message" button in the dark theme: the text
// reads against its green (at least 4.5:1), as it does in every other pair
// of the dark theme.
#include "screen_harness.h"
#include "test_waits.h"
#include "theme/contrast.h"

#include <QColor>
#include <QFloat16>
#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// The teacher signed in below has to be able to open this thread. tst_messages.cpp calls the same
// id kNaps and expects it in the list of the Butterflies' teacher.
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// Failure text only. The ratio is rounded to two decimals, so a pair at 4.498 prints as 4.50:1 and
// still fails the check against 4.5.
QString describe(const QColor &fg, const QColor &bg) {
    return QStringLiteral("%1 on %2: %3:1")
        .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb))
        .arg(contrastRatio(fg, bg), 0, 'f', 2);
}

} // namespace

class TestDarkContrast : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void newMessageButtonReads() {
        ScreenHarness h({.dark = true});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/messages")));
        QQuickItem *button = h.waitFor(QStringLiteral("newThread"));
        QVERIFY(button);
        h.settle(400); // the theme's animation
        // Both colours are looked up by property name at run time. A name the item lacks gives an
        // invalid QVariant and so a default QColor, not a compile error, so a rename in the button
        // has to be repeated here.
        const QColor fill = button->property("accent").value<QColor>();
        const QColor ink = button->property("contentColor").value<QColor>();
        QVERIFY2(contrastRatio(ink, fill) >= 4.5, qPrintable(describe(ink, fill)));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void ownMessagesRead() {
        ScreenHarness h({.dark = true});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/messages/thread/") + kThread));
        QVERIFY(h.waitFor(QStringLiteral("messageList")));
        const QString body = QStringLiteral("Nap went well today");
        QVERIFY(h.typeInto(QStringLiteral("messageInput"), body));
        QVERIFY(h.click(QStringLiteral("sendMessage")));
        QQuickItem *mine = nullptr;
        KESTRIN_TRY_VERIFY([&] {
            // A std::function because the lambda calls itself for the children. Items without a
            // "mine" or "body" property read as false and empty and are passed over; if several
            // items match, the last one visited is kept.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->isVisible() && item->property("mine").toBool() && item->property("body").toString() == body)
                    mine = item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(h.window()->contentItem());
            return mine != nullptr;
        }());
        h.settle(400);
        const QColor fill = mine->property("fillColour").value<QColor>();
        const QColor ink = mine->property("ink").value<QColor>();
        const QColor foot = mine->property("footInk").value<QColor>();
        QVERIFY2(contrastRatio(ink, fill) >= 4.5, qPrintable(describe(ink, fill)));
        QVERIFY2(contrastRatio(foot, fill) >= 4.5, qPrintable(describe(foot, fill)));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
        // Deleted by its text, since the test never learns the row's id. A check that fails above
        // returns before this line and leaves the row to cleanupTestCase().
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM messages WHERE body = ?"), {body});
    }
};

QTEST_MAIN(TestDarkContrast)
#include "tst_dark_contrast.moc"
