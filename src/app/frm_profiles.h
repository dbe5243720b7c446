#pragma once

#include "batch/profile.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace mevo {

class Dialogs;

// What the profiles window works with.
struct ProfilesContext {
    QString folder;     // where the profiles are kept
    QString relativeTo; // where a relative picture path in a profile lies (the program folder)
    Dialogs* dialogs = nullptr;
    // The main window's settings as they are now.
    std::function<Profile()> current;
    // Puts a profile into the main window; returns what it could not use, one line each.
    std::function<QStringList(const Profile&)> apply;
    // The profiles the main window's runs make (ticked in the list), and where a change goes.
    QStringList runProfiles;
    std::function<void(const QStringList&)> setRunProfiles;
};

// "输出方案": the stored output profiles by name. A ticked profile is made by every run of
// the main window, each into a folder of its name in the output folder. "保存当前设置…" stores the main
// window's settings under a name (asking before it replaces a profile), "载入" puts the chosen profile into
// the window and closes, "改名…" and "删除" change the stored ones. A double-click or Enter loads, Delete
// deletes, F2 renames.
class frmProfiles : public QDialog {
    Q_OBJECT
public:
    explicit frmProfiles(ProfilesContext context, QWidget* parent = nullptr);
    ~frmProfiles() override;

    void cmdSave_Click();
    void cmdLoad_Click();
    void cmdRename_Click();
    void cmdDelete_Click();

    // The list read again from the folder, with `select` chosen when it is there.
    void refresh(const QString& select = {});
    // The chosen profile's name; empty when none is chosen.
    QString selectedName() const;
    // The ticked profiles, in list order.
    QStringList tickedNames() const;

    QListWidget* lstProfiles = nullptr;
    QLabel* lblSummary = nullptr;
    QLabel* lblRunHelp = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdRename = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void tickChanged();
    // A name typed into the input box, trimmed; nothing when cancelled or refused (then the
    // reason was shown).
    std::optional<QString> askName(const QString& title, const QString& suggestion);

    ProfilesContext ctx_;
    bool filling_ = false;
};

// One line on what a profile makes: size and fit, format and cap, naming and its rules.
QString profileSummary(const Profile& profile);

} // namespace mevo
