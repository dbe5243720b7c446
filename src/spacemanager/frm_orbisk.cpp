/*
 * A window for the files of the hosted web space. Command2 lists the account folder, cmdDel
 * removes the selected file, Command1 copies the selected address, and selecting an entry shows
 * its picture in the embedded browser through a local page. Server calls run one at a time on a
 * worker thread: runOffThread sets busy_, disables Command2 and cmdDel and shows a wait cursor,
 * and onCallEnded undoes that and runs the stored done handler. Each call gets a fresh cancel flag
 * from callOptions, which cancelCall sets when the window closes or is destroyed.
 */
#include "spacemanager/frm_orbisk.h"

#include "core/atomic_file.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

namespace mevo {

namespace {

// Gives every entry the list's width, so that the view elides long addresses instead of
// widening its content.
class ListWideDelegate : public QStyledItemDelegate {
public:
    explicit ListWideDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With the viewport's width and the horizontal scroll bar off, a long address cannot widen
        // the row and is elided instead.
        size.setWidth(list_->viewport()->width());
        return size;
    }

private:
    QListWidget* list_;
};

} // namespace

namespace {

const QString kImportFirst = QStringLiteral("请先导入网络图片。");
const QString kImporting = QStringLiteral("正在导入网络图片...");
const QString kDeleting = QStringLiteral("正在删除...");
const QString kPictureUrl = QStringLiteral("图片URL: ");
const QString kTempPage = QStringLiteral("Temp.htm");

// Layout in twips; 15 twips make one pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int kListTop = 645;
constexpr int kListBottomMargin = 600;
constexpr int kWebLeft = 2715;
constexpr int kWebRightMargin = 200;

int px(int twips) {
    // Rounded to the nearest pixel: 645 twips give 43 px, 90 give 6, 7605 give 507.
    return static_cast<int>(std::lround(double(twips) / kTwipsPerPixel));
}

template <typename W> W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

QString countText(int count) {
    return QStringLiteral("文件数:%1个。").arg(count);
}

// Why a call to the server failed, in words.
QString failureWords(const FtpResult& r) {
    switch (r.failure) {
    case FtpFailure::Refused:
        // A refusal carries the server's reply in brackets when there is one.
        return r.reply.isEmpty() ? QStringLiteral("服务器拒绝了操作")
                                 : QStringLiteral("服务器拒绝了操作(%1)").arg(r.reply);
    case FtpFailure::TimedOut:
        return QStringLiteral("网络空间服务器长时间无响应");
    case FtpFailure::Broken:
    case FtpFailure::Cancelled:
        return QStringLiteral("与网络空间服务器的连接中断");
    case FtpFailure::BadRequest:
        return QStringLiteral("空间设置或文件名含有不能发送给服务器的字符");
    case FtpFailure::None:
    case FtpFailure::NoHandle:
    case FtpFailure::Connect:
    case FtpFailure::LocalFile:
        // These failures and any unlisted value fall through to the general
        // cannot-connect-or-log-in text.
        break;
    }
    return QStringLiteral("无法连接或登录网络空间服务器");
}

} // namespace

frmOrbisk::frmOrbisk(OrbiskContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("frmOrbisk"));
    setWindowTitle(kOrbiskCaption);
    setWindowIcon(QIcon(QStringLiteral(":/orbisk/orbisk.png")));

    Command2 = place(new QPushButton(QStringLiteral("导入"), this), "Command2", 90, 90, 810, 480);
    cmdDel = place(new QPushButton(QStringLiteral("删除"), this), "cmdDel", 930, 90, 810, 480);
    Command1 = place(new QPushButton(QStringLiteral("复制URL"), this), "Command1", 1770, 90, 810, 480);
    // Both stay off until enableEntryButtons finds entries in the list.
    cmdDel->setEnabled(false);
    Command1->setEnabled(false);

    lSt = new QLabel(kImportFirst, this);
    lSt->setObjectName(QStringLiteral("lSt"));
    // Names come from the server: shown as they are, never as markup.
    lSt->setTextFormat(Qt::PlainText);
    lSt->move(px(2730), px(255));
    lSt->adjustSize();

    List1 = place(new QListWidget(this), "List1", 90, kListTop, 2490, 5640);
    // Every address starts alike: one too long for the list loses its start, so that the
    // file name shows (the tooltip has the whole address).
    List1->setTextElideMode(Qt::ElideLeft);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setUniformItemSizes(true);
    List1->setItemDelegate(new ListWideDelegate(List1));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);

    Web = place(new QWebEngineView(this), "Web", kWebLeft, kListTop, 6525, 5640);
    // Temp.htm is a local file showing a picture of the web server.
    Web->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);

    resize(px(9630), px(7605));

    connect(Command2, &QPushButton::clicked, this, &frmOrbisk::Command2_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmOrbisk::cmdDel_Click);
    connect(Command1, &QPushButton::clicked, this, &frmOrbisk::Command1_Click);
    connect(List1, &QListWidget::itemSelectionChanged, this, &frmOrbisk::List1_Click);
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &frmOrbisk::onCallEnded);

    if (!context_.startPage.isEmpty())
        Web->load(QUrl(context_.startPage));
}

frmOrbisk::~frmOrbisk() {
    // Disconnecting first keeps onCallEnded, and the done handler that captures this, from running
    // during destruction.
    watcher_.disconnect(this);
    cancelCall();
    watcher_.waitForFinished();
    // onCallEnded will not run, so the wait cursor of an unfinished call is restored here.
    if (busy_)
        QApplication::restoreOverrideCursor();
}

QString frmOrbisk::tempPagePath() const {
    return context_.programFolder + QLatin1Char('/') + kTempPage;
}

void frmOrbisk::Command2_Click() {
    if (busy_)
        return;
    // The old entries go before the call starts, so none can be deleted or copied while the
    // listing runs.
    List1->clear();
    enableEntryButtons();
    // The worker fills the listing and the done handler reads it; shared ownership keeps it alive
    // for both.
    auto listing = std::make_shared<FolderListing>();
    runOffThread(
        kImporting,
        [listing, space = context_.space, options = callOptions()] {
            *listing = listAccountFolder(space, options);
        },
        [this, listing] {
            if (!listing->result.ok()) {
                lSt->setText(
                    QStringLiteral("【错误提示】%1,没有导入文件。").arg(failureWords(listing->result)));
                lSt->adjustSize();
                return;
            }
            // Each name becomes its web address, repeated as the tooltip because the list elides
            // long text.
            for (const QString& name : listing->names) {
                auto* item = new QListWidgetItem(context_.space.entryAddress(name), List1);
                item->setToolTip(item->text());
            }
            showCount();
        });
}

void frmOrbisk::List1_Click() {
    const QString entry = selectedEntry();
    if (entry.isEmpty())
        return;
    // The program folder is created first in case it does not exist yet.
    QDir().mkpath(context_.programFolder);
    const WriteOutcome written = writeFileAtomically(tempPagePath(), pictureTempPage(entry));
    if (!written.ok) {
        // The browser would show the previous picture from the old page.
        lSt->setText(QStringLiteral("【错误提示】无法写入%1:%2").arg(tempPagePath(), written.reason));
        lSt->adjustSize();
        return;
    }
    // Loaded only after a successful write, so the browser shows the picture just selected.
    Web->load(QUrl::fromLocalFile(tempPagePath()));
    lSt->setText(kPictureUrl + entry);
    lSt->adjustSize();
}

void frmOrbisk::Command1_Click() {
    // With nothing selected the clipboard gets an empty text.
    QApplication::clipboard()->setText(selectedEntry());
}

void frmOrbisk::cmdDel_Click() {
    if (busy_)
        return;
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.first();
    // The shown address is mapped back to the server's file name; no value means it cannot be
    // sent.
    const std::optional<QString> name = context_.space.entryName(item->text());
    if (!name) {
        lSt->setText(QStringLiteral("【错误提示】文件名含有不能发送给服务器的字符,文件没有删除。"));
        lSt->adjustSize();
        return;
    }
    auto result = std::make_shared<FtpResult>();
    runOffThread(
        kDeleting,
        [result, space = context_.space, name = *name, options = callOptions()] {
            *result = deleteAccountFile(space, name, options);
        },
        // Nothing else removes entries while the call runs (import and delete wait for it),
        // so the item is still in the list.
        [this, result, item] {
            if (!result->ok()) {
                lSt->setText(QStringLiteral("【错误提示】%1,文件没有删除。").arg(failureWords(*result)));
                lSt->adjustSize();
                return;
            }
            // takeItem removes the item from the list, and delete frees it.
            delete List1->takeItem(List1->row(item));
            showCount();
        });
}

void frmOrbisk::showCount() {
    lSt->setText(countText(List1->count()));
    lSt->adjustSize();
}

void frmOrbisk::enableEntryButtons() {
    const bool listed = List1->count() > 0;
    Command1->setEnabled(listed);
    // Delete stays off while a call runs; copying the address stays possible.
    cmdDel->setEnabled(listed && !busy_);
}

QString frmOrbisk::selectedEntry() const {
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

FtpOptions frmOrbisk::callOptions() {
    // A new flag per call: cancelCall reaches only the latest call, while an earlier worker keeps
    // its own flag.
    cancel_ = std::make_shared<std::atomic_bool>(false);
    FtpOptions options = context_.ftp;
    // The flag is captured by shared pointer, so the worker can still read it after cancel_ is
    // replaced.
    options.cancelRequested = [cancel = cancel_] { return cancel->load(); };
    return options;
}

void frmOrbisk::runOffThread(const QString& waitingText, std::function<void()> work,
                             std::function<void()> done) {
    // Command2_Click and cmdDel_Click check busy_, so a second call cannot start while one runs.
    busy_ = true;
    Command2->setEnabled(false);
    cmdDel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lSt->setText(waitingText);
    lSt->adjustSize();
    done_ = std::move(done);
    watcher_.setFuture(QtConcurrent::run(std::move(work)));
}

void frmOrbisk::onCallEnded() {
    busy_ = false;
    QApplication::restoreOverrideCursor();
    Command2->setEnabled(true);
    // std::exchange empties done_ before the call, so each handler runs once and a call started
    // from inside it can store its own.
    if (const auto done = std::exchange(done_, {}))
        done();
    // The buttons are set after the handler, which may have changed the list.
    enableEntryButtons();
    // Emitted after every call, whether it succeeded or failed.
    emit serverCallEnded();
}

void frmOrbisk::cancelCall() {
    if (cancel_)
        cancel_->store(true);
}

void frmOrbisk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmOrbisk::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Resize();
}

// The list and the browser follow the window's outer size; a step whose result would be
// no valid size (the window made very small) is skipped.
void frmOrbisk::Form_Resize() {
    if (isMinimized())
        return;
    const QRect outer = frameGeometry();
    // Example: an outer height of 507 px is 7605 twips; minus 645 and 600 gives 6360 twips, a list
    // 424 px high.
    const int listHeight = outer.height() * kTwipsPerPixel - kListTop - kListBottomMargin;
    if (listHeight >= 0)
        List1->resize(List1->width(), px(listHeight));
    // The browser takes the list's height even when the list step was skipped.
    Web->resize(Web->width(), List1->height());
    // Example: an outer width of 642 px is 9630 twips; minus 2715 and 200 gives 6715 twips, which
    // rounds to 448 px.
    const int webWidth = outer.width() * kTwipsPerPixel - kWebLeft - kWebRightMargin;
    if (webWidth >= 0)
        Web->resize(px(webWidth), Web->height());
}

void frmOrbisk::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

// A call still waiting for the server is abandoned; the page of the last picture goes.
void frmOrbisk::Form_Unload() {
    // Only a cancel is requested here; the worker is not waited for.
    cancelCall();
    QFile::remove(tempPagePath());
}

} // namespace mevo
