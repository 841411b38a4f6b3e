// The photo chooser's logic: which entries of a folder it lists and in what
// order, the folder above, the rows chosen by clicks and keys, and its model
// over a real folder.
#include "support/name_order.h"
#include "widgets/photo_chooser.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <unistd.h>

using namespace kestrin;

// Makes the struct a meta type, so the data tables of click and keyMove can hold it in columns and
// QFETCH can read it back.
Q_DECLARE_METATYPE(ChooserSelection)

namespace {

// Makes `paths` under `root`: a path ending in "/" is a folder, a picture
// name gets a small real picture, anything else a few bytes of text.
bool makeTree(const QString &root, const QStringList &paths) {
    // Returns false at the first entry that cannot be made, so the callers wrap it in QVERIFY and
    // do not go on with half a tree.
    for (const QString &path : paths) {
        if (path.endsWith(u'/')) {
            if (!QDir(root).mkpath(path))
                return false;
            continue;
        }
        // The parent folders are made first, because a path such as "album/inside.jpg" may come
        // without an entry for its folder. The result of mkpath is not looked at here: if it
        // fails, the save or open below fails too.
        const QString file = QDir(root).filePath(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The .heic and .webp names get text bytes, so the tests do not depend on an image plugin
        // that can write those formats. The listing tests still expect such files, because a
        // listing goes by the name and not by the content.
        if (isChoosablePicture(path) && !path.endsWith(QLatin1String(".heic"), Qt::CaseInsensitive) &&
            !path.endsWith(QLatin1String(".webp"), Qt::CaseInsensitive)) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            // The format is given outright, since save() would otherwise take it from the suffix.
            // Only .png gets PNG data; a name such as "six.gif" gets JPEG data, which is enough
            // for tests that look at names.
            const QByteArray format = QFileInfo(file).suffix().toLower() == QLatin1String("png") ? "PNG" : "JPEG";
            if (!image.save(file, format.constData()))
                return false;
        } else {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write("not a picture") < 0)
                return false;
        }
    }
    return true;
}

// Puts a slash after folder names, so one list comparison checks the order, the names and which
// entries are folders. The input "sub/" of makeTree comes back in the same form.
QStringList namesOf(const QList<ChooserEntry> &entries) {
    QStringList names;
    for (const ChooserEntry &entry : entries)
        names << (entry.isFolder ? entry.name + u'/' : entry.name);
    return names;
}

// Shorthand for the tables. Rows are written in ascending order, whatever order they were chosen
// in, and -1 as anchor or current stands for no row.
ChooserSelection sel(QList<int> rows, int anchor, int current) { return ChooserSelection{rows, anchor, current}; }

// A folder first, then five pictures.
const QList<bool> kRows{false, true, true, true, true, true};

} // namespace

namespace QTest {
// QCOMPARE calls this to print both values when they differ, for example {rows [2,3] anchor 2
// current 3}. It has to stand before the comparisons that use it.
template <>
char *toString(const ChooserSelection &s) {
    QStringList rows;
    for (int row : s.rows)
        rows << QString::number(row);
    // QTest frees the returned text with delete[], so it must be a copy made by qstrdup; the
    // buffer of the temporary byte array is gone once this statement ends.
    return qstrdup(QStringLiteral("{rows [%1] anchor %2 current %3}")
                       .arg(rows.join(u','))
                       .arg(s.anchor)
                       .arg(s.current)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Tests the chooser from its plain functions up to its model. A slot ending in _data fills the
// table from which the slot of the same name is run once per row. The row logic works on selection
// values alone, without a folder or a model, and the tests that need files build them in their own
// temporary folder. The model test is one long session: each step starts from the folder, choice
// and focus the step before it left, so its steps cannot be reordered freely.
class TestPhotoChooser : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The orders expected in listing_data are written for this
    // language, so it is fixed here and not left to the machine's setting.
    void initTestCase() { setNameOrderLanguage(QStringLiteral("en")); }

    void listing_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("folders first, then pictures, each by name") << QStringList{
            "b.jpg", "A.png", "Zebra/", "sub/", "c.jpeg"} << QStringList{"sub/", "Zebra/", "A.png", "b.jpg", "c.jpeg"};
        // The folder .thumbs exists only because it holds x.jpg; neither the folder nor the
        // picture inside it may show up, as a listing does not go down into folders.
        QTest::newRow("hidden files and folders are left out") << QStringList{
            ".hidden.jpg", ".git/", ".thumbs/x.jpg", "seen.jpg", "seen/"} << QStringList{"seen/", "seen.jpg"};
        // "jpg" has no suffix at all and "photo.jpg.txt" ends in another one, so only the last
        // suffix of a name counts.
        QTest::newRow("files that are no pictures are left out") << QStringList{
            "notes.txt", "report.pdf", "jpg", "scan.tiff", "movie.mov", "photo.jpg.txt", "kept.png"} << QStringList{"kept.png"};
        QTest::newRow("picture suffixes in any letter case") << QStringList{
            "ONE.JPG", "two.Jpeg", "three.PNG", "four.webp", "five.HEIC", "six.gif", "seven.bmp"}
            << QStringList{"five.HEIC", "four.webp", "ONE.JPG", "seven.bmp", "six.gif", "three.PNG", "two.Jpeg"};
        // A comparison by character code would give Ava, Emma, Zoe, eva, élise: capitals first and
        // the accented letter last.
        QTest::newRow("accents sort beside their letter, case ignored") << QStringList{
            "Zoe.jpg", "élise.jpg", "Emma.JPG", "eva.jpeg", "Ava.png"}
            << QStringList{"Ava.png", "élise.jpg", "Emma.JPG", "eva.jpeg", "Zoe.jpg"};
        QTest::newRow("a folder of no pictures lists its folders only") << QStringList{"a.txt", "Holiday/"}
                                                                        << QStringList{"Holiday/"};
        QTest::newRow("an empty folder lists nothing") << QStringList{} << QStringList{};
    }
    void listing() {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        QVERIFY(makeTree(dir.path(), tree));
        const FolderListing listing = listPictureFolder(dir.path());
        // An empty error tells a folder that holds nothing to show from one that could not be
        // read; both have no entries.
        QCOMPARE(listing.error, QString());
        QCOMPARE(namesOf(listing.entries), listed);
        for (const ChooserEntry &entry : listing.entries)
            QCOMPARE(entry.path, QDir(dir.path()).filePath(entry.name));
    }

    // A folder that cannot be read is told, not listed (and nothing breaks).
    void unreadableFolder_data() {
        QTest::addColumn<QString>("make");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file, not a folder") << "file";
        QTest::newRow("no right to read it") << "locked";
        QTest::newRow("no path at all") << "empty";
    }
    void unreadableFolder() {
        QFETCH(QString, make);
        QTemporaryDir dir;
        // The "missing" row needs no branch below: the path is named but nothing is made there.
        QString folder = QDir(dir.path()).filePath(QStringLiteral("target"));
        if (make == QLatin1String("file")) {
            QVERIFY(makeTree(dir.path(), {QStringLiteral("target")}));
        } else if (make == QLatin1String("locked")) {
            // The permission bits do not stop the superuser, so the listing would succeed and the
            // row would fail for no fault of the chooser.
            if (::geteuid() == 0)
                QSKIP("the superuser reads every folder");
            QVERIFY(makeTree(dir.path(), {QStringLiteral("target/a.jpg")}));
            // Leaves only the write right, so the folder exists and holds a picture but its
            // entries cannot be read.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner));
        } else if (make == QLatin1String("empty")) {
            folder.clear();
        }
        const FolderListing listing = listPictureFolder(folder);
        QVERIFY(!listing.error.isEmpty());
        QVERIFY(listing.entries.isEmpty());

        PhotoChooserModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A readable folder is opened first, so that the second opening has to set an error where
        // there was none.
        model.openFolder(dir.path());
        QVERIFY(model.error().isEmpty());
        model.openFolder(folder);
        QCOMPARE(model.error(), listing.error);
        QCOMPARE(model.count(), 0);
        // With no rows, a movement key has no target and is reported as not handled. The click on
        // row 0 is then past the end, and accepting has nothing to answer with; neither may change
        // the choice.
        QVERIFY(!model.pressKey(Qt::Key_Right, Qt::NoModifier, 3));
        model.click(0, Qt::NoModifier);
        model.accept();
        QCOMPARE(model.selectedCount(), 0);
        // Gives the rights back so that QTemporaryDir can empty and remove the folder when it goes
        // out of scope.
        if (make == QLatin1String("locked"))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void parentFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("parent");
        QTest::newRow("the root has none") << "/" << "";
        QTest::newRow("below the root") << "/tmp" << "/";
        QTest::newRow("a trailing slash") << "/home/staff/" << "/home";
        // The path is first reduced to /home/pictures/2024 and its last part is then dropped.
        // These folders are not made by the test, so the answer must come from the path's text.
        QTest::newRow("dots are resolved") << "/home/staff/../pictures/2024" << "/home/pictures";
        QTest::newRow("no folder") << "" << "";
    }
    void parentFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, parent);
        QCOMPARE(parentFolderOf(folder), parent);
    }

    void click_data() {
        QTest::addColumn<ChooserSelection>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<ChooserSelection>("after");
        // The modifiers are kept as int to fit a plain int column; click() turns them back into
        // Qt::KeyboardModifiers. The rows refer to kRows: row 0 is the folder and rows 1 to 5 are
        // pictures.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("a click chooses its row") << sel({}, -1, -1) << 2 << none << true << sel({2}, 2, 2);
        QTest::newRow("a click replaces the choice") << sel({1, 3}, 3, 3) << 2 << none << true << sel({2}, 2, 2);
        QTest::newRow("ctrl adds a row") << sel({2}, 2, 2) << 4 << ctrl << true << sel({2, 4}, 4, 4);
        QTest::newRow("ctrl adds a third") << sel({2, 4}, 4, 4) << 1 << ctrl << true << sel({1, 2, 4}, 1, 1);
        // Removing a row still moves the anchor and the focus to it, so both can stand on a row
        // that is not chosen.
        QTest::newRow("ctrl removes a chosen row") << sel({2, 4}, 4, 4) << 4 << ctrl << true << sel({2}, 4, 4);
        QTest::newRow("shift chooses the range from the anchor") << sel({2}, 2, 2) << 5 << shift << true
                                                                 << sel({2, 3, 4, 5}, 2, 5);
        QTest::newRow("shift backwards") << sel({4}, 4, 4) << 1 << shift << true << sel({1, 2, 3, 4}, 4, 1);
        // The range is built anew from the anchor and replaces the old one: with anchor 2, a click
        // on 3 shrinks rows 2 to 5 to rows 2 and 3. Shift moves the focus but leaves the anchor,
        // which makes this possible.
        QTest::newRow("shift again keeps the anchor") << sel({2, 3, 4, 5}, 2, 5) << 3 << shift << true
                                                      << sel({2, 3}, 2, 3);
        // The span runs from 3 down to 0, but row 0 is a folder and cannot be chosen. It still
        // takes the focus.
        QTest::newRow("a shift range passes over folders") << sel({3}, 3, 3) << 0 << shift << true << sel({1, 2, 3}, 3, 0);
        // The range from anchor 1 to row 2 is joined to what was chosen, so row 5 stays although
        // it lies outside the range.
        QTest::newRow("ctrl+shift adds the range") << sel({5}, 1, 5) << 2 << (ctrl | shift) << true
                                                   << sel({1, 2, 5}, 1, 2);
        QTest::newRow("shift without an anchor chooses the row") << sel({}, -1, -1) << 3 << shift << true
                                                                 << sel({3}, 3, 3);
        // A plain click on a folder empties the choice, yet anchor and focus move to the folder.
        // With Ctrl, as in the next row, the choice is kept and the two move alike.
        QTest::newRow("a click on a folder chooses nothing") << sel({2}, 2, 2) << 0 << none << true << sel({}, 0, 0);
        QTest::newRow("ctrl on a folder keeps the choice") << sel({2}, 2, 2) << 0 << ctrl << true << sel({2}, 0, 0);
        QTest::newRow("one photo only: ctrl chooses the one row") << sel({2}, 2, 2) << 4 << ctrl << false
                                                                  << sel({4}, 4, 4);
        QTest::newRow("one photo only: shift chooses the one row") << sel({2}, 2, 2) << 4 << shift << false
                                                                   << sel({4}, 4, 4);
        // kRows has six rows, so 6 is the first index past the end. Such an index leaves rows,
        // anchor and focus as they were.
        QTest::newRow("a row past the end changes nothing") << sel({2}, 2, 2) << 6 << none << true << sel({2}, 2, 2);
        QTest::newRow("no row changes nothing") << sel({2}, 2, 2) << -1 << ctrl << true << sel({2}, 2, 2);
    }
    void click() {
        QFETCH(ChooserSelection, before);
        QFETCH(int, row);
        QFETCH(int, modifiers);
        QFETCH(bool, multiple);
        QFETCH(ChooserSelection, after);
        QCOMPARE(clickChooserRow(before, row, Qt::KeyboardModifiers(modifiers), kRows, multiple), after);
    }

    void keyTarget_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("target");
        QTest::newRow("right") << 1 << int(Qt::Key_Right) << 10 << 4 << 2;
        QTest::newRow("left") << 1 << int(Qt::Key_Left) << 10 << 4 << 0;
        QTest::newRow("left at the start stays") << 0 << int(Qt::Key_Left) << 10 << 4 << 0;
        QTest::newRow("right at the end stays") << 9 << int(Qt::Key_Right) << 10 << 4 << 9;
        QTest::newRow("down a row") << 1 << int(Qt::Key_Down) << 10 << 4 << 5;
        // Down adds one line of columns: 7 + 4 = 11, beyond the last index 9, so the target is
        // held at 9. Up is held at 0 in the same way, as 2 - 4 would be negative.
        QTest::newRow("down past the end stops at the last") << 7 << int(Qt::Key_Down) << 10 << 4 << 9;
        QTest::newRow("up a row") << 6 << int(Qt::Key_Up) << 10 << 4 << 2;
        QTest::newRow("up past the start stops at the first") << 2 << int(Qt::Key_Up) << 10 << 4 << 0;
        QTest::newRow("home") << 6 << int(Qt::Key_Home) << 10 << 4 << 0;
        QTest::newRow("end") << 2 << int(Qt::Key_End) << 10 << 4 << 9;
        // From 0 to 12 with three columns: a page is four lines of the grid.
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 40 << 3 << 12;
        // Without a focused row the step is not added to -1, which would give 3 here; the first
        // row is taken instead. End still goes to the last row.
        QTest::newRow("the first key without focus lands on the first") << -1 << int(Qt::Key_Down) << 10 << 4 << 0;
        QTest::newRow("end without focus") << -1 << int(Qt::Key_End) << 10 << 4 << 9;
        // -1 says that the key moves nothing, which differs from a key that stays where it is,
        // such as Left on row 0.
        QTest::newRow("another key") << 1 << int(Qt::Key_X) << 10 << 4 << -1;
        QTest::newRow("an empty folder") << -1 << int(Qt::Key_Right) << 0 << 4 << -1;
        // Zero columns would make Down stand still; counted as one, it goes from 1 to 2.
        QTest::newRow("no columns counts as one") << 1 << int(Qt::Key_Down) << 10 << 0 << 2;
    }
    void keyTarget() {
        QFETCH(int, current);
        QFETCH(int, key);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, target);
        QCOMPARE(chooserKeyTarget(current, key, count, columns), target);
    }

    void keyMove_data() {
        QTest::addColumn<ChooserSelection>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<ChooserSelection>("after");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("an arrow chooses the row it lands on") << sel({1, 2}, 2, 2) << 3 << none << sel({3}, 3, 3);
        QTest::newRow("shift+arrow grows the range") << sel({2}, 2, 2) << 3 << shift << sel({2, 3}, 2, 3);
        // Here keys differ from clicks: a Ctrl-click on row 4 would add it and move the anchor,
        // while Ctrl with an arrow leaves both the choice and the anchor at 2.
        QTest::newRow("ctrl+arrow moves only the focus") << sel({2}, 2, 2) << 4 << ctrl << sel({2}, 2, 4);
        QTest::newRow("an arrow onto a folder chooses nothing") << sel({1}, 1, 1) << 0 << none << sel({}, 0, 0);
    }
    void keyMove() {
        QFETCH(ChooserSelection, before);
        QFETCH(int, row);
        QFETCH(int, modifiers);
        QFETCH(ChooserSelection, after);
        QCOMPARE(moveChooserFocus(before, row, Qt::KeyboardModifiers(modifiers), kRows, true), after);
    }

    void chooseAll() {
        // Row 0 is a folder and stays out, while anchor and focus stay on 2. The two calls below
        // must return the selection unchanged: one allows a single photo only, the other has only
        // folders.
        QCOMPARE(chooseAllRows(sel({2}, 2, 2), kRows, true), sel({1, 2, 3, 4, 5}, 2, 2));
        QCOMPARE(chooseAllRows(sel({2}, 2, 2), kRows, false), sel({2}, 2, 2));
        QCOMPARE(chooseAllRows(sel({}, -1, -1), {false, false}, true), sel({}, -1, -1));
    }

    // Thumbnails decode at the size drawn (covering it), never larger than
    // the picture; anything that is no readable picture gives none.
    void thumbnail_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("decoded");
        // To cover the box the larger of the two scales is used: 100/800 and 100/600 give 1/6, so
        // 800 x 600 becomes 133 x 100. For the tall picture it is 90/200, which gives 90 x 180.
        QTest::newRow("a large photo decodes small, covering the box") << "large.jpg" << QSize(100, 100) << QSize(133, 100);
        QTest::newRow("a tall photo covers the box's width") << "tall.png" << QSize(90, 90) << QSize(90, 180);
        QTest::newRow("a small picture is not enlarged") << "small.jpg" << QSize(100, 100) << QSize(40, 30);
        // A default QSize is invalid. As the requested size it asks for no scaling; as the decoded
        // size it means that no image is expected.
        QTest::newRow("no size asked: the whole picture") << "small.jpg" << QSize() << QSize(40, 30);
        QTest::newRow("a text file named as a picture") << "broken.jpg" << QSize(100, 100) << QSize();
        // The file holds a real PNG, so it is the name alone that has it refused.
        QTest::newRow("a picture named as something else") << "picture.txt" << QSize(100, 100) << QSize();
        QTest::newRow("a missing file") << "missing.jpg" << QSize(100, 100) << QSize();
        QTest::newRow("a folder") << "folder.jpg" << QSize(100, 100) << QSize();
    }
    void thumbnail() {
        QFETCH(QString, make);
        QFETCH(QSize, requested);
        QFETCH(QSize, decoded);
        QTemporaryDir dir;
        const QString file = dir.filePath(make);
        const auto picture = [](int w, int h) {
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            return image;
        };
        // The name from the table decides what is written. "missing.jpg" matches no branch and so
        // is never made. "broken.jpg" is written under a .txt name and then renamed, because
        // makeTree would put a real picture into a .jpg file.
        if (make == QLatin1String("large.jpg"))
            QVERIFY(picture(800, 600).save(file, "JPEG"));
        else if (make == QLatin1String("tall.png"))
            QVERIFY(picture(200, 400).save(file, "PNG"));
        else if (make == QLatin1String("small.jpg"))
            QVERIFY(picture(40, 30).save(file, "JPEG"));
        else if (make == QLatin1String("picture.txt"))
            QVERIFY(picture(40, 30).save(file, "PNG"));
        else if (make == QLatin1String("folder.jpg"))
            QVERIFY(QDir(dir.path()).mkdir(make));
        else if (make == QLatin1String("broken.jpg"))
            QVERIFY(makeTree(dir.path(), {QStringLiteral("broken.txt")}) &&
                    QFile::rename(dir.filePath(QStringLiteral("broken.txt")), file));
        const QImage image = decodeThumbnail(file, requested);
        if (!decoded.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), decoded);
        QVERIFY(thumbnailSource(file).toString().startsWith(QLatin1String("image://photothumb/")));
    }

    // The model over a real folder: clicks, keys and the answer.
    void model() {
        QTemporaryDir dir;
        // The rows used below are 0 album, 1 a.jpg, 2 b.png, 3 c.jpg and 4 d.jpg; notes.txt is not
        // listed.
        QVERIFY(makeTree(dir.path(), {"album/", "album/inside.jpg", "a.jpg", "b.png", "c.jpg", "d.jpg", "notes.txt"}));
        PhotoChooserModel model;
        // Watches the model through the whole session and turns a breach of the item model rules,
        // such as a row change without its signals, into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Records each answer. The checks below take the record out again with takeFirst, so the
        // count starts from zero for the next answer.
        QSignalSpy chosen(&model, &PhotoChooserModel::chosen);
        model.setFolderUrl(QUrl::fromLocalFile(dir.path()));
        QCOMPARE(model.folder(), QDir(dir.path()).absolutePath());
        QCOMPARE(model.count(), 5);
        QVERIFY(model.hasPictures());
        QVERIFY(model.canGoUp());
        QCOMPARE(model.data(model.index(0), PhotoChooserModel::NameRole).toString(), QStringLiteral("album"));
        QVERIFY(model.data(model.index(0), PhotoChooserModel::IsFolderRole).toBool());
        QCOMPARE(model.data(model.index(2), PhotoChooserModel::FileUrlRole).toUrl(),
                 QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("b.png"))));

        // Ctrl-clicks choose three, in any order; the answer keeps the folder's order.
        model.click(4, Qt::NoModifier);
        model.click(1, Qt::ControlModifier);
        model.click(3, Qt::ControlModifier);
        QCOMPARE(model.selectedCount(), 3);
        QVERIFY(model.data(model.index(3), PhotoChooserModel::SelectedRole).toBool());
        QVERIFY(!model.data(model.index(2), PhotoChooserModel::SelectedRole).toBool());
        // The focus follows the last click, which was row 3, and not the highest or the first
        // chosen row.
        QVERIFY(model.data(model.index(3), PhotoChooserModel::IsCurrentRole).toBool());
        QVERIFY(model.selectionText().contains(u'3'));
        model.accept();
        QCOMPARE(chosen.size(), 1);
        const QList<QUrl> files = chosen.takeFirst().first().value<QList<QUrl>>();
        QCOMPARE(files, (QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.jpg"))),
                                     QUrl::fromLocalFile(dir.filePath(QStringLiteral("c.jpg"))),
                                     QUrl::fromLocalFile(dir.filePath(QStringLiteral("d.jpg")))}));

        // Keys: Ctrl+A chooses every picture, Shift+Left narrows from the anchor.
        QVERIFY(model.pressKey(Qt::Key_A, Qt::ControlModifier, 3));
        // Five rows are listed, but the folder is not chosen with the pictures.
        QCOMPARE(model.selectedCount(), 4);
        QVERIFY(model.pressKey(Qt::Key_Home, Qt::NoModifier, 3));
        QCOMPARE(model.selectedCount(), 0); // the folder has the focus
        // Moves from the folder to row 1 and sets the anchor there; the two Shift steps then
        // stretch the range to rows 1, 2 and 3.
        QVERIFY(model.pressKey(Qt::Key_Right, Qt::NoModifier, 3));
        QVERIFY(model.pressKey(Qt::Key_Right, Qt::ShiftModifier, 3));
        QVERIFY(model.pressKey(Qt::Key_Right, Qt::ShiftModifier, 3));
        QCOMPARE(model.selectedFiles().size(), 3);
        QVERIFY(model.pressKey(Qt::Key_Space, Qt::NoModifier, 3)); // the focused row leaves the choice
        QCOMPARE(model.selectedCount(), 2);
        QVERIFY(!model.pressKey(Qt::Key_Escape, Qt::NoModifier, 3)); // left to the dialog
        // The focus is on row 3, a picture that Space has just taken out of the choice. Return
        // answers with the two rows still chosen and does not add the focused one.
        QVERIFY(model.pressKey(Qt::Key_Return, Qt::NoModifier, 3));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.takeFirst().first().value<QList<QUrl>>().size(), 2);

        // Enter on a folder opens it; Backspace goes back up with the folder in focus.
        QVERIFY(model.pressKey(Qt::Key_Home, Qt::NoModifier, 3));
        QVERIFY(model.pressKey(Qt::Key_Enter, Qt::NoModifier, 3));
        QCOMPARE(model.folder(), QDir(dir.filePath(QStringLiteral("album"))).absolutePath());
        QCOMPARE(model.count(), 1);
        // The choice belongs to the folder that was left and must not carry over, since the same
        // row numbers now mean other files.
        QCOMPARE(model.selectedCount(), 0);
        QVERIFY(chosen.isEmpty());
        QVERIFY(model.pressKey(Qt::Key_Backspace, Qt::NoModifier, 3));
        QCOMPARE(model.folder(), QDir(dir.path()).absolutePath());
        QCOMPARE(model.currentIndex(), 0);

        // A double click on a picture answers it with what else is chosen.
        model.click(1, Qt::NoModifier);
        // Row 2 was not among the chosen rows, so it replaces row 1 and the answer has one file.
        // Below, row 2 is already chosen together with row 1, so both are answered.
        model.activate(2);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.takeFirst().first().value<QList<QUrl>>().size(), 1);
        model.click(1, Qt::NoModifier);
        model.click(2, Qt::ControlModifier);
        model.activate(2);
        QCOMPARE(chosen.takeFirst().first().value<QList<QUrl>>().size(), 2);

        // With one photo only, a Ctrl-click replaces the choice and Ctrl+A does nothing.
        model.setMultiple(false);
        // Two pictures were chosen; switching to one photo has to cut the choice down at once,
        // without waiting for the next click.
        QCOMPARE(model.selectedCount(), 1);
        model.click(3, Qt::ControlModifier);
        // The key counts as handled even though the choice stays at row 3, so it is not passed on.
        QVERIFY(model.pressKey(Qt::Key_A, Qt::ControlModifier, 3));
        QCOMPARE(model.selectedFiles(), QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("c.jpg")))});

        // An address that is no local folder lists nothing.
        model.setFolderUrl(QUrl(QStringLiteral("https://example.org/photos/")));
        QVERIFY(!model.error().isEmpty());
        QCOMPARE(model.count(), 0);

        // Nothing chosen: no answer.
        model.openFolder(dir.filePath(QStringLiteral("album")));
        model.accept();
        QVERIFY(chosen.isEmpty());
    }
};

// Supplies main(). The .moc file is included after the class because a Q_OBJECT class defined in a
// .cpp file needs its generated code in the same source.
QTEST_MAIN(TestPhotoChooser)
#include "tst_photo_chooser.moc"
