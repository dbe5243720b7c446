/*
 * Connects the main window's picture list, buttons, menu commands and drag-and-drop to a
 * PictureListModel. Pictures come in through the chooser dialog (runChooser), through a list of
 * paths (addPaths) or through a drop; each change to the model is made with quiet_ set, so
 * selection changes it causes do not emit entrySelected. finishAdding then updates the count,
 * enables editing and selects the last entry. Delete, restore and clear call the model and then
 * bring buttons, menu items and the count label in line with its new size. A single event filter
 * on the list, its viewport, two picture widgets and the window handles drags, drops, list keys,
 * the right-click menu and double-click.
 */
#include "picturelist/picture_list_controller.h"

#include "picturelist/drop_intake.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace mevo {

namespace {

// Gives every entry the list's width, so that the view elides long paths instead of
// widening its content.
class ListWideDelegate : public QStyledItemDelegate {
public:
    explicit ListWideDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {}
    // For a viewport 300 pixels wide every row is 300 wide, so a long path is cut at its left end
    // instead of widening the content.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(list_->viewport()->width());
        return size;
    }

private:
    QListView* list_;
};

const QString kPromptAddPictures = QStringLiteral("请选择要添加的图片文件(JPG,GIF,PNG,BMP),可多选。");
const QString kPromptAddFolder = QStringLiteral("请选择文件夹(该文件夹内的所有图片将被添加)。");
const QString kPromptOutputFolder = QStringLiteral("请选择文件夹(处理好的文件将被保存到该文件夹)。");
const QString kPromptWatermark = QStringLiteral("请选择要添加的水印图片(PNG格式)。");

// The count label reads 待处理图片:12个 with twelve entries.
const QString kCountPrefix = QStringLiteral("待处理图片:");
const QString kCountSuffix = QStringLiteral("个");

const QString kClearedNotice = QStringLiteral(
    "【提示】Mevo图片批处理由Mevo工作室开发。意见和建议请访问 https://www.mevobatch.example/ 。");
const QString kListFull = QStringLiteral("【操作错误】图片列表已满(最多32767个),其余图片没有添加。");
const QString kDropUnreadable = QStringLiteral("【错误提示】拖入的图片数据无法识别,没有添加。");
const QString kDropNotSaved = QStringLiteral("【错误提示】拖入的图片不能保存到文件夹:");
const QString kPathMissing = QStringLiteral("【错误提示】找不到文件或文件夹:");
const QString kPathNotPicture = QStringLiteral("【错误提示】不是JPG、GIF、PNG或BMP图片，没有添加:");

// The first path, and how many there were when there were more.
QString namedPaths(const QStringList& paths) {
    // Callers pass a non-empty list; three paths give the first path followed by " 等3个".
    if (paths.size() == 1)
        return paths.first();
    return paths.first() + QStringLiteral(" 等%1个").arg(paths.size());
}

} // namespace

PictureListController::PictureListController(const PictureListControls& controls, PictureListContext context,
                                             QObject* parent)
    : QObject(parent), c_(controls), ctx_(std::move(context)) {
    QListView* list = c_.lstFile;
    list->setModel(&model_);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    // Entries are full paths; one too long for the list loses the start of its folder, so
    // that its file name always shows (the tooltip has the whole path). Every entry is as
    // wide as the list, so nothing scrolls sideways.
    list->setTextElideMode(Qt::ElideLeft);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new ListWideDelegate(list));
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Changes the controller makes itself are silenced through quiet_; setCurrentRow
                // emits entrySelected on its own afterwards.
                if (!quiet_ && current.isValid())
                    emit entrySelected(current.row());
            });
    // Every insert, removal or reset of the model's rows reports listChanged.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &PictureListController::listChanged);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &PictureListController::listChanged);
    connect(&model_, &QAbstractItemModel::modelReset, this, &PictureListController::listChanged);

    for (QObject* o : {static_cast<QObject*>(list), static_cast<QObject*>(list->viewport()),
                       static_cast<QObject*>(c_.picImg), static_cast<QObject*>(c_.imgM),
                       static_cast<QObject*>(c_.window)}) {
        // Controls left null in PictureListControls are skipped.
        if (o)
            o->installEventFilter(this);
    }
    connectCommands();
}

PictureListController::~PictureListController() = default;

void PictureListController::connectCommands() {
    connect(c_.cmdAdd, &QPushButton::clicked, this, &PictureListController::addPictures);
    connect(c_.mAddFile, &QAction::triggered, this, &PictureListController::addPictures);
    connect(c_.cmdAdds, &QPushButton::clicked, this, &PictureListController::addFolder);
    connect(c_.mAddDir, &QAction::triggered, this, &PictureListController::addFolder);
    // Delete, restore and clear each have two menu actions that run the same command.
    for (QAction* a : {c_.mDelFile, c_.mDel})
        connect(a, &QAction::triggered, this, &PictureListController::deleteSelected);
    connect(c_.cmdDel, &QPushButton::clicked, this, &PictureListController::deleteSelected);
    for (QAction* a : {c_.mUndoDel, c_.mUndoDelFile})
        connect(a, &QAction::triggered, this, &PictureListController::restoreDeleted);
    for (QAction* a : {c_.mClear, c_.mClr})
        connect(a, &QAction::triggered, this, &PictureListController::clearList);
    connect(c_.cmdClr, &QPushButton::clicked, this, &PictureListController::clearList);
}

int PictureListController::currentRow() const {
    const QModelIndex current = c_.lstFile->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PictureListController::setCurrentRow(int row) {
    QItemSelectionModel* sel = c_.lstFile->selectionModel();
    {
        // The rollback restores quiet_ when the block ends, the early return included. An
        // out-of-range row, such as -1 on an empty list, clears the current entry and emits
        // nothing.
        const QScopedValueRollback<bool> quiet(quiet_, true);
        if (row < 0 || row >= count()) {
            sel->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
            return;
        }
        sel->setCurrentIndex(model_.index(row), QItemSelectionModel::ClearAndSelect);
    }
    // Emitted here, outside the quiet block, so a selection made by code is reported exactly once.
    emit entrySelected(row);
}

void PictureListController::updateCountLabel() {
    c_.lFile->setText(kCountPrefix + QString::number(count()) + kCountSuffix);
}

void PictureListController::setEditingEnabled(bool on) {
    c_.cmdDel->setEnabled(on);
    c_.cmdClr->setEnabled(on);
    c_.mDelFile->setEnabled(on);
    c_.mClear->setEnabled(on);
}

void PictureListController::setRestoreEnabled(bool on) {
    c_.mUndoDel->setEnabled(on);
    c_.mUndoDelFile->setEnabled(on);
}

void PictureListController::postKey(int key) {
    // Events are posted, not sent, so the key is handled after the current command returns, as if
    // typed. With no focus widget anywhere nothing is posted.
    QWidget* target = c_.window->focusWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void PictureListController::appendPictures(const QStringList& candidates) {
    QList<FolderPicture> pictures;
    pictures.reserve(candidates.size());
    // Each path becomes a FolderPicture with a default-constructed second member.
    for (const QString& path : candidates)
        pictures.append({path, {}});
    appendPictures(pictures);
}

void PictureListController::appendPictures(const QList<FolderPicture>& candidates) {
    PictureListModel::AppendResult added;
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        added = model_.appendFolderPictures(candidates);
    }
    // Only a full list is reported; other candidates the model refuses are skipped silently.
    if (added.refusedFull > 0 && ctx_.showStatus)
        ctx_.showStatus(kListFull);
}

void PictureListController::finishAdding() {
    if (count() > 0)
        setEditingEnabled(true);
    updateCountLabel();
    // With 12 entries row 11 becomes current; on an empty list -1 clears the current entry.
    setCurrentRow(count() - 1);
    c_.lstFile->setFocus();
    // On the last entry Down keeps the focus rectangle where it is and leaves that entry
    // the only selected one.
    postKey(Qt::Key_Down);
}

void PictureListController::addPictures() {
    const ChooserResult chosen = runChooser(ChooserUse::AddPictures);
    // finishAdding runs after Cancel and Esc too, so the last entry is selected again.
    if (chosen.closedBy == ChooserClose::Ok)
        appendPictures(chosen.pictures);
    // The selection event of the new current entry loads its picture into the preview.
    finishAdding();
}

void PictureListController::addFolder() {
    const ChooserResult chosen = runChooser(ChooserUse::AddFolder);
    // Cancel empties BrowseDir; Esc leaves it on the folder chosen last, which is scanned again.
    const QString folder = ctx_.state.BrowseDir;
    if (folder.isEmpty())
        return;
    // The tick is remembered only on OK, and addSubfolders_ presets it at the next opening.
    if (chosen.closedBy == ChooserClose::Ok)
        addSubfolders_ = chosen.subfolders;
    // The folder tree is scanned only on OK with the box ticked; an Esc rescan reads the folder
    // alone.
    if (chosen.closedBy == ChooserClose::Ok && chosen.subfolders)
        appendPictures(picturesInFolderTree(folder));
    else
        appendPictures(picturesInFolder(folder));
    finishAdding();
}

void PictureListController::addPaths(const QStringList& paths) {
    QStringList candidates;
    QStringList missing;
    QStringList notPictures;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A dropped or passed folder contributes its own pictures only, not those of its
        // subfolders.
        if (info.isDir())
            candidates += picturesInFolder(path);
        else if (!info.exists())
            missing.append(path);
        else if (hasPictureExtension(info.fileName()))
            candidates.append(path);
        else
            notPictures.append(path);
    }
    // All accepted paths are appended in one call, so a full list is reported once.
    appendPictures(candidates);
    finishAdding();
    if (!ctx_.showStatus)
        return;
    // One message at most: missing paths take precedence over non-pictures.
    if (!missing.isEmpty())
        ctx_.showStatus(kPathMissing + namedPaths(missing));
    else if (!notPictures.isEmpty())
        ctx_.showStatus(kPathNotPicture + namedPaths(notPictures));
}

void PictureListController::deleteSelected() {
    QList<int> rows;
    // Rows come in the selection's order, not sorted; the model takes them as they are.
    const QModelIndexList selected = c_.lstFile->selectionModel()->selectedIndexes();
    rows.reserve(selected.size());
    for (const QModelIndex& i : selected)
        rows.append(i.row());
    int removed = 0;
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        removed = model_.removeRecorded(rows);
    }
    if (removed > 0)
        updateCountLabel();
    // From the list's Delete key or its context menu this selects the entry below.
    postKey(Qt::Key_Down);
    if (count() == 0)
        setEditingEnabled(false);
    // Restore becomes available after every delete, and restoreDeleted turns it off, so only the
    // last delete can be taken back.
    setRestoreEnabled(true);
}

void PictureListController::restoreDeleted() {
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        model_.restoreDeleted();
    }
    updateCountLabel();
    if (count() > 0)
        setEditingEnabled(true);
    // Up then Down let the list's own key handling settle the current entry after the rows come
    // back.
    postKey(Qt::Key_Up);
    postKey(Qt::Key_Down);
    setRestoreEnabled(false);
}

void PictureListController::clearList() {
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        model_.clearAll();
    }
    setEditingEnabled(false);
    updateCountLabel();
    setRestoreEnabled(false);
    // The list is empty, so the focus goes to the add-folder button instead.
    c_.cmdAdds->setFocus();
    if (ctx_.showStatus)
        ctx_.showStatus(kClearedNotice);
}

ChooserResult PictureListController::runChooser(ChooserUse use) {
    AppState& s = ctx_.state;
    // AddPictures is purpose 1, WatermarkPicture purpose 2, AddFolder and OutputFolder both
    // purpose 0.
    const int purpose = use == ChooserUse::AddPictures ? 1 : use == ChooserUse::WatermarkPicture ? 2 : 0;
    s.ChooserPurpose = purpose;
    // The dialog lives on the stack for this one call, as one instance serves one opening.
    frmDlg dlg(s, ctx_.writeSetting, c_.window);
    QString start;
    switch (use) {
    case ChooserUse::AddFolder:
        dlg.Label1->setText(kPromptAddFolder);
        dlg.chkSubFolders->setChecked(addSubfolders_);
        dlg.chkSubFolders->show();
        start = s.BrowseDir;
        break;
    case ChooserUse::OutputFolder:
        dlg.Label1->setText(kPromptOutputFolder);
        start = s.OutputDir;
        break;
    case ChooserUse::AddPictures:
        dlg.Label1->setText(kPromptAddPictures);
        start = s.BrowseDir;
        break;
    case ChooserUse::WatermarkPicture:
        dlg.Label1->setText(kPromptWatermark);
        // Without a programFolder callback the start folder is "/sy".
        start = (ctx_.programFolder ? ctx_.programFolder() : QString()) + QStringLiteral("/sy");
        break;
    }
    if (purpose == 0) {
        // For a folder choice the files cannot be selected and no preview is shown.
        dlg.File1->setEnabled(false);
        dlg.Frame1->hide();
    }
    // A start folder that is empty or missing leaves the window on the working folder.
    dlg.openFolder(start);
    // chooserShow_, when set, shows the dialog in place of exec().
    if (chooserShow_)
        chooserShow_(dlg);
    else
        dlg.exec();
    // A dialog left open by chooserShow_ is closed here as Esc, so its result is complete.
    if (dlg.isVisible())
        dlg.reject();
    return dlg.chooserResult();
}

int PictureListController::pageSize() const {
    // The list's height over the height of one line of text in the window's font; both in
    // whole twips, which at 15 twips a pixel divide as whole pixels do.
    const int line = QFontMetrics(c_.window->font()).height();
    // A list 300 pixels high with 20-pixel lines gives a page of 15; a zero line height gives 0.
    return line > 0 ? c_.lstFile->height() / line : 0;
}

bool PictureListController::listKeyPress(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    switch (event->key()) {
    // Esc restores only while restore is enabled; Esc and Delete both return false so the list
    // still handles the key.
    case Qt::Key_Escape:
        if (c_.mUndoDel->isEnabled())
            restoreDeleted();
        return false;
    case Qt::Key_Delete:
        deleteSelected();
        return false;
    default:
        break;
    }
    if (!plain)
        return false; // Shift and Ctrl extend the selection the list's own way
    const int current = currentRow();
    int target = 0;
    switch (event->key()) {
    case Qt::Key_PageUp: {
        const int page = pageSize();
        // From row 5 with a page of 15 PageUp goes to row 0.
        target = current - page >= 0 ? current - page : 0;
        break;
    }
    case Qt::Key_PageDown: {
        const int page = pageSize();
        // From row 5 with a page of 15 and 12 entries PageDown goes to row 11.
        target = current + page < count() ? current + page : count() - 1;
        break;
    }
    case Qt::Key_End:
        // On an empty list End gives -1, and setCurrentRow clears the current entry.
        target = count() - 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    default:
        return false;
    }
    // The list's own paging would move a second page on top of this one.
    setCurrentRow(target);
    // The key is consumed, so the list does not move as well.
    return true;
}

bool PictureListController::isDropTarget(QObject* watched, QEvent* event) const {
    // Every watched object other than the main window accepts drops wherever they land.
    if (watched != c_.window)
        return true;
    // On the main window itself only its free surface takes drops: over buttons, panels,
    // frames and the menu bar the drop is refused.
    const auto* drop = static_cast<QDropEvent*>(event);
    auto* window = c_.window;
    QWidget* at = window->childAt(drop->position().toPoint());
    auto* main = qobject_cast<QMainWindow*>(window);
    return at == nullptr || (main && at == main->centralWidget());
}

void PictureListController::dropped(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Copy in every case: the source of a file list must never remove the files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Files first: some Linux file managers and viewers add a rendering of the picture to
    // the files they drag, and the listed file keeps its name and its full quality.
    const QStringList files = droppedFiles(data);
    if (!files.isEmpty()) {
        QStringList candidates;
        for (const QString& f : files) {
            // Files are filtered by extension only; dropped non-pictures are skipped without a
            // message.
            if (hasPictureExtension(f))
                candidates.append(f);
        }
        appendPictures(candidates);
    } else if (offersPictureData(data)) {
        dropPictureData(data);
    }
    // No entry is selected after a drop; only buttons and count are updated.
    if (count() > 0)
        setEditingEnabled(true);
    updateCountLabel();
}

void PictureListController::dropPictureData(const QMimeData* data) {
    const QImage picture = droppedPicture(data);
    if (picture.isNull()) {
        if (ctx_.showStatus)
            ctx_.showStatus(kDropUnreadable);
        return;
    }
    // Dropped pictures are saved under programFolder + "/user", named after the injected clock's
    // time.
    const QString folder = (ctx_.programFolder ? ctx_.programFolder() : QString()) + QStringLiteral("/user");
    const QString written = saveDroppedPicture(picture, folder, ctx_.seams.clock->now());
    if (written.isEmpty()) {
        if (ctx_.showStatus)
            ctx_.showStatus(kDropNotSaved + folder);
        return;
    }
    bool appended = false;
    {
        const QScopedValueRollback<bool> quiet(quiet_, true);
        appended = model_.appendUnchecked(written);
    }
    // A false result from appendUnchecked is reported as a full list.
    if (!appended && ctx_.showStatus)
        ctx_.showStatus(kListFull);
}

bool PictureListController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (isDropTarget(watched, event)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Drag events are consumed whether accepted or refused, so the watched widgets' own drag
        // handling never runs.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (isDropTarget(watched, event))
            dropped(drop);
        else
            drop->ignore();
        return true;
    }
    default:
        break;
    }

    if (watched == c_.lstFile && event->type() == QEvent::KeyPress)
        return listKeyPress(static_cast<QKeyEvent*>(event));

    if (watched == c_.lstFile->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only the right button is handled here; other presses reach the list.
            if (mouse->button() != Qt::RightButton)
                return false;
            // The menu needs a current entry; the press never changes the selection.
            if (currentRow() >= 0)
                c_.mLst->popup(mouse->globalPosition().toPoint());
            // The press is consumed, so the selection stays as it was, and with no current entry
            // no menu opens.
            return true;
        }
        case QEvent::MouseButtonRelease:
            // The matching release and the ContextMenu event are swallowed so no second menu
            // appears.
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::ContextMenu:
            return true;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // ViewerSource is set before openViewer is called, if set; the event still reaches
                // the list.
                ctx_.state.ViewerSource = 0;
                if (openViewer)
                    openViewer();
            }
            return false;
        default:
            break;
        }
    }
    return false;
}

} // namespace mevo
