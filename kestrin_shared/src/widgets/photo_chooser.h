#pragma once

// The app's own photo chooser (KestrinPhotoChooser): a folder of the machine
// shown as its sub-folders and picture files, with several pictures chosen
// at once by click, Ctrl+click, Shift+click or the keyboard. It only lists
// folders and hands back the local files the user chose: nothing it shows is
// opened but to read it.

#include <QAbstractListModel>
#include <QDir>
#include <QList>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

namespace kestrin {

// Whether a file of this name is a picture the chooser offers (by its
// suffix, any letter case).
bool isChoosablePicture(const QString &fileName);

struct ChooserEntry {
    QString name;      // the file's or folder's name
    QString path;      // its absolute path
    bool isFolder = false;
    friend bool operator==(const ChooserEntry &, const ChooserEntry &) = default;
};

struct FolderListing {
    // The folder's visible sub-folders, then its picture files, each group in
    // the order of the app's language (accents beside their letter, case
    // ignored). Hidden entries and other files are left out.
    QList<ChooserEntry> entries;
    // Why the folder could not be read (it is missing, not a folder, or not
    // readable); empty when it was.
    QString error;
};

FolderListing listPictureFolder(const QString &folder);

// The folder above `folder` (cleaned, absolute); empty for a root.
QString parentFolderOf(const QString &folder);

// --- Choosing rows -----------------------------------------------------------
// Rows are the entries' indexes; only pictures can be chosen (`choosable`
// says which rows are), folders are only ever the current row.

struct ChooserSelection {
    QList<int> rows;   // the chosen rows, ascending
    int anchor = -1;   // where a Shift range starts
    int current = -1;  // the row with the keyboard focus
    friend bool operator==(const ChooserSelection &, const ChooserSelection &) = default;
};

// A click on `row`: alone it chooses that row only; with Ctrl it adds or
// removes the row; with Shift it chooses the range from the anchor to the
// row (added to the rest with Ctrl as well). Without `multiple` every click
// chooses the one row.
ChooserSelection clickChooserRow(const ChooserSelection &selection, int row, Qt::KeyboardModifiers modifiers,
                                 const QList<bool> &choosable, bool multiple);

// The row a key moves the focus to in a grid of `columns` (arrows, Home,
// End, Page Up / Page Down by `pageRows` rows), or -1 for another key.
int chooserKeyTarget(int current, int key, int count, int columns, int pageRows = 4);

// The focus moved to `row` by a key: alone it chooses that row only; with
// Shift the range from the anchor; with Ctrl only the focus moves.
ChooserSelection moveChooserFocus(const ChooserSelection &selection, int row, Qt::KeyboardModifiers modifiers,
                                  const QList<bool> &choosable, bool multiple);

// Every choosable row (Ctrl+A); without `multiple` the selection stays.
ChooserSelection chooseAllRows(const ChooserSelection &selection, const QList<bool> &choosable, bool multiple);

// --- Thumbnails -------------------------------------------------------------------

// A picture file decoded for a thumbnail of `size` (the whole of it covered,
// the picture's own orientation applied), never larger than the picture:
// decoded straight at that size, so a large photo never sits in memory
// whole. A file that is no choosable picture, or cannot be decoded, gives a
// null image.
QImage decodeThumbnail(const QString &file, const QSize &size);

// The address of a thumbnail of `file` for an Image with a sourceSize: its
// provider decodes off the window's thread and draws nothing, quietly, for a
// file that cannot be read.
QUrl thumbnailSource(const QString &file);
// Puts the thumbnails' provider on `engine` (once).
void installThumbnails(QQmlEngine *engine);

// --- The model -----------------------------------------------------------------

class PhotoChooserModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestrinPhotoChooserModel)
    Q_PROPERTY(QUrl folder READ folderUrl WRITE setFolderUrl NOTIFY folderChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QString error READ error NOTIFY folderChanged)
    Q_PROPERTY(int count READ count NOTIFY folderChanged)
    Q_PROPERTY(bool hasPictures READ hasPictures NOTIFY folderChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY multipleChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, FileUrlRole, IsFolderRole, SelectedRole, IsCurrentRole, ThumbnailRole };

    explicit PhotoChooserModel(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    void setFolderUrl(const QUrl &folder);
    QString folder() const { return m_folder; }
    QString folderPath() const { return QDir::toNativeSeparators(m_folder); }
    bool canGoUp() const { return !parentFolderOf(m_folder).isEmpty(); }
    QString error() const { return m_error; }
    int count() const { return int(m_entries.size()); }
    bool hasPictures() const;
    bool multiple() const { return m_multiple; }
    void setMultiple(bool on);
    int currentIndex() const { return m_selection.current; }
    int selectedCount() const { return int(m_selection.rows.size()); }
    QString selectionText() const;
    const ChooserSelection &selection() const { return m_selection; }

    // Shows `folder` (a local path); an unreadable one shows no entries and its error.
    Q_INVOKABLE void openFolder(const QString &folder);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void goHome();
    // Shows the folder last shown in this session, else the pictures folder, else home.
    Q_INVOKABLE void openStartFolder();
    Q_INVOKABLE void click(int row, int modifiers);
    // A double click or Enter on a row: a folder opens, a picture is chosen
    // with the rest of the selection (the chooser answers).
    Q_INVOKABLE void activate(int row);
    // A key pressed in the grid of `columns`; true when the model used it.
    Q_INVOKABLE bool pressKey(int key, int modifiers, int columns);
    // Answers the chosen pictures (chosen), when there are any.
    Q_INVOKABLE void accept();
    // The chosen pictures, in the order of the folder.
    Q_INVOKABLE QList<QUrl> selectedFiles() const;

signals:
    void folderChanged();
    void multipleChanged();
    void selectionChanged();
    // The user's answer: local picture files, in the order of the folder; never empty.
    void chosen(const QList<QUrl> &files);

private:
    QList<bool> choosable() const;
    void setSelection(const ChooserSelection &selection);

    QString m_folder;
    QString m_error;
    QList<ChooserEntry> m_entries;
    ChooserSelection m_selection;
    bool m_multiple = true;
};

} // namespace kestrin
