/*
 * A chooser dialog with a folder tree and a file list, each backed by its own QFileSystemModel
 * that reads folders in the background. Every way of opening a folder (drive list, shortcut
 * buttons, new-folder button, the caller) ends in the tree's current index; Dir1_Change then
 * records folder_, selects the matching drive entry and points the file list at that folder.
 * Because the tree loads lazily, reveal_ keeps the target path, and each load, layout or insert
 * signal expands and centres it again until the user touches the tree. OK, Cancel and Esc all end
 * in done(), which fills the ChooserResult; OK first writes the choice into AppState according to
 * ChooserPurpose.
 */
#include "picturelist/frm_dlg.h"

#include "look/twips.h"

#include "engine/picture_decoder.h"
#include "look/button_painter.h"
#include "picturelist/picture_list_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace mevo {

namespace {

const QString kCaption = QStringLiteral("文件夹/文件选择对话框");
const QString kDesktop = QStringLiteral("桌面");
const QString kDocuments = QStringLiteral("我的文档");
const QString kNewFolder = QStringLiteral("新建");
const QString kOk = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");
const QString kPreview = QStringLiteral(" 预览 ");
const QString kSubFolders = QStringLiteral("包括子文件夹");
const QString kInitialPrompt = QStringLiteral("请选择目录或文件。");
const QString kYouChose = QStringLiteral("您选择的是:");
const QString kNewFolderName = QStringLiteral("新建文件夹");
// n ≥ 2: a blank after the opening parenthesis, none before the closing one.
const QString kNewFolderNumbered = QStringLiteral("新建文件夹( %1)");
const QStringList kPicturePatterns = {QStringLiteral("*.jpg"), QStringLiteral("*.gif"),
                                      QStringLiteral("*.png"), QStringLiteral("*.bmp")};

// The settings key that keeps the folder last confirmed.

// Dialog result of the Cancel button; OK is Accepted and Esc is Rejected.
constexpr int kCancelCode = 2;

// A broken symbolic link reports exists() false but still holds the name, so it counts as taken.
bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// The slash is added only when missing, so the root "/" gives "/新建文件夹" rather than a doubled
// slash; n == 1 uses the plain name and n ≥ 2 the numbered pattern, and the first name that
// neither a file, folder nor link holds is returned.
QString newFolderPath(const QString& parent) {
    const QString base = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    for (int n = 1;; ++n) {
        const QString candidate = base + (n == 1 ? kNewFolderName : kNewFolderNumbered.arg(n));
        if (!nameTaken(candidate))
            return candidate;
    }
}

QStringList driveRoots() {
    QStringList roots{QStringLiteral("/")};
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // Each volume is added once, and only when it is valid, ready and its root is a directory.
    for (const QStorageInfo& v : volumes) {
        // Single files bound into place (containers mount /etc/hosts so) are no drives.
        if (v.isValid() && v.isReady() && QFileInfo(v.rootPath()).isDir() && !roots.contains(v.rootPath()))
            roots.append(v.rootPath());
    }
    // Sorting starts after the first entry, so "/" stays at the head of the list.
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

frmDlg::frmDlg(AppState& state, SettingWriter writeSetting, QWidget* parent)
    : QDialog(parent), state_(state), writeSetting_(std::move(writeSetting)) {
    setObjectName(QStringLiteral("frmDlg"));
    setWindowTitle(kCaption);
    // Fixed single border, no system menu, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 6555 × 4650 twips is 437 × 310 pixels at 15 twips a pixel.
    setFixedSize(px(6555), px(4650));
    createControls();
    fillDriveList();
    InstallButtonPainter(this);
    // Until the caller opens its start folder the window shows the working folder.
    openFolder(QDir::currentPath());
}

// done() may already have removed the painter, so it is removed here only when still installed.
frmDlg::~frmDlg() {
    if (hasButtonPainter(this))
        RemoveButtonPainter(this);
}

void frmDlg::createControls() {
    cmdDir0 = place(new QPushButton(kDesktop, this), "cmdDir0", 60, 105, 555, 390);
    cmdDir1 = place(new QPushButton(kDocuments, this), "cmdDir1", 630, 105, 915, 390);
    cmdDirNew = place(new QPushButton(kNewFolder, this), "cmdDirNew", 1620, 105, 720, 390);
    Drive1 = place(new QComboBox(this), "Drive1", 60, 540, 2280, 300);

    dirModel_ = new QFileSystemModel(this);
    dirModel_->setObjectName(QStringLiteral("Dir1Model"));
    // Folders only, without . and .., so the tree never lists files; the file list has its own
    // model.
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirModel_->setReadOnly(true);
    // The view's root index is left unset, so the tree shows the file system from "/" downwards
    // and openFolder can look up an index for any absolute path.
    dirModel_->setRootPath(QStringLiteral("/"));
    Dir1 = place(new QTreeView(this), "Dir1", 60, 870, 2280, 3240);
    Dir1->setModel(dirModel_);
    Dir1->setHeaderHidden(true);
    // Columns after the first (size, type, date) are hidden so only names show.
    for (int c = 1; c < dirModel_->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    Dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    fileModel_ = new QFileSystemModel(this);
    fileModel_->setObjectName(QStringLiteral("File1Model"));
    fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    fileModel_->setNameFilters(kPicturePatterns);
    // Files not matching the patterns are hidden instead of shown greyed out.
    fileModel_->setNameFilterDisables(false);
    fileModel_->setReadOnly(true);
    File1 = place(new QListView(this), "File1", 2400, 120, 2745, 3990);
    File1->setModel(fileModel_);
    File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File1->setUniformItemSizes(true);

    cmdOK = place(new QPushButton(kOk, this), "cmdOK", 5205, 120, 1305, 435);
    // As the default button, Enter in the dialog triggers OK.
    cmdOK->setDefault(true);
    cmdCancel = place(new QPushButton(kCancel, this), "cmdCancel", 5205, 600, 1305, 465);

    chkSubFolders = place(new QCheckBox(kSubFolders, this), "chkSubFolders", 5205, 1200, 1305, 330);
    // As wide as its text, ending where the buttons end.
    const int wide = std::max(chkSubFolders->width(), chkSubFolders->sizeHint().width());
    // px(5205 + 1305) is px(6510) = 434, the right edge of cmdOK and cmdCancel; the box starts one
    // width to the left of it, so a text wider than the layout grows leftwards.
    chkSubFolders->setGeometry(px(5205 + 1305) - wide, chkSubFolders->y(), wide, chkSubFolders->height());
    chkSubFolders->hide();
    Frame1 = place(new QGroupBox(kPreview, this), "Frame1", 5205, 2400, 1305, 1710);
    // Coordinates are relative to Frame1, not to the dialog.
    Image1 = place(new QLabel(Frame1), "Image1", 60, 255, 1170, 1350);
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);

    Label1 = place(new QLabel(kInitialPrompt, this), "Label1", 60, 4185, 6315, 405);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(cmdOK, &QPushButton::clicked, this, &frmDlg::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDlg::cmdCancel_Click);
    connect(cmdDir0, &QPushButton::clicked, this, &frmDlg::cmdDir0_Click);
    connect(cmdDir1, &QPushButton::clicked, this, &frmDlg::cmdDir1_Click);
    connect(cmdDirNew, &QPushButton::clicked, this, &frmDlg::cmdDirNew_Click);
    // activated fires only on the user's choice, not on setCurrentIndex, so selectDriveOf can
    // follow the tree without opening the drive's root.
    connect(Drive1, &QComboBox::activated, this, &frmDlg::Drive1_Change);
    // A new current folder in the tree drives Dir1_Change; openFolder calls it directly when the
    // index is already current, because then no signal comes.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Dir1_Change(current); });
    // Both pressed and clicked are connected, so the label is written on the press and again on
    // the release.
    connect(Dir1, &QTreeView::pressed, this, &frmDlg::Dir1_Click);
    connect(Dir1, &QTreeView::clicked, this, &frmDlg::Dir1_Click);
    connect(File1, &QListView::clicked, this, &frmDlg::File1_Click);
    // Moving through the file list with the keyboard previews each picture as a click would.
    connect(File1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    File1_Click(current);
            });
    connect(File1, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            cmdOK_Click();
    });
    // The model reads and sorts folders in the background after a folder is opened; each
    // step may move the folder's row, so it is brought back into view until the user takes
    // the tree in hand.
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The loaded folder or any ancestor of reveal_ triggers a reveal, since the next level's
        // row now exists. The trailing slash keeps a load of /home from matching a reveal_ of
        // /homework.
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (reveal_ == path || reveal_.startsWith(prefix))
            revealWhileLoading();
    });
    connect(dirModel_, &QAbstractItemModel::layoutChanged, this, [this] { revealWhileLoading(); });
    connect(dirModel_, &QAbstractItemModel::rowsInserted, this, [this] { revealWhileLoading(); });
    // Any scroll-bar action, including dragging the thumb, hands the tree to the user.
    connect(Dir1->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { reveal_.clear(); });
    Dir1->viewport()->installEventFilter(this);
    Dir1->installEventFilter(this);
    connect(fileModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The path is cleaned so it compares equal with folder_; filesLoaded is emitted once per
        // opening, when the open folder's own read completes.
        const QString folder = QDir::cleanPath(path);
        loadedFolders_.insert(folder);
        if (folder == folder_ && !filesLoaded_) {
            filesLoaded_ = true;
            emit filesLoaded();
        }
    });
}

void frmDlg::fillDriveList() {
    // The blocker keeps clear() and addItem() from emitting the combo box's change signals while
    // the list is rebuilt.
    const QSignalBlocker quiet(Drive1);
    Drive1->clear();
    const QStringList roots = driveRoots();
    for (const QString& root : roots) {
        const QString name = QStorageInfo(root).displayName();
        // The item's data is the bare root path, which Drive1_Change opens and selectDriveOf
        // compares; the text adds the volume name in brackets only when it differs from the root.
        Drive1->addItem(
            name.isEmpty() || name == root ? root : root + QStringLiteral("  [") + name + QLatin1Char(']'),
            root);
    }
}

// The longest root containing the folder wins: for /mnt/usb/pics with roots "/" and "/mnt/usb" the
// lengths are 1 and 8, so /mnt/usb is chosen; /mnt/usbx does not match because the root is
// compared with a trailing slash. "/" matches every folder, so an entry is always found once the
// list is filled.
void frmDlg::selectDriveOf(const QString& folder) {
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString root = Drive1->itemData(i).toString();
        const bool contains =
            root == QLatin1String("/") || folder == root ||
            folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (contains && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    const QSignalBlocker quiet(Drive1);
    Drive1->setCurrentIndex(best);
}

bool frmDlg::openFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    // The absolute, cleaned path compares with the model's paths, so "a/../b" or a trailing slash
    // opens the same row.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = dirModel_->index(clean);
    if (!index.isValid())
        return false;
    // Setting an index that is already current emits no currentChanged, so Dir1_Change is called
    // directly to refresh the drive choice and the file list.
    if (Dir1->currentIndex() == index)
        Dir1_Change(index);
    else
        Dir1->setCurrentIndex(index);
    // reveal_ is set after the index so that the loads this opening starts keep expanding and
    // centring the folder.
    reveal_ = clean;
    revealFolder();
    return true;
}

void frmDlg::revealWhileLoading() {
    // Once the user has cleared reveal_, loading signals no longer move the tree.
    if (!reveal_.isEmpty())
        revealFolder();
}

bool frmDlg::eventFilter(QObject* watched, QEvent* event) {
    // A click, a turn of the wheel or a key in the tree: the user steers it from now on.
    if ((watched == Dir1 || watched == Dir1->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
         event->type() == QEvent::KeyPress))
        reveal_.clear();
    // The filter only watches; every event still reaches the tree.
    return QDialog::eventFilter(watched, event);
}

// The tree's model reads folders in the background: the folder is expanded to and scrolled
// into view again as each folder on its way is read, until the folder itself has been.
void frmDlg::revealFolder() {
    const QModelIndex index = dirModel_->index(reveal_);
    // Nothing is done while the model has no index for the path; a later load signal retries.
    if (!index.isValid())
        return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        Dir1->expand(up);
    Dir1->expand(index);
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmDlg::Drive1_Change(int index) {
    // A root that is no longer a folder makes openFolder return false and leaves the window as it
    // was.
    openFolder(Drive1->itemData(index).toString());
}

void frmDlg::Dir1_Change(const QModelIndex& current) {
    if (!current.isValid())
        return;
    // filePath gives a full path without a trailing slash, except for "/" itself.
    folder_ = dirModel_->filePath(current);
    selectDriveOf(folder_);
    showFilesOf(folder_);
}

void frmDlg::Dir1_Click() {
    Label1->setText(kYouChose + folder_);
}

void frmDlg::showFilesOf(const QString& folder) {
    // fileListLoaded() reads false until the newly opened folder has been read.
    filesLoaded_ = false;
    const QModelIndex root = fileModel_->setRootPath(folder);
    File1->setRootIndex(root);
    // Clearing the selection keeps no file of the previous folder selected.
    File1->clearSelection();
    // A folder the model read before in this window is not read again.
    if (loadedFolders_.contains(folder)) {
        filesLoaded_ = true;
        emit filesLoaded();
    }
}

QString frmDlg::inFolder(const QString& name) const {
    return folder_ + QLatin1Char('/') + name;
}

void frmDlg::File1_Click(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString name = fileModel_->fileName(index);
    const QString path = inFolder(name);
    // The same path is not decoded twice in a row. The size callback ignores the picture's own
    // size and always asks for Image1's current size.
    if (path != previewed_) {
        const QSize box = Image1->size();
        const DecodedPicture decoded = decodePictureFile(path, [box](QSize) { return box; });
        // A picture that cannot be loaded leaves the previous preview in place.
        if (!decoded.image.isNull()) {
            Image1->setPixmap(QPixmap::fromImage(decoded.image));
            previewed_ = path;
        }
    }
    // The label names the clicked file even when its preview could not be loaded.
    Label1->setText(kYouChose + path);
}

QString frmDlg::selectedFileName() const {
    const QItemSelectionModel* sel = File1->selectionModel();
    const QModelIndex current = File1->currentIndex();
    // The current entry wins when it is selected; otherwise the first selected index is used, and
    // with nothing selected the name is empty.
    if (current.isValid() && sel->isSelected(current))
        return fileModel_->fileName(current);
    const QModelIndexList rows = sel->selectedIndexes();
    return rows.isEmpty() ? QString() : fileModel_->fileName(rows.first());
}

void frmDlg::cmdOK_Click() {
    switch (state_.ChooserPurpose) {
    case 0:
        if (!folder_.isEmpty())
            state_.BrowseDir = folder_;
        break;
    case 1: {
        const QModelIndex root = File1->rootIndex();
        const QItemSelectionModel* sel = File1->selectionModel();
        // Rows are walked in the model's order rather than in the order they were selected, so
        // pictures come out in the list's order.
        const int rows = fileModel_->rowCount(root);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = fileModel_->index(r, 0, root);
            if (!sel->isSelected(index))
                continue;
            // The pattern list can show names the rule refuses; the rule decides.
            const QString name = fileModel_->fileName(index);
            if (hasPictureExtension(name))
                result_.pictures.append(inFolder(name));
        }
        break;
    }
    case 2:
        state_.MarkImagePath = inFolder(selectedFileName());
        break;
    default:
        break;
    }
    // The open folder is stored for every purpose, whether or not anything was chosen.
    if (writeSetting_)
        writeSetting_(Setting::sODIR, folder_);
    done(Accepted);
}

void frmDlg::cmdCancel_Click() {
    // Purpose 1 changes nothing in AppState on Cancel.
    if (state_.ChooserPurpose == 0)
        state_.BrowseDir.clear();
    else if (state_.ChooserPurpose == 2)
        state_.MarkImagePath.clear();
    done(kCancelCode);
}

void frmDlg::reject() {
    // Esc and closing the window both end here, so the result records Esc.
    done(Rejected);
}

void frmDlg::done(int code) {
    // Any code other than Accepted and kCancelCode counts as Esc.
    result_.closedBy = code == Accepted      ? ChooserClose::Ok
                       : code == kCancelCode ? ChooserClose::Cancel
                                             : ChooserClose::Esc;
    // The folder and the tick are recorded for every way of closing, not only for OK.
    result_.folder = folder_;
    result_.subfolders = chkSubFolders->isChecked();
    if (hasButtonPainter(this))
        RemoveButtonPainter(this);
    QDialog::done(code);
}

void frmDlg::cmdDir0_Click() {
    // When the location is empty or missing, openFolder returns false and nothing changes.
    openFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

void frmDlg::cmdDir1_Click() {
    openFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void frmDlg::cmdDirNew_Click() {
    if (folder_.isEmpty())
        return;
    const QString path = newFolderPath(folder_);
    // When the folder cannot be made (no permission, a read-only file system) the window stays as
    // it was; otherwise the new folder becomes the open one.
    if (!QDir().mkdir(path))
        return;
    openFolder(path);
}

} // namespace mevo
