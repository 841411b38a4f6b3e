// The run-time pieces a freshly set-up machine needs, met as a user meets
// them: the photo sources open their file dialog (whose folder list is a QML
// module of its own), the date and time pickers open and answer, and a sent
// message is scrolled into view.
#include "screen_harness.h"

#include "core/router/router.h"

#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// The open file dialog of a picker in the window (a dialog is no item: it
// hangs off the picker's item).
QObject *findOpenDialog(QQuickItem *item) {
    if (!item)
        return nullptr;
    for (QObject *o : item->findChildren<QObject *>(QStringLiteral("imagePickerFileDialog"), Qt::FindDirectChildrenOnly))
        if (o->property("visible").toBool())
            return o;
    for (QQuickItem *child : item->childItems())
        if (QObject *found = findOpenDialog(child))
            return found;
    return nullptr;
}

QObject *openFileDialog(ScreenHarness &h) {
    QObject *dialog = nullptr;
    QTest::qWaitFor([&] { return (dialog = findOpenDialog(h.window()->contentItem())) != nullptr; }, 5000);
    return dialog;
}

} // namespace

class TestPickersAndScrolling : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // Gallery upload: the dialog opens (its folder list loads) without a warning.
    void galleryUploadPicksAFile() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload")));
        QVERIFY(h.waitFor(QStringLiteral("galleryButton")));
        QVERIFY(h.click(QStringLiteral("galleryButton")));
        QObject *dialog = openFileDialog(h);
        QVERIFY2(dialog, qPrintable(h.warnings().join(u'\n')));
        h.settle(300);
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A child's photo: the avatar's source sheet, then the dialog.
    void avatarPhotosPickAFile_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("child") << "/child/" + kChild;
    }
    void avatarPhotosPickAFile() {
        QFETCH(QString, location);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(location == QLatin1String("/profile") ? h.go(location) : h.push(location));
        QQuickItem *tap = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QQuickItem *item : h.findAll(QStringLiteral("avatarTapArea")))
                if (item->isVisible() && item->isEnabled() && item->parentItem() &&
                    item->parentItem()->property("editable").toBool())
                    tap = item;
            return tap != nullptr;
        }(), 5000);
        QVERIFY(h.click(tap));
        QVERIFY(h.waitFor(QStringLiteral("avatarChooseFromGallery")));
        QVERIFY(h.click(QStringLiteral("avatarChooseFromGallery")));
        QObject *dialog = openFileDialog(h);
        QVERIFY2(dialog, qPrintable(h.warnings().join(u'\n')));
        h.settle(300);
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The incident's time: the date picker, then the time picker.
    void dateAndTimePickersAnswer() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/incident/new")));
        QVERIFY(h.waitFor(QStringLiteral("timeField")));
        QVERIFY(h.click(QStringLiteral("timeField")));
        QVERIFY(h.waitFor(QStringLiteral("datePickerGrid")));
        QVERIFY(h.click(QStringLiteral("datePickerOk")));
        QVERIFY(h.waitFor(QStringLiteral("timePickerHours")));
        QVERIFY(h.waitFor(QStringLiteral("timePickerMinutes")));
        QVERIFY(h.click(QStringLiteral("timePickerOk")));
        QTRY_VERIFY(!h.find(QStringLiteral("timePickerHours")) || !h.find(QStringLiteral("timePickerHours"))->isVisible());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A long conversation: the message sent is scrolled into view.
    void sentMessageIsInView() {
        auto &store = ScreenHarness::server().store();
        for (int i = 0; i < 40; ++i)
            store.exec("INSERT INTO messages (id, thread_id, sender_id, body, created_at) VALUES "
                       "(?, ?, '5c4f2a10-0000-4000-8000-0000000000a1', ?, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', ?))",
                       {QStringLiteral("5c4f2a10-0000-4000-8000-0000000077%1").arg(i, 2, 10, QLatin1Char('0')), kThread,
                        QStringLiteral("Earlier message %1\nwith a second line").arg(i),
                        QStringLiteral("-%1 minutes").arg(120 - i)});
        ScreenHarness h({.size = QSize(900, 700)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/messages/thread/") + kThread));
        QQuickItem *list = h.waitFor(QStringLiteral("messageList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() > 40);
        // Read from the top, as a user scrolling back would.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        h.settle(100);
        const QString body = QStringLiteral("On our way to the farm");
        QVERIFY(h.typeInto(QStringLiteral("messageInput"), body));
        QVERIFY(h.click(QStringLiteral("sendMessage")));
        QQuickItem *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            shown = nullptr;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->isVisible() && item->property("text").toString() == body)
                    shown = item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(list);
            if (!shown)
                return false;
            const QRectF inList = shown->mapRectToItem(list, QRectF(0, 0, shown->width(), shown->height()));
            return inList.top() >= 0 && inList.bottom() <= list->height();
        }(), 5000);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestPickersAndScrolling)
#include "tst_pickers_and_scrolling.moc"
