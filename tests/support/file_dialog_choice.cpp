/*
 * Answers a picker's file dialog the way a user would, with real mouse events in the harness
 * window. The dialog is found through the item that owns it, pointed at a folder, and its rows are
 * then searched for the file. Both searches are polled, since the dialog and its rows may appear
 * late.
 */
#include "file_dialog_choice.h"

#include "screen_harness.h"
#include "test_waits.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

namespace kestrin::test {

namespace {

// Goes depth first through the visual children and looks at each item's direct object children,
// because the dialog is no item itself. Closed dialogs of other pickers are passed over.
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

// The visible row of the dialog's list that stands for `file`.
QQuickItem *rowOf(QQuickItem *under, const QUrl &file) {
    // A hidden item ends the search of its whole branch, so a row found can be clicked.
    if (!under || !under->isVisible())
        return nullptr;
    if (under->objectName().startsWith(QLatin1String("fileDialogDelegate")) &&
        under->property("file").toUrl().toLocalFile() == file.toLocalFile())
        return under;
    for (QQuickItem *child : under->childItems())
        if (QQuickItem *found = rowOf(child, file))
            return found;
    return nullptr;
}

} // namespace

QObject *waitForOpenFileDialog(ScreenHarness &h, int timeoutMs) {
    QObject *dialog = nullptr;
    // Null when none opened in time.
    static_cast<void>(
        QTest::qWaitFor([&] { return (dialog = findOpenDialog(h.window()->contentItem())) != nullptr; }, timeoutMs));
    return dialog;
}

bool chooseInFileDialog(ScreenHarness &h, QObject *dialog, const QString &file) {
    if (!dialog)
        return false;
    const QFileInfo info(file);
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(info.absolutePath()));
    QQuickItem *row = nullptr;
    if (!QTest::qWaitFor([&] { return (row = rowOf(h.window()->contentItem(), url)) != nullptr; }, kPatienceMs))
        return false;
    // The centre is worked out only after this wait, as a row still moving would be missed by the
    // click.
    h.settle(300); // the dialog's opening transition
    // A double click on a file's row chooses it, as "Open" after a click does.
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseDClick(h.window(), Qt::LeftButton, {}, centre);
    return QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, kPatienceMs);
}

QList<QUrl> writePictures(const QString &folder, int count) {
    QList<QUrl> files;
    for (int i = 0; i < count; ++i) {
        QImage image(64, 64, QImage::Format_RGB32);
        // Hues step by 40 and repeat after nine pictures: i = 8 gives 320, i = 9 gives 0 again.
        image.fill(QColor::fromHsv(i * 40 % 360, 120, 220));
        const QString path = QDir(folder).filePath(QStringLiteral("picked%1.png").arg(i));
        if (image.save(path))
            files << QUrl::fromLocalFile(path);
    }
    return files;
}

} // namespace kestrin::test
