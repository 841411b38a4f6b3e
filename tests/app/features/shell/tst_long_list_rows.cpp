// The rows of the long lists (the invoices, manage children, the audit log),
// as they scroll through hundreds of them: each row makes only what it
// shows (no hidden chip, badge, label or picture waiting in it), lays itself
// out without layouts or controls, clips nothing, draws no layer of its own
// and decodes a picture at the size it is drawn; and it still shows what
// its record holds.
#include "item_reach.h"
#include "screen_harness.h"

#include "test_waits.h"

#include <QQuickItem>
#include <QtMath>
#include <QTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

// Opens each of three long lists as the demo owner and inspects the row items the running screen
// has made, rather than the QML source. One data table drives both tests: it says where a list is,
// how to tell its rows from other children of its content, what a row must show and what it opens.
// The first test passes each visible row through the build check and then through the list's own
// content check. The second focuses the topmost row and presses Space. The table carries
// std::function values, and QTest columns take only types known to the meta-object system, hence
// these declarations.
Q_DECLARE_METATYPE(std::function<bool(QQuickItem *)>)
Q_DECLARE_METATYPE(std::function<QString(QQuickItem *)>)

namespace {

QList<QQuickItem *> under(QQuickItem *root) { return itemTree(root); }

// Whether `row` shows `text` (in an item shown).
bool showsText(QQuickItem *row, const QString &text) {
    // The whole string has to match: a row with "Fee 12" does not show "Fee 1". A Text item keeps
    // its full string in `text` even when it is drawn elided, so a shortened label still matches.
    for (QQuickItem *item : under(row))
        if (item->isVisible() && item->property("text").toString() == text)
            return true;
    return false;
}

// Finds hidden items too, so null means the item was not built at all; the allergy badge and photo
// checks rely on that.
QQuickItem *named(QQuickItem *row, const QString &name) {
    for (QQuickItem *item : under(row))
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QString describe(QQuickItem *item) {
    // An item without a `text` property leaves the last brackets empty.
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), item->property("text").toString());
}

// Whether `item` is inside the circle of an avatar with a photo (the shared
// avatar keeps its photo and its initials, one of them hidden).
bool inAvatar(QQuickItem *item) {
    // The walk starts at the parent, so the circle itself is not excused: a hidden avatarCircle
    // still counts as a fault.
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->objectName() == QLatin1String("avatarCircle"))
            return true;
    return false;
}

// What is wrong with how `row` is built: empty when nothing.
QString faultIn(QQuickItem *row) {
    // Stops at the first fault, so a failing run names one item per row, and mending it may bring
    // up the next.
    for (QQuickItem *item : under(row)) {
        // isVisible() is the effective state: children of a hidden parent read as hidden too.
        // Opacity plays no part in it.
        if (!item->isVisible() && !inAvatar(item))
            return QStringLiteral("built but hidden: ") + describe(item);
        if (item->clip())
            return QStringLiteral("clips: ") + describe(item);
        // `layer` is a grouped property that exists on items whether or not it is used, so its
        // `enabled` flag decides.
        auto *layer = item->property("layer").value<QObject *>();
        if (layer && layer->property("enabled").toBool())
            return QStringLiteral("a layer: ") + describe(item);
        // inherits() goes by class name and takes in subclasses, so RowLayout and ColumnLayout are
        // both caught here, and Button by the control check below, without Qt's private headers.
        if (item->inherits("QQuickLayout"))
            return QStringLiteral("a layout: ") + describe(item);
        if (item->inherits("QQuickControl"))
            return QStringLiteral("a control: ") + describe(item);
        if (item->inherits("QQuickImageBase")) {
            const QSize decoded = item->property("sourceSize").toSize();
            // Without an explicit sourceSize, an Image reports the loaded picture's own size, so a
            // large photo in a small item fails here. An empty size fails too. Rounding up allows
            // for fractional layouts: an item 40.5 wide accepts 41 pixels but not 42.
            if (decoded.isEmpty() || decoded.width() > qCeil(item->width()) || decoded.height() > qCeil(item->height()))
                return QStringLiteral("a picture of %1x%2 drawn at %3x%4: %5")
                    .arg(decoded.width())
                    .arg(decoded.height())
                    .arg(item->width())
                    .arg(item->height())
                    .arg(describe(item));
        }
    }
    return {};
}

} // namespace

class TestLongListRows : public QObject {
    Q_OBJECT
private slots:
    // Both tests read this table, so a list added here gets both checks. `shows` returns a message
    // instead of a bool so that the failure can name the field that is absent.
    void rowsMakeOnlyWhatTheyShow_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("listName");
        // Whether an item of the list's content is one of its rows.
        QTest::addColumn<std::function<bool(QQuickItem *)>>("isRow");
        // What a row must show of its record (a failure's text, or empty).
        QTest::addColumn<std::function<QString(QQuickItem *)>>("shows");
        // What a row opens.
        QTest::addColumn<QString>("opens");

        QTest::newRow("invoices") << QStringLiteral("/billing/invoices") << QStringLiteral("invoiceList")
                                  << std::function<bool(QQuickItem *)>([](QQuickItem *item) {
                                         // A property the item lacks gives an invalid QVariant,
                                         // which keeps out other children of the content item.
                                         return item->property("invoiceId").isValid();
                                     })
                                  << std::function<QString(QQuickItem *)>([](QQuickItem *row) -> QString {
                                         // The expected texts are the row's own properties, so the
                                         // check compares what a row was given with what it draws.
                                         for (const char *role : {"childName", "amountText", "feeName", "statusLabel", "dueLine"})
                                             if (!showsText(row, row->property(role).toString()))
                                                 return QStringLiteral("no ") + QLatin1String(role);
                                         return {};
                                     })
                                  << QStringLiteral("invoiceDetailScreen");
        QTest::newRow("manage children") << QStringLiteral("/admin/children") << QStringLiteral("childList")
                                         << std::function<bool(QQuickItem *)>([](QQuickItem *item) {
                                                return item->objectName() == QLatin1String("childAdminTile");
                                            })
                                         << std::function<QString(QQuickItem *)>([](QQuickItem *row) -> QString {
                                                if (!showsText(row, row->property("name").toString()) ||
                                                    !showsText(row, row->property("detail").toString()))
                                                    return QStringLiteral("no name or age");
                                                // The badge only where a severe allergy is.
                                                const bool allergy = row->property("allergy").toBool();
                                                QQuickItem *badge = named(row, QStringLiteral("allergyBadge"));
                                                // Fails both ways: an allergy without a badge, and a
                                                // badge without an allergy. The text is looked up
                                                // only once the first half has shown that the badge
                                                // exists, so showsText() never gets null here.
                                                if (allergy != (badge != nullptr) || (allergy && !showsText(badge, QStringLiteral("ALLERGY"))))
                                                    return QStringLiteral("the allergy badge is wrong");
                                                // Initials, or the photo without them.
                                                const bool photo = !row->property("photoUrl").toString().isEmpty();
                                                if (!photo && !showsText(row, row->property("initials").toString()))
                                                    return QStringLiteral("no initials");
                                                // A photo item must exist exactly when there is a
                                                // photo address; one built for a child without a
                                                // photo is a fault.
                                                if (photo != (named(row, QStringLiteral("avatarPhoto")) != nullptr))
                                                    return QStringLiteral("the photo is wrong");
                                                return {};
                                            })
                                         << QStringLiteral("childProfileScreen");
        QTest::newRow("audit log") << QStringLiteral("/admin/audit") << QStringLiteral("auditList")
                                   << std::function<bool(QQuickItem *)>([](QQuickItem *item) {
                                          return item->objectName().startsWith(QLatin1String("auditTile_"));
                                      })
                                   << std::function<QString(QQuickItem *)>([](QQuickItem *row) -> QString {
                                          // The icon is checked like the words: some shown item
                                          // must have the icon's name as its `text`.
                                          for (const char *role : {"actionText", "tableLabel", "actor", "iconName"})
                                              if (!showsText(row, row->property(role).toString()))
                                                  return QStringLiteral("no ") + QLatin1String(role);
                                          for (const char *role : {"summary", "time"}) {
                                              const QString text = row->property(role).toString();
                                              // These two may be empty in a record, and then
                                              // nothing is asked of the row.
                                              if (!text.isEmpty() && !showsText(row, text))
                                                  return QStringLiteral("no ") + QLatin1String(role);
                                          }
                                          return {};
                                      })
                                   << QStringLiteral("auditDetail");
    }
    void rowsMakeOnlyWhatTheyShow() {
        QFETCH(QString, location);
        QFETCH(QString, listName);
        QFETCH(std::function<bool(QQuickItem *)>, isRow);
        QFETCH(std::function<QString(QQuickItem *)>, shows);

        ScreenHarness h({.size = QSize(1100, 1400)});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(location));
        QQuickItem *list = h.waitFor(listName);
        QVERIFY(list);
        // `count` is the number of records in the model, not of rows built, so the rows themselves
        // are waited for separately below.
        KESTRIN_TRY_VERIFY(list->isVisible() && list->property("count").toInt() >= 5);
        h.settle(300);

        auto *content = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        QList<QQuickItem *> rows;
        // The condition may run several times while waiting; clearing first keeps a row from being
        // collected twice.
        KESTRIN_TRY_VERIFY([&] {
            rows.clear();
            for (QQuickItem *child : content->childItems())
                if (child->isVisible() && isRow(child))
                    rows << child;
            return rows.size() >= 5;
        }());
        for (QQuickItem *row : rows) {
            // The build is checked before the content, so a row with both kinds of fault reports
            // the build fault.
            const QString fault = faultIn(row);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            const QString missing = shows(row);
            QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in ") + describe(row)));
            QVERIFY2(row->height() > 0, qPrintable(describe(row)));
        }
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A row is reached with Tab and opened with Space, as a button is.
    void rowsOpenWithTheKeyboard_data() { rowsMakeOnlyWhatTheyShow_data(); }
    void rowsOpenWithTheKeyboard() {
        QFETCH(QString, location);
        QFETCH(QString, listName);
        QFETCH(std::function<bool(QQuickItem *)>, isRow);
        QFETCH(QString, opens);

        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(location));
        QQuickItem *list = h.waitFor(listName);
        QVERIFY(list);
        auto *content = list->property("contentItem").value<QQuickItem *>();
        QQuickItem *first = nullptr;
        KESTRIN_TRY_VERIFY([&] {
            // The order of childItems() need not be the order on screen, so the topmost row is
            // picked by its y.
            for (QQuickItem *child : content->childItems())
                if (child->isVisible() && isRow(child) && (!first || child->y() < first->y()))
                    first = child;
            return first != nullptr;
        }());
        // The row itself, or the tile it holds, takes the focus.
        QQuickItem *target = first;
        // Takes the first item in the row's tree that accepts Tab. If none does, `target` stays
        // the row itself and the check after the loop fails with its description.
        for (QQuickItem *item : under(first))
            if (item->activeFocusOnTab()) {
                target = item;
                break;
            }
        QVERIFY2(target->activeFocusOnTab(), qPrintable(describe(first)));
        // Focus is given directly instead of by pressing Tab through the screen; activeFocusOnTab
        // above stands for being reachable. The reason passed makes it count as keyboard focus.
        target->forceActiveFocus(Qt::TabFocusReason);
        // The key press goes to whichever item has active focus, so Space must wait until the
        // target has it.
        KESTRIN_TRY_VERIFY(target->hasActiveFocus());
        h.key(Qt::Key_Space);
        QVERIFY(h.waitFor(opens));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestLongListRows)
#include "tst_long_list_rows.moc"
