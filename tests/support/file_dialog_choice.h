#pragma once

// The app's own file dialog (a picker's, where the platform has no photo
// library) as a user answers it in a harness window: the dialog is shown
// the folder of the file, the file's row is clicked and "Open" pressed.
//
//   QVERIFY(h.click("galleryButton"));
//   QObject *dialog = waitForOpenFileDialog(h);
//   QVERIFY(chooseInFileDialog(h, dialog, picture));

#include "test_waits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace kestrin::test {

class ScreenHarness;

// The open file dialog of a picker in the window (a dialog is no item: it
// hangs off its picker's item); null when none opened within `timeoutMs`.
QObject *waitForOpenFileDialog(ScreenHarness &h, int timeoutMs = kPatienceMs);

// Shows the dialog the folder of `file`, clicks the file's row and then the
// dialog's "Open"; true when the dialog accepted and closed.
bool chooseInFileDialog(ScreenHarness &h, QObject *dialog, const QString &file);

// `count` small pictures of different colours written into `folder` as
// PNG files ("picked0.png", …), as a user would pick them; fewer when a file
// could not be written.
QList<QUrl> writePictures(const QString &folder, int count);

} // namespace kestrin::test
