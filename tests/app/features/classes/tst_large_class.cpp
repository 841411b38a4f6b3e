// A class of a thousand children: the class screen makes only the rows in
// sight (a row for every child made the window hold and draw them all, and
// the renderer kept buffers for them that grew with every opening), and
// opened again and again, what an opening made is given back when its page
// closes: the heap in use stays where the first openings left it.
#include "screen_harness.h"

#include "core/router/router.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <functional>

#include <malloc.h>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);

// The children's rows made in the window.
int rowsMade(ScreenHarness &h) {
    int made = 0;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName().startsWith(QLatin1String("childTile-")))
            ++made;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(h.window()->contentItem());
    return made;
}

double heapInUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}
} // namespace

class TestLargeClass : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A thousand more children in the class.
        ScreenHarness::server().store().execScript(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 500000 + i), '%1', '%2', 'Child ' || i, 'Many',
       date('2021-01-01', '+' || ((i * 37) % 1095) || ' days'), 'female', 1, '2024-01-15' FROM n;
)").arg(QString::fromLatin1(standin::StandinServer::kDemoSchoolId), kClass));
    }

    void aClassOpenedAgainKeepsNothingOfTheOpeningBefore() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        QList<double> heap;
        for (int opening = 0; opening < 6; ++opening) {
            QVERIFY(h.push(QStringLiteral("/classes/") + kClass));
            QQuickItem *screen = h.waitFor(QStringLiteral("classDetailScreen"));
            QVERIFY(screen);
            QQuickItem *list = h.waitFor(QStringLiteral("classChildren"));
            QVERIFY(list);
            KESTRIN_TRY_VERIFY(list->property("count").toInt() > 1000);
            h.settle(200);
            QVERIFY2(rowsMade(h) < 100, qPrintable(QString::number(rowsMade(h))));
            // Shown to its end, as a user scrolling through the class would.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            h.settle(200);
            QVERIFY2(rowsMade(h) < 100, qPrintable(QString::number(rowsMade(h))));
            QVERIFY(h.router()->pop());
            KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("classDetailScreen")));
            // The page gone, the engine's garbage collected and the heap
            // given back at rest.
            h.settle(1500);
            heap << heapInUseMb();
        }
        qInfo() << "heap in use after each opening (MB):" << heap;
        // A leaking opening keeps tens of MB each time; what settles after
        // the first openings (caches filled) stays within a few.
        QVERIFY2(heap.last() - heap.at(2) < 6,
                 qPrintable(QStringLiteral("the heap grew from %1 MB to %2 MB over three openings")
                                .arg(heap.at(2), 0, 'f', 1)
                                .arg(heap.last(), 0, 'f', 1)));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestLargeClass)
#include "tst_large_class.moc"
