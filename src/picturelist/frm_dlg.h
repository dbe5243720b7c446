#pragma once

#include "core/app_state.h"
#include "core/settings.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace mevo {

// How the chooser was closed.
enum class ChooserClose { Ok, Cancel, Esc };

// What the chooser leaves behind besides its changes to AppState.
struct ChooserResult {
    ChooserClose closedBy = ChooserClose::Esc;
    // The open folder when the window closed.
    QString folder;
    // Purpose 1 closed with OK: the selected files that pass the extension rule, as
    // folder + "/" + name in the file list's order. The caller appends them to the list.
    QStringList pictures;
    // "包括子文件夹" was ticked (shown when a folder's pictures are added).
    bool subfolders = false;
};

// The chooser window: a drive list, a folder tree and a file list side by side, with a
// preview of the clicked picture. One instance serves one opening; the caller sets
// AppState::ChooserPurpose, the prompt in Label1 (and for purpose 0 disables File1 and
// hides Frame1), opens the start folder, shows the window and reads chooserResult().
// OK, Cancel and Esc change AppState as follows:
//   purpose 0 (folder):    OK  BrowseDir = folder text     Cancel  BrowseDir = ""
//   purpose 1 (pictures):  OK  result().pictures filled    Cancel  nothing
//   purpose 2 (watermark): OK  MarkImagePath = folder text + "/" + selected file
//                          Cancel  MarkImagePath = "" (the caller unchecks chkInfoImg)
// Esc changes nothing. Every OK also stores the folder text as the setting sODIR.
class frmDlg : public QDialog {
    Q_OBJECT
public:
    frmDlg(AppState& state, SettingWriter writeSetting, QWidget* parent = nullptr);
    ~frmDlg() override;

    // Opens the folder in the folder list; the file list follows. False (and nothing
    // changed) when the text is empty or names no folder.
    bool openFolder(const QString& folder);
    // The open folder: a full path without a trailing "/", except the root "/".
    QString folderText() const { return folder_; }
    // Whether the file list has read the open folder (it reads in the background).
    bool fileListLoaded() const { return filesLoaded_; }

    ChooserResult chooserResult() const { return result_; }

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDir0_Click();
    void cmdDir1_Click();
    void cmdDirNew_Click();

    // Esc (and any other way of closing the window without OK or Cancel).
    void reject() override;
    void done(int code) override;

    QPushButton* cmdDir0 = nullptr;
    QPushButton* cmdDir1 = nullptr;
    QPushButton* cmdDirNew = nullptr;
    QComboBox* Drive1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QListView* File1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QGroupBox* Frame1 = nullptr;
    // "包括子文件夹": hidden unless the caller shows it (adding a folder's pictures).
    QCheckBox* chkSubFolders = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;

    QFileSystemModel* folderModel() const { return dirModel_; }
    QFileSystemModel* fileModel() const { return fileModel_; }

signals:
    // The file list has read the open folder.
    void filesLoaded();

private:
    void createControls();
    void fillDriveList();
    void selectDriveOf(const QString& folder);
    void Drive1_Change(int index);
    void Dir1_Change(const QModelIndex& current);
    void revealFolder();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void revealWhileLoading();
    void Dir1_Click();
    void File1_Click(const QModelIndex& index);
    void showFilesOf(const QString& folder);
    // folder + "/" + name; the root "/" gets one more "/" like every folder does.
    QString inFolder(const QString& name) const;
    QString selectedFileName() const;

    AppState& state_;
    SettingWriter writeSetting_;
    QFileSystemModel* dirModel_ = nullptr;
    QFileSystemModel* fileModel_ = nullptr;
    QString folder_;
    QString reveal_; // the folder to bring into view once the tree has read its way to it
    QString previewed_;
    bool filesLoaded_ = false;
    QSet<QString> loadedFolders_;
    ChooserResult result_;
};

// The name "新建" gives a new folder in parent: 新建文件夹, then 新建文件夹( 2),
// 新建文件夹( 3), ... the first one for which no file or folder exists.
QString newFolderPath(const QString& parent);

// The root paths of the drive list: "/" first, then the mounted volumes.
QStringList driveRoots();

} // namespace mevo
