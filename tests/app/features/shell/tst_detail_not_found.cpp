// A detail location whose id names nothing (a word, a blank, the id of no
// row) shows "Not found" with a way back, on every detail screen, instead
// of loading for ever; the way back leaves the screen.
#include "screen_harness.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin::test;

namespace {

// The first visible item named `name` at or under `root`.
QQuickItem *visibleUnder(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleUnder(child, name))
            return found;
    return nullptr;
}

const QString kNoRow = QStringLiteral("5c4f2a10-0000-4000-8000-00000000ffff");

} // namespace

class TestDetailNotFound : public QObject {
    Q_OBJECT

private slots:
    void badIdShowsNotFound_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("id");
        const QList<std::pair<const char *, QString>> routes{
            {"invoice", QStringLiteral("/billing/invoices/%1")},
            {"child profile", QStringLiteral("/child/%1")},
            {"class detail", QStringLiteral("/admin/classes/%1")},
            {"child incidents", QStringLiteral("/child/%1/incidents")},
            {"family detail", QStringLiteral("/families/%1")},
        };
        for (const auto &[name, pattern] : routes) {
            QTest::addRow("%s, a word", name) << pattern << QStringLiteral("word");
            QTest::addRow("%s, a blank", name) << pattern << QStringLiteral("%20");
            // A child's incidents list by the child's id: an unknown child has
            // an empty list, which shows at once.
            if (pattern != QStringLiteral("/child/%1/incidents"))
                QTest::addRow("%s, the id of no row", name) << pattern << kNoRow;
        }
    }
    void badIdShowsNotFound() {
        QFETCH(QString, pattern);
        QFETCH(QString, id);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/home")));
        const QString location = pattern.arg(id);
        QVERIFY(h.push(location));
        QQuickItem *notFound = h.waitFor(QStringLiteral("notFound"));
        QVERIFY2(notFound, qPrintable(location + " shows no \"Not found\""));
        QVERIFY(h.showsText(notFound, QStringLiteral("Not found")));
        h.settle(300);
        QQuickItem *back = visibleUnder(notFound, QStringLiteral("emptyStateAction"));
        QVERIFY(back);
        const QString shown = h.location();
        QVERIFY(h.click(back));
        KESTRIN_TRY_VERIFY(h.location() != shown);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // An invoice opened by its id alone (no line handed over) shows that line.
    void invoiceOpenedByIdShowsTheLine() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        const auto rows = ScreenHarness::server().store().query(
            QStringLiteral("SELECT id FROM fee_assignments ORDER BY created_at LIMIT 1"));
        QVERIFY(!rows.isEmpty());
        const QString id = QString::fromStdString(rows.first()["id"].get<std::string>());
        QVERIFY(h.go(QStringLiteral("/home")));
        QVERIFY(h.push(QStringLiteral("/billing/invoices/") + id));
        QVERIFY(h.waitFor(QStringLiteral("headerAmount")));
        QVERIFY(!h.find(QStringLiteral("notFound")) || !h.find(QStringLiteral("notFound"))->isVisible());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestDetailNotFound)
#include "tst_detail_not_found.moc"
