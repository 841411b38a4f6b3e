// The audit entry's "What changed" rows as drawn: with two or more changed
// fields, each row (its field name, its old and new value) keeps to its own
// band of the sheet, wide and narrow, with short values and values that wrap.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

// The visible text item under `root` showing exactly `text`.
QQuickItem *textItem(QQuickItem *root, const QString &text) {
    if (!root || !root->isVisible())
        return nullptr;
    if (root->inherits("QQuickText") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = textItem(child, text))
            return found;
    return nullptr;
}

// Where an item and everything visible under it is drawn, in the window
// (a text as tall as its lines, also where they run past its box).
QRectF drawn(QQuickItem *item) {
    if (!item->isVisible() || item->opacity() == 0)
        return {};
    QRectF local(0, 0, item->width(), item->height());
    if (item->inherits("QQuickText"))
        local.setHeight(std::max(item->height(), item->property("contentHeight").toReal()));
    QRectF out = item->mapRectToScene(local);
    for (QQuickItem *child : item->childItems()) {
        const QRectF r = drawn(child);
        if (!r.isEmpty())
            out = out.united(r);
    }
    return out;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestAuditDetailLayout : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    void changedRowsDoNotOverlap_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wide, short values") << QSize(1280, 860) << false;
        QTest::newRow("narrow, short values") << QSize(760, 700) << false;
        QTest::newRow("wide, wrapping values") << QSize(1280, 860) << true;
        QTest::newRow("narrow, wrapping values") << QSize(760, 700) << true;
    }
    void changedRowsDoNotOverlap() {
        QFETCH(QSize, size);
        QFETCH(bool, wraps);
        const QString id = QStringLiteral("5c4f2a10-0000-4000-8000-00000000aa01");
        const QString note = wraps ? QStringLiteral("Mild asthma, worse in winter: the inhaler is in her bag, two puffs")
                                  : QStringLiteral("Mild asthma");
        ScreenHarness::server().store().exec(
            QStringLiteral("INSERT INTO audit_log (id, school_id, table_name, record_id, action, user_email, old_data, "
                           "new_data, created_at) VALUES (?, ?, 'children', 'c', 'UPDATE', 'owner@demo.kestrin.test', ?, ?, "
                           "strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now'))"),
            {id, kSchool,
             QStringLiteral(R"({"first_name":"Zara","medical_notes":null,"photo_consent":true,"allergy_notes":"None known"})"),
             QStringLiteral(R"({"first_name":"Zoë","medical_notes":"%1","photo_consent":false,"allergy_notes":"%1"})").arg(note)});

        ScreenHarness h({.size = size});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        // Another entry's detail first: the sheet's rows are shown again with
        // this one's values (fewer rows and shorter ones before, more after).
        QVERIFY(h.click(QStringLiteral("auditTile_5c4f2a10-0000-4000-8000-000000009a02")));
        QVERIFY(h.waitFor(QStringLiteral("auditDetail")));
        h.settle(500);
        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("auditDetail")) || !h.find(QStringLiteral("auditDetail"))->isVisible());
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("auditTile_") + id));
        QQuickItem *sheet = h.waitFor(QStringLiteral("auditDetail"));
        QVERIFY(sheet);
        const QStringList fields{"first name", "medical notes", "photo consent", "allergy notes"};
        QList<QQuickItem *> rows;
        for (const QString &field : fields) {
            QQuickItem *label = nullptr;
            KESTRIN_TRY_VERIFY((label = textItem(sheet, field)) != nullptr);
            rows << label->parentItem();
        }
        h.settle(500); // the sheet's opening transition and layout
        for (int i = 0; i < rows.size(); ++i) {
            const QRectF a = drawn(rows[i]);
            QVERIFY2(!a.isEmpty(), qPrintable(fields[i]));
            for (int j = i + 1; j < rows.size(); ++j) {
                const QRectF b = drawn(rows[j]);
                QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("%1 %2,%3 %4x%5 overlaps %6 %7,%8 %9x%10")
                                                          .arg(fields[i]).arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                                                          .arg(fields[j]).arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
            }
        }
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestAuditDetailLayout)
#include "tst_audit_detail_layout.moc"
