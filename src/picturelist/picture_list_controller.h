#pragma once

#include "core/app_state.h"
#include "core/seams.h"
#include "picturelist/frm_dlg.h"
#include "picturelist/picture_list_model.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class QWidget;

namespace mevo {

// The main window's controls the picture list works with; all of them outlive the controller.
struct PictureListControls {
    QWidget* window = nullptr; // frmMain: parent of the chooser and a drop target
    QPushButton* cmdAdds = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClr = nullptr;
    QPushButton* cmdDel = nullptr;
    QListView* lstFile = nullptr;
    QLabel* lFile = nullptr;
    QAction* mAddDir = nullptr;
    QAction* mAddFile = nullptr;
    QAction* mDelFile = nullptr;
    QAction* mUndoDel = nullptr;
    QAction* mClear = nullptr;
    QMenu* mLst = nullptr;
    QAction* mDel = nullptr;
    QAction* mUndoDelFile = nullptr;
    QAction* mClr = nullptr;
    QWidget* picImg = nullptr; // drop target
    QWidget* imgM = nullptr;   // drop target while shown
};

// What the picture list needs from the program around it.
struct PictureListContext {
    AppState& state;
    Seams seams;
    std::function<void(const QString&)> showStatus;
    // Stores one [Options] setting (the chooser keeps sODIR with it).
    SettingWriter writeSetting;
    // The program's writable folder; dropped pictures go to its "user" folder.
    std::function<QString()> programFolder;
};

// The ways the chooser is opened: its purpose, prompt and start folder.
enum class ChooserUse {
    AddFolder,       // purpose 0, starts in BrowseDir
    OutputFolder,    // purpose 0, starts in OutputDir
    AddPictures,     // purpose 1, starts in BrowseDir
    WatermarkPicture // purpose 2, starts in the program folder's "sy"
};

// The picture list of the main window: owns lstFile's model, the add, delete, restore and
// clear commands with their enabled states, the count label, the list's keys, context menu
// and double-click, the drops on the main window, and the chooser window.
class PictureListController : public QObject {
    Q_OBJECT
public:
    PictureListController(const PictureListControls& controls, PictureListContext context,
                          QObject* parent = nullptr);
    ~PictureListController() override;

    // Reading and steering the list (positions start at 0).
    int count() const { return model_.count(); }
    QString path(int row) const { return model_.path(row); }
    // The current entry (the focus rectangle); -1 when there is none.
    int currentRow() const;
    // The current entry's text; empty when there is none.
    QString currentText() const { return path(currentRow()); }
    // Makes the entry current and the only selected one, then raises the selection event
    // (entrySelected), as a user's selection does. -1 or a row outside the list leaves
    // no current entry and raises nothing.
    void setCurrentRow(int row);
    // The caption typed for an entry; it stays with its entry through deletes and
    // restores and is dropped with it when the list is cleared.
    QString caption(int row) const { return model_.caption(row); }
    // The entry's folder relative to the folder it was added with ("" for most); its
    // outputs go into the same folder below the output folder.
    QString relativeFolder(int row) const { return model_.relativeFolder(row); }
    QStringList relativeFolders() const { return model_.relativeFolders(); }
    bool setCaption(int row, const QString& text) { return model_.setCaption(row, text); }
    PictureListModel& model() { return model_; }

    // The commands.
    void addPictures();
    void addFolder();
    // Paths handed to the window from outside it (the program's arguments, the files of a
    // later start): a folder adds its pictures as "add folder" does, a file is added when its
    // name passes the extension rule; the duplicate rule and the list's limit hold. Then the
    // last entry becomes current, as after the add commands. Paths that name nothing, and
    // files that are not pictures, are named on the status line.
    void addPaths(const QStringList& paths);
    void deleteSelected();
    void restoreDeleted();
    void clearList();

    // Runs the chooser for a use and returns how it closed; AppState is changed as the
    // chooser's table says (ChooserPurpose, BrowseDir, MarkImagePath; sODIR on OK). For
    // WatermarkPicture closed with Cancel the caller unchecks chkInfoImg.
    ChooserResult runChooser(ChooserUse use);
    // How the chooser is shown; exec() unless replaced. Tests show it with open() and
    // drive it with clicks and keys before returning.
    using ChooserShow = std::function<void(frmDlg&)>;
    void setChooserShow(ChooserShow show) { chooserShow_ = std::move(show); }

    // Filled by the viewer: shows the full-screen viewer modally on the list. Called on a
    // double-click in the list after ViewerSource = 0; does nothing until then.
    std::function<void()> openViewer;

signals:
    // The entries changed (added, removed, restored, cleared).
    void listChanged();
    // The list's selection event: the user or the code made this entry current.
    void entrySelected(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectCommands();
    void updateCountLabel();
    void setEditingEnabled(bool on);
    void setRestoreEnabled(bool on);
    void appendPictures(const QStringList& candidates);
    void appendPictures(const QList<FolderPicture>& candidates);
    void finishAdding();
    // Puts a key press (and its release) into the event queue of the control that has the
    // keyboard focus; it is handled after the current command has returned.
    void postKey(int key);
    bool listKeyPress(QKeyEvent* event);
    int pageSize() const;
    bool isDropTarget(QObject* watched, QEvent* event) const;
    void dropped(QDropEvent* event);
    void dropPictureData(const QMimeData* data);

    PictureListControls c_;
    PictureListContext ctx_;
    PictureListModel model_;
    ChooserShow chooserShow_;
    bool quiet_ = false;         // no selection event while the list itself moves the current entry
    bool addSubfolders_ = false; // "包括子文件夹" as the chooser was last closed with OK
};

} // namespace mevo
