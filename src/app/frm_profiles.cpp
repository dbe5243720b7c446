/*
 * Shows the saved output profiles of ctx_.folder as a list with a tick box on each row and a
 * one-line summary of the selected profile. Buttons save the main window's settings, load, rename
 * and delete. Each action goes through the profile storage functions, reports through ctx_.dialogs
 * and then calls refresh, which rebuilds the list from the folder and reselects a name. Ticks
 * mirror ctx_.runProfiles and reach the main window through setRunProfiles, while filling_ keeps
 * the list's own change signals out while refresh builds it. fitWords and profileSummary turn a
 * profile into the text shown under the list.
 */
#include "app/frm_profiles.h"

#include "batch/output_rules.h"
#include "core/seams.h"
#include "look/button_painter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace mevo {

namespace {

const QString kTitle = QStringLiteral("输出方案");
const QString kNamePrompt = QStringLiteral("方案名称:");
const QString kSaveTitle = QStringLiteral("保存当前设置为输出方案");
const QString kRenameTitle = QStringLiteral("输出方案改名");

// Describes the size step: a profile without resizing, or without a size, says so; otherwise the
// fit mode decides which sides are named.
QString fitWords(const Profile& p) {
    if (!p.resize)
        return QStringLiteral("保持原尺寸");
    if (!p.size)
        return QStringLiteral("尺寸无效");
    const qint64 w = p.size->width;
    const qint64 h = p.size->height;
    switch (p.output.fit) {
    // A zero width means the height is the fixed side, e.g. 0 × 600 gives 高600 and 800 × 0 gives
    // 宽800.
    case FitMode::Width:
        return w != 0 ? QStringLiteral("宽%1").arg(w) : QStringLiteral("高%1").arg(h);
    case FitMode::Long:
        return QStringLiteral("长边%1").arg(w != 0 ? w : h);
    case FitMode::Inside:
        return QStringLiteral("限制在%1×%2以内").arg(w).arg(h);
    case FitMode::Canvas:
        return QStringLiteral("%1×%2画布").arg(w).arg(h);
    }
    // Reached only for a fit value outside the four cases; the summary then starts with an empty
    // part.
    return {};
}

} // namespace

// Joins the parts with " · " in this order: the size, the format upper-cased with " ≤NKB" when a
// cap is set, the naming, then a 规则 part only when any rule is on. For example, fit Long with side
// 1000, a 300 KB cap, no template and renaming off give 长边1000, then the format text with ≤300KB,
// then 保留原文件名.
QString profileSummary(const Profile& p) {
    QStringList parts;
    parts << fitWords(p);
    QString format = formatText(profileFormat(p)).toUpper();
    if (p.output.maxKb > 0)
        format += QStringLiteral(" ≤%1KB").arg(p.output.maxKb);
    parts << format;
    // A name template wins over the rename prefix, and the prefix is shown only while renaming is
    // on.
    if (!p.output.nameTemplate.isEmpty())
        parts << QStringLiteral("文件名 %1").arg(p.output.nameTemplate);
    else if (p.renameOn)
        parts << QStringLiteral("文件名 %1+序号").arg(p.prefix);
    else
        parts << QStringLiteral("保留原文件名");
    const OutputRules& r = p.output.rules;
    QStringList rules;
    if (r.minSize)
        rules << QStringLiteral("至少%1").arg(sizeText(*r.minSize));
    if (r.maxSize)
        rules << QStringLiteral("至多%1").arg(sizeText(*r.maxSize));
    if (r.square)
        rules << QStringLiteral("方图");
    if (r.maxKb > 0)
        rules << QStringLiteral("≤%1KB").arg(r.maxKb);
    if (!r.formats.isEmpty())
        rules << formatListText(r.formats).toUpper();
    if (r.whiteBackground)
        rules << QStringLiteral("白底");
    if (!rules.isEmpty())
        parts << QStringLiteral("规则: ") + rules.join(QLatin1Char(' '));
    return parts.join(QStringLiteral(" · "));
}

frmProfiles::frmProfiles(ProfilesContext context, QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmProfiles"));
    setWindowTitle(kTitle);
    setModal(true);

    lstProfiles = new QListWidget(this);
    lstProfiles->setObjectName(QStringLiteral("lstProfiles"));
    lstProfiles->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter take Delete, F2 and Enter before the list handles them.
    lstProfiles->installEventFilter(this);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    // Lets the summary, or a read error shown in its place, be selected and copied.
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRunHelp = new QLabel(
        QStringLiteral("打勾的方案在开始处理时每张图片各输出一张,放在输出目录下以方案命名的文件夹中,"
                       "主窗口的设置这时不用;都不打勾时按主窗口的设置输出。"),
        this);
    lblRunHelp->setObjectName(QStringLiteral("lblRunHelp"));
    lblRunHelp->setWordWrap(true);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdSave = button("cmdSave", QStringLiteral("保存当前设置(&S)…"));
    cmdLoad = button("cmdLoad", QStringLiteral("载入(&L)"));
    // The default button, so Enter elsewhere in the window loads as well.
    cmdLoad->setDefault(true);
    cmdRename = button("cmdRename", QStringLiteral("改名(&R)…"));
    cmdDelete = button("cmdDelete", QStringLiteral("删除(&D)"));
    cmdClose = button("cmdClose", QStringLiteral("关闭"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdLoad, cmdSave, cmdRename, cmdDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* top = new QHBoxLayout;
    top->addWidget(lstProfiles, 1);
    top->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(lblSummary);
    all->addWidget(lblRunHelp);
    resize(520, 340);

    connect(cmdSave, &QPushButton::clicked, this, &frmProfiles::cmdSave_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmProfiles::cmdLoad_Click);
    connect(cmdRename, &QPushButton::clicked, this, &frmProfiles::cmdRename_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmProfiles::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstProfiles, &QListWidget::itemDoubleClicked, this, [this] { cmdLoad_Click(); });
    connect(lstProfiles, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    // itemChanged fires for tick changes and also while refresh adds and ticks items; tickChanged
    // ignores the latter through filling_.
    connect(lstProfiles, &QListWidget::itemChanged, this, [this] { tickChanged(); });

    InstallButtonPainter(this);
    // Fills the list once at start and selects the first profile if there is one.
    refresh();
}

frmProfiles::~frmProfiles() {
    RemoveButtonPainter(this);
}

// A current item that is not selected counts as no choice, so the buttons go grey when the
// selection is cleared.
QString frmProfiles::selectedName() const {
    const QListWidgetItem* item = lstProfiles->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QStringList frmProfiles::tickedNames() const {
    QStringList names;
    for (int i = 0; i < lstProfiles->count(); ++i)
        if (lstProfiles->item(i)->checkState() == Qt::Checked)
            names << lstProfiles->item(i)->text();
    return names;
}

// Without the filling_ guard, each item added in refresh would fire this and overwrite
// ctx_.runProfiles with only the ticks made so far.
void frmProfiles::tickChanged() {
    if (filling_)
        return;
    // Ticks of profiles that are no longer listed go with them.
    ctx_.runProfiles = tickedNames();
    // setRunProfiles may be empty; then only this window's copy changes.
    if (ctx_.setRunProfiles)
        ctx_.setRunProfiles(ctx_.runProfiles);
}

void frmProfiles::refresh(const QString& select) {
    // filling_ stays true while items are created and ticked, so the itemChanged signals they
    // raise do nothing.
    filling_ = true;
    lstProfiles->clear();
    for (const QString& name : profileNames(ctx_.folder)) {
        auto* item = new QListWidgetItem(name, lstProfiles);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ctx_.runProfiles.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    // Order counts here. If runProfiles is {b, a} and the list shows a, b, the ticks read {a, b},
    // which differs and is passed on. A ticked name no longer in the folder also makes a
    // difference.
    if (tickedNames() != ctx_.runProfiles)
        tickChanged();
    // A name that is not found, or no name given, falls back to the first row.
    const auto found = lstProfiles->findItems(select, Qt::MatchExactly);
    if (!select.isEmpty() && !found.isEmpty())
        lstProfiles->setCurrentItem(found.first());
    else if (lstProfiles->count() > 0)
        lstProfiles->setCurrentRow(0);
    // Called directly because an empty list changes no row and raises no signal, yet the buttons
    // and summary still have to be updated.
    selectionChanged();
}

void frmProfiles::selectionChanged() {
    const QString name = selectedName();
    for (QPushButton* b : {cmdLoad, cmdRename, cmdDelete})
        b->setEnabled(!name.isEmpty());
    // The hint shows only when the list is empty; with profiles listed but none chosen, the
    // summary is blank.
    if (name.isEmpty()) {
        lblSummary->setText(lstProfiles->count() == 0
                                ? QStringLiteral("还没有输出方案。“保存当前设置”把主窗口的设置存为方案。")
                                : QString());
        return;
    }
    // The profile is read from disk on each selection, so the summary shows the file as it is now,
    // or the read error in its place.
    const ProfileRead read = loadProfile(ctx_.folder, name, ctx_.relativeTo);
    lblSummary->setText(read.ok() ? profileSummary(read.profile) : read.error);
    lblSummary->setToolTip(profileFilePath(ctx_.folder, name));
}

std::optional<QString> frmProfiles::askName(const QString& title, const QString& suggestion) {
    const std::optional<QString> typed = ctx_.dialogs->inputBox(this, kNamePrompt, title, suggestion);
    if (!typed)
        return std::nullopt;
    // Leading and trailing spaces are dropped before the check, e.g. "  shop " becomes "shop".
    const QString name = typed->trimmed();
    if (const QString problem = profileNameProblem(name); !problem.isEmpty()) {
        ctx_.dialogs->error(this, problem);
        return std::nullopt;
    }
    return name;
}

void frmProfiles::cmdSave_Click() {
    // The selected name is offered, so saving over the chosen profile takes only one confirmation.
    const std::optional<QString> name = askName(kSaveTitle, selectedName());
    if (!name)
        return;
    const Profile profile = ctx_.current();
    const bool exists = profileExists(ctx_.folder, *name);
    // Replacing asks first; `exists` is passed on to saveProfile once the user has agreed.
    if (exists && !ctx_.dialogs->question(
                      this, QStringLiteral("已经有名为“%1”的输出方案。要用当前设置替换它吗？").arg(*name)))
        return;
    if (const QString failed = saveProfile(ctx_.folder, *name, profile, exists); !failed.isEmpty()) {
        ctx_.dialogs->error(this, failed);
        return;
    }
    refresh(*name);
}

void frmProfiles::cmdLoad_Click() {
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const ProfileRead read = loadProfile(ctx_.folder, name, ctx_.relativeTo);
    // After a failed read the list is read again, so it shows what the folder now holds.
    if (!read.ok()) {
        ctx_.dialogs->error(this, read.error);
        refresh();
        return;
    }
    // The read's own problems and the lines apply could not use are listed together, and the
    // window closes with accept either way.
    const QStringList notUsed = read.problems + ctx_.apply(read.profile);
    if (!notUsed.isEmpty())
        ctx_.dialogs->information(this, QStringLiteral("已载入输出方案“%1”,但以下内容没有用上:\n%2")
                                            .arg(name, notUsed.join(QLatin1Char('\n'))));
    accept();
}

void frmProfiles::cmdRename_Click() {
    const QString from = selectedName();
    if (from.isEmpty())
        return;
    const std::optional<QString> to = askName(kRenameTitle, from);
    // Cancel, a refused name or the same name leave everything as it is.
    if (!to || *to == from)
        return;
    const bool exists = profileExists(ctx_.folder, *to);
    if (exists && !ctx_.dialogs->question(
                      this, QStringLiteral("已经有名为“%1”的输出方案。要用“%2”替换它吗？").arg(*to, from)))
        return;
    if (const QString failed = renameProfile(ctx_.folder, from, *to, exists); !failed.isEmpty()) {
        ctx_.dialogs->error(this, failed);
        // Rereads the list with the old name still selected.
        refresh(from);
        return;
    }
    // The tick goes with the name.
    const bool ticked = ctx_.runProfiles.contains(from);
    // removeAll followed by a guarded append keeps the name listed once, even when the new name
    // was already ticked.
    ctx_.runProfiles.removeAll(from);
    if (ticked && !ctx_.runProfiles.contains(*to))
        ctx_.runProfiles << *to;
    refresh(*to);
}

void frmProfiles::cmdDelete_Click() {
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    if (!ctx_.dialogs->question(this, QStringLiteral("删除输出方案“%1”吗？").arg(name)))
        return;
    // The row is taken before refresh, which moves the selection to row 0.
    const int row = lstProfiles->currentRow();
    if (const QString failed = deleteProfile(ctx_.folder, name); !failed.isEmpty())
        ctx_.dialogs->error(this, failed);
    refresh();
    // Keeps the selection near the deleted row: deleting row 3 of 4 leaves 3 rows, so min(3, 2)
    // selects the new last row.
    if (lstProfiles->count() > 0)
        lstProfiles->setCurrentRow(std::min(row, lstProfiles->count() - 1));
}

// Only key presses on the list are taken; returning true stops the list, and the default button,
// from also acting on them.
bool frmProfiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstProfiles && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Delete:
            cmdDelete_Click();
            return true;
        case Qt::Key_F2:
            cmdRename_Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdLoad_Click();
            return true;
        default:
            break;
        }
    }
    // Every other event goes on as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace mevo
