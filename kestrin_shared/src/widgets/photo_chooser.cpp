/*
 * Lists one folder as rows for a view, folders first and then pictures, and keeps track of which
 * pictures are chosen. The selection rules are free functions that take a ChooserSelection and
 * return a new one; the model feeds them clicks and keys and applies the result in setSelection(),
 * which notifies the view. openFolder() replaces the rows and clears the selection, since row
 * numbers mean nothing in another listing. Thumbnails take a separate path: a row only offers an
 * image provider address, and the picture is decoded on the thread pool when the view asks for it.
 * accept() ends the choice by emitting the chosen files.
 */
#include "photo_chooser.h"

#include "support/name_order.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QQuickAsyncImageProvider>
#include <QRunnable>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>

namespace kestrin {

namespace {

// The folder shown last in this run: the next chooser opens there.
QString &lastFolder() {
    // Shared by all models of the process: openFolder() writes it and openStartFolder() reads it.
    static QString folder;
    return folder;
}

// The ends may come in either order, and rows that are out of range or not choosable are skipped.
// From 5 to 2 with a folder at row 3 gives 2, 4, 5. The result is ascending, which merged() and
// setMultiple() keep up.
QList<int> chosenIn(int from, int to, const QList<bool> &choosable) {
    QList<int> rows;
    for (int row = qMin(from, to); row <= qMax(from, to); ++row)
        if (row >= 0 && row < choosable.size() && choosable[row])
            rows.append(row);
    return rows;
}

QList<int> merged(QList<int> a, const QList<int> &b) {
    a.append(b);
    std::sort(a.begin(), a.end());
    // std::unique() only drops equal neighbours, so the sort has to come first: {1, 4} and {2, 4}
    // become 1, 2, 4.
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

bool isChoosable(int row, const QList<bool> &choosable) {
    return row >= 0 && row < choosable.size() && choosable[row];
}

} // namespace

bool isChoosablePicture(const QString &fileName) {
    static const QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp"),
                                      QStringLiteral("heic")};
    const int dot = fileName.lastIndexOf(u'.');
    // This covers a name without a dot (-1) and one whose only dot comes first (0), such as
    // ".png". Only the name is judged, never the content: "a.JPG" passes whatever it holds.
    if (dot <= 0)
        return false;
    return suffixes.contains(fileName.mid(dot + 1).toLower());
}

FolderListing listPictureFolder(const QString &folder) {
    FolderListing listing;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists()) {
        listing.error = QCoreApplication::translate("PhotoChooser", "This folder does not exist.");
        return listing;
    }
    if (!info.isDir()) {
        listing.error = QCoreApplication::translate("PhotoChooser", "This is not a folder.");
        return listing;
    }
    // On Unix a folder needs the execute permission as well before its entries can be reached;
    // being readable only yields their names.
    if (!info.isReadable() || !info.isExecutable()) {
        listing.error = QCoreApplication::translate("PhotoChooser", "This folder cannot be opened.");
        return listing;
    }
    // Names only: nothing listed is opened here. Hidden entries are left out
    // (QDir::Hidden is not asked for), and so are broken links.
    const QDir dir(info.absoluteFilePath());
    const QFileInfoList found = dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QList<ChooserEntry> folders;
    QList<ChooserEntry> pictures;
    for (const QFileInfo &entry : found) {
        // A leading dot is tested separately because not every platform treats such names as
        // hidden.
        if (entry.isHidden() || entry.fileName().startsWith(u'.'))
            continue;
        if (entry.isDir())
            folders.append({entry.fileName(), entry.absoluteFilePath(), true});
        else if (entry.isFile() && isChoosablePicture(entry.fileName()))
            pictures.append({entry.fileName(), entry.absoluteFilePath(), false});
    }
    const NameOrder order(nameOrderLanguage());
    const auto byName = [&order](const ChooserEntry &a, const ChooserEntry &b) {
        const int c = order.compare(a.name, b.name);
        // Names the language's order ranks as equal fall back to a plain comparison. Without it
        // their order could differ between listings, as the folder is read unsorted and
        // std::sort() does not keep the order of equals.
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(pictures.begin(), pictures.end(), byName);
    listing.entries = folders + pictures;
    return listing;
}

QString parentFolderOf(const QString &folder) {
    if (folder.isEmpty())
        return QString();
    // By the path alone: the folder need not exist any more.
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // An empty result means there is nowhere to go up to, and goUp() then does nothing.
    if (QDir(cleaned).isRoot())
        return QString();
    // cleanPath() has removed a trailing slash by now. That matters because path() of "/a/b/" is
    // "/a/b", the folder itself, while path() of "/a/b" is "/a".
    const QString parent = QFileInfo(cleaned).path();
    return parent == cleaned ? QString() : parent;
}

// --- Choosing rows -----------------------------------------------------------

ChooserSelection clickChooserRow(const ChooserSelection &selection, int row, Qt::KeyboardModifiers modifiers,
                                 const QList<bool> &choosable, bool multiple) {
    // A row outside the list changes nothing, not even the focus.
    if (row < 0 || row >= choosable.size())
        return selection;
    ChooserSelection next = selection;
    next.current = row;
    // In single mode both modifiers are ignored, so each click ends in the plain case below and at
    // most one row is chosen.
    const bool ctrl = multiple && (modifiers & Qt::ControlModifier);
    const bool shift = multiple && (modifiers & Qt::ShiftModifier);
    if (shift) {
        // Shift ranges grow from the anchor, which stays where it is: with anchor 2, Shift on 5
        // chooses 2 to 5, and Shift on 0 after that chooses 0 to 2. Without a usable anchor the
        // clicked row becomes it.
        const int from = selection.anchor >= 0 && selection.anchor < choosable.size() ? selection.anchor : row;
        const QList<int> range = chosenIn(from, row, choosable);
        // Shift alone replaces the earlier choice; Ctrl with Shift adds the range to it.
        next.rows = ctrl ? merged(selection.rows, range) : range;
        next.anchor = from;
        return next;
    }
    // Any click without Shift moves the anchor, even onto a folder or onto a row that Ctrl is
    // about to unchoose.
    next.anchor = row;
    if (ctrl) {
        // Ctrl on a folder moves the focus and anchor but leaves the chosen pictures alone.
        if (isChoosable(row, choosable)) {
            if (next.rows.contains(row))
                next.rows.removeAll(row);
            else
                next.rows = merged(next.rows, {row});
        }
        return next;
    }
    // A plain click on a folder clears the choice.
    next.rows = isChoosable(row, choosable) ? QList<int>{row} : QList<int>{};
    return next;
}

// Returns the row a key leads to, or -1 for a key that moves nothing, which pressKey() reports as
// not handled. With 10 items in 4 columns, Down from 8 aims at 12 and stops at 9, and Up from 2
// aims at -2 and stops at 0.
int chooserKeyTarget(int current, int key, int count, int columns, int pageRows) {
    if (count <= 0)
        return -1;
    // A view without a layout yet may pass 0 columns; Up and Down would then stay on the same row.
    columns = qMax(1, columns);
    if (current < 0 || current >= count) {
        // The first key into a grid without focus lands on its first row
        // (End on its last).
        switch (key) {
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        case Qt::Key_Home: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return 0;
        case Qt::Key_End:
            return count - 1;
        default:
            return -1;
        }
    }
    int target = current;
    switch (key) {
    case Qt::Key_Left: target = current - 1; break;
    case Qt::Key_Right: target = current + 1; break;
    case Qt::Key_Up: target = current - columns; break;
    case Qt::Key_Down: target = current + columns; break;
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return count - 1;
    case Qt::Key_PageUp: target = current - columns * qMax(1, pageRows); break;
    case Qt::Key_PageDown: target = current + columns * qMax(1, pageRows); break;
    default: return -1;
    }
    // A move up or down past the edge stops at the first or last row; left
    // and right past it stay put.
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        return target < 0 || target >= count ? current : target;
    return qBound(0, target, count - 1);
}

ChooserSelection moveChooserFocus(const ChooserSelection &selection, int row, Qt::KeyboardModifiers modifiers,
                                  const QList<bool> &choosable, bool multiple) {
    if (row < 0 || row >= choosable.size())
        return selection;
    // Ctrl alone moves the focus and keeps both the chosen rows and the anchor, so that Space can
    // then add or remove a distant row.
    if (multiple && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        ChooserSelection next = selection;
        next.current = row;
        return next;
    }
    // Otherwise a move acts like a click. Only Shift is passed on, so Ctrl+Shift with an arrow
    // replaces the choice with the range instead of adding to it.
    return clickChooserRow(selection, row, modifiers & Qt::ShiftModifier, choosable, multiple);
}

ChooserSelection chooseAllRows(const ChooserSelection &selection, const QList<bool> &choosable, bool multiple) {
    if (!multiple)
        return selection;
    ChooserSelection next = selection;
    // Folders are skipped, and focus and anchor stay. In an empty list the range runs from 0 to
    // -1, and chosenIn() rejects both rows.
    next.rows = chosenIn(0, int(choosable.size()) - 1, choosable);
    return next;
}

// --- Thumbnails -------------------------------------------------------------------

namespace {

// Used both to register the provider and to build addresses; the two must agree or no thumbnail is
// found.
constexpr const char *kThumbnailProvider = "photothumb";

// Decodes one thumbnail on the thread pool and hands it to its response on
// the response's own thread: a response dropped meanwhile is never touched.
class ThumbnailJob : public QObject, public QRunnable {
    Q_OBJECT
public:
    ThumbnailJob(QString file, QSize size) : m_file(std::move(file)), m_size(size) {}
    // Runs on a pool thread, so it works only on its own copies of the file name and size. The
    // pool deletes the job afterwards, as is the default for a QRunnable.
    void run() override {
        QImage image = decodeThumbnail(m_file, m_size);
        // A file that cannot be read shows as nothing (the tile keeps its
        // placeholder) rather than as an error of the view.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        emit done(image);
    }
signals:
    void done(const QImage &image);

private:
    QString m_file;
    QSize m_size;
};

class ThumbnailResponse : public QQuickImageResponse {
public:
    ThumbnailResponse(const QString &file, const QSize &size) {
        auto *job = new ThumbnailJob(file, size);
        // Connected before the job starts, so its signal cannot be missed. The queued call stores
        // the image on the response's thread, and only then does finished() tell the engine that
        // textureFactory() may be asked.
        connect(job, &ThumbnailJob::done, this, [this](const QImage &image) {
            m_image = image;
            emit finished();
        }, Qt::QueuedConnection);
        QThreadPool::globalInstance()->start(job);
    }
    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }

private:
    QImage m_image;
};

class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override {
        // Undoes the encoding made by thumbnailSource(). The engine takes over the returned
        // response.
        return new ThumbnailResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    }
};

} // namespace

QImage decodeThumbnail(const QString &file, const QSize &size) {
    const QFileInfo info(file);
    // The path arrives as text in an image address, so the listing's rule is applied again here:
    // only an existing file with a picture's suffix is opened. Everything else gives a null image.
    if (!info.isFile() || !isChoosablePicture(info.fileName()))
        return {};
    QImageReader reader(file);
    // Applies the orientation stored in the picture, such as that of a phone photo taken upright.
    // size() and setScaledSize() still work on the picture as stored, before turning.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && size.isValid() && size.width() > 0 && size.height() > 0) {
        // The flag for 90 degrees is a bit also contained in the values for 270 degrees and for
        // the mirrored quarter turns, so this one test finds every case where width and height
        // swap.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        // Covers the thumbnail's box; never scaled up.
        const QSize covering = shown.scaled(size, Qt::KeepAspectRatioByExpanding);
        // For a 4000x3000 photo stored turned and a 150x150 box, the shown size is 3000x4000 and
        // the covering size 150x200. The reader is therefore given 200x150, and read() turns the
        // result to 150x200. A picture of unknown size, or a request without one, is read at full
        // size.
        if (covering.width() < shown.width())
            reader.setScaledSize(turned ? covering.transposed() : covering);
    }
    QImage image = reader.read();
    return image;
}

QUrl thumbnailSource(const QString &file) {
    // Slashes are encoded too, so "/a b.jpg" becomes "%2Fa%20b.jpg", and a "#" or "?" in a name
    // cannot cut the address short. Both values go into one arg() call on purpose: with two
    // chained calls, a "%2" from the encoded path could be taken for a placeholder.
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(QLatin1String(kThumbnailProvider), QString::fromLatin1(QUrl::toPercentEncoding(file))));
}

void installThumbnails(QQmlEngine *engine) {
    // The engine owns the provider. It is added once, so further models on the same engine keep
    // using the first; an object made outside QML has no engine and is skipped.
    if (engine && !engine->imageProvider(QLatin1String(kThumbnailProvider)))
        engine->addImageProvider(QLatin1String(kThumbnailProvider), new ThumbnailProvider);
}

// --- The model -----------------------------------------------------------------

PhotoChooserModel::PhotoChooserModel(QObject *parent) : QAbstractListModel(parent) {}

// The engine is not yet known in the constructor, so the provider is installed here.
void PhotoChooserModel::componentComplete() { installThumbnails(qmlEngine(this)); }

int PhotoChooserModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PhotoChooserModel::data(const QModelIndex &index, int role) const {
    // Rejects indexes of another model or beyond the current rows, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChooserEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return entry.name;
    case FileUrlRole: return QUrl::fromLocalFile(entry.path);
    case IsFolderRole: return entry.isFolder;
    case SelectedRole: return m_selection.rows.contains(index.row());
    case IsCurrentRole: return m_selection.current == index.row();
    case ThumbnailRole: return entry.isFolder ? QUrl() : thumbnailSource(entry.path);
    default: return {};
    }
}

QHash<int, QByteArray> PhotoChooserModel::roleNames() const {
    return {{NameRole, "name"},
            {FileUrlRole, "fileUrl"},
            {IsFolderRole, "isFolder"},
            {SelectedRole, "selected"},
            {IsCurrentRole, "isCurrent"},
            {ThumbnailRole, "thumbnail"}};
}

void PhotoChooserModel::setFolderUrl(const QUrl &folder) {
    // Only folders of this computer: any other address shows as no folder.
    openFolder(folder.isLocalFile() ? folder.toLocalFile() : QString());
}

bool PhotoChooserModel::hasPictures() const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const ChooserEntry &e) { return !e.isFolder; });
}

void PhotoChooserModel::setMultiple(bool on) {
    if (on == m_multiple)
        return;
    m_multiple = on;
    if (!m_multiple && m_selection.rows.size() > 1) {
        ChooserSelection next = m_selection;
        // Rows are kept in ascending order, so the topmost chosen picture stays: {3, 5, 8} becomes
        // {3}.
        next.rows = next.rows.mid(0, 1);
        setSelection(next);
    }
    emit multipleChanged();
}

QString PhotoChooserModel::selectionText() const {
    if (m_selection.rows.isEmpty())
        return m_multiple ? QCoreApplication::translate("PhotoChooser", "Click photos to choose them; Ctrl or Shift to choose several.")
                          : QCoreApplication::translate("PhotoChooser", "Click a photo to choose it.");
    return QCoreApplication::translate("PhotoChooser", "%n photo(s) chosen", nullptr, int(m_selection.rows.size()));
}

void PhotoChooserModel::openFolder(const QString &folder) {
    // The argument may refer to an entry's own path (from activate()) or to lastFolder(), both of
    // which change below. Use the path copied here from now on, not the argument.
    const QString path = folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    FolderListing listing = listPictureFolder(path);
    // Folder, rows, error and selection change together inside the reset, so the view never sees
    // old row numbers on new rows. A folder that fails to open is still set, with no rows, which
    // lets goUp() leave it.
    beginResetModel();
    m_folder = path;
    m_entries = std::move(listing.entries);
    m_error = listing.error;
    m_selection = {};
    endResetModel();
    // A folder that failed is not remembered, so the next chooser does not open on an error.
    if (m_error.isEmpty())
        lastFolder() = m_folder;
    emit folderChanged();
    emit selectionChanged();
}

void PhotoChooserModel::goUp() {
    const QString parent = parentFolderOf(m_folder);
    if (parent.isEmpty())
        return;
    // Copied first because openFolder() overwrites m_folder.
    const QString from = m_folder;
    openFolder(parent);
    // The folder just left keeps the focus, as a reader going back expects.
    for (int row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].isFolder && m_entries[row].path == from) {
            ChooserSelection next;
            // Focus and anchor only: the folder itself is not a choice, so no rows are chosen.
            next.current = next.anchor = row;
            setSelection(next);
            break;
        }
}

void PhotoChooserModel::goHome() { openFolder(QDir::homePath()); }

void PhotoChooserModel::openStartFolder() {
    // The remembered folder may have been deleted or unmounted since, so it is checked again.
    // After it come the Pictures folder, which the system may name without it existing, and then
    // the home folder.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) {
        openFolder(lastFolder());
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    openFolder(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

// One flag for each row, in row order; this is all the selection functions learn about the
// entries.
QList<bool> PhotoChooserModel::choosable() const {
    QList<bool> rows;
    rows.reserve(m_entries.size());
    for (const ChooserEntry &entry : m_entries)
        rows.append(!entry.isFolder);
    return rows;
}

void PhotoChooserModel::setSelection(const ChooserSelection &selection) {
    if (selection == m_selection)
        return;
    const ChooserSelection before = m_selection;
    // Stored before any signal goes out, because views call data() while handling dataChanged and
    // must read the new state.
    m_selection = selection;
    // Only the rows whose look changed are told.
    QList<int> touched = merged(before.rows, selection.rows);
    touched.append(before.current);
    touched.append(selection.current);
    // The rows of both selections are told, so that old marks disappear and new ones show. The
    // bounds check also drops a current row of -1, meaning no focus.
    for (int row : std::as_const(touched))
        if (row >= 0 && row < m_entries.size()) {
            const QModelIndex at = index(row);
            emit dataChanged(at, at, {SelectedRole, IsCurrentRole});
        }
    emit selectionChanged();
}

void PhotoChooserModel::click(int row, int modifiers) {
    setSelection(clickChooserRow(m_selection, row, Qt::KeyboardModifiers(modifiers), choosable(), m_multiple));
}

void PhotoChooserModel::activate(int row) {
    if (row < 0 || row >= m_entries.size())
        return;
    if (m_entries[row].isFolder) {
        openFolder(m_entries[row].path);
        // Opening the folder has replaced the entries, so the row number is no longer valid.
        return;
    }
    // Activating a picture that is already chosen accepts the whole choice, so several chosen
    // photos survive a double click on one of them. Any other picture replaces the choice first.
    if (!m_selection.rows.contains(row))
        setSelection(clickChooserRow(m_selection, row, {}, choosable(), m_multiple));
    accept();
}

// Returns whether the key was used, so the view can pass on the rest. The view supplies its column
// count because only it knows the layout.
bool PhotoChooserModel::pressKey(int key, int modifiers, int columns) {
    const auto mods = Qt::KeyboardModifiers(modifiers);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused folder is opened even when pictures are chosen. Otherwise the choice is
        // accepted, which does nothing while it is empty.
        if (m_selection.current >= 0 && m_selection.current < m_entries.size() &&
            m_entries[m_selection.current].isFolder)
            openFolder(m_entries[m_selection.current].path);
        else
            accept();
        return true;
    case Qt::Key_Backspace:
        goUp();
        return true;
    case Qt::Key_Up:
        // Without Alt, Up falls through to the ordinary move below.
        if (mods & Qt::AltModifier) {
            goUp();
            return true;
        }
        break;
    case Qt::Key_Space:
        if (m_selection.current >= 0)
            setSelection(clickChooserRow(m_selection, m_selection.current, m_multiple ? Qt::ControlModifier : Qt::NoModifier,
                                         choosable(), m_multiple));
        return true;
    case Qt::Key_A:
        if (mods & Qt::ControlModifier) {
            setSelection(chooseAllRows(m_selection, choosable(), m_multiple));
            return true;
        }
        return false;
    default:
        break;
    }
    const int target = chooserKeyTarget(m_selection.current, key, count(), columns);
    if (target < 0)
        return false;
    setSelection(moveChooserFocus(m_selection, target, mods, choosable(), m_multiple));
    return true;
}

QList<QUrl> PhotoChooserModel::selectedFiles() const {
    QList<QUrl> files;
    // The files come in row order, not in the order they were clicked.
    for (int row : m_selection.rows)
        if (row >= 0 && row < m_entries.size() && !m_entries[row].isFolder)
            files.append(QUrl::fromLocalFile(m_entries[row].path));
    return files;
}

void PhotoChooserModel::accept() {
    const QList<QUrl> files = selectedFiles();
    // Without a chosen picture nothing is emitted, so listeners get at least one file.
    if (!files.isEmpty())
        emit chosen(files);
}

} // namespace kestrin

#include "moc_photo_chooser.cpp"
#include "photo_chooser.moc"
