/*
 * Simulates drag-and-drop onto the picture list, the preview widgets and the main window by
 * sending synthetic drag-enter and drop events, then checks the list, labels, command states and
 * the program's user folder. dropOn reports whether each event was accepted and which action the
 * drop chose, and fileList builds URL data for local paths. Dropped files are filtered by name and
 * duplicates are refused. Dropped image data is saved as a bitmap named from the fixture clock.
 */
#include "list_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include "app/picture_box.h"

using mevotest::ListFixture;
using mevotest::makeFolder;

namespace {

struct DropOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

DropOutcome dropOn(QWidget* target, QPoint at, const QMimeData& data) {
    DropOutcome out;
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    out.enterAccepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop starts unaccepted, so its accept flag shows only what the target did; it reuses the
    // enter event's point, actions and data.
    drop.setAccepted(false);
    QApplication::sendEvent(target, &drop);
    out.dropAccepted = drop.isAccepted();
    out.action = drop.dropAction();
    return out;
}

// The caller owns the returned object; the tests hold it in a unique_ptr.
QMimeData* fileList(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

class Drops : public ListFixture {
protected:
    DropOutcome dropOnList(const QMimeData& data) {
        return dropOn(lst()->viewport(), lst()->viewport()->rect().center(), data);
    }
    QString userFolder() { return app.programFolder() + "/user"; }
    // Sets the fixture clock. The saved bitmap is named "temp" plus day, hour, minute and second
    // as two digits each, so at(15, 14, 30, 25) gives temp15143025.bmp.
    void at(int day, int h, int m, int s) { app.clock.set(QDateTime(QDate(2009, 3, day), QTime(h, m, s))); }
};

TEST_F(Drops, FilesAreFilteredByNameAndDuplicatesRefused) {
    // notes.txt is refused by name, while B.PNG shows that the name test ignores case.
    const QString folder = makeFolder(app.temp, "dropped", {"A.jpg", "notes.txt", "B.PNG"});
    std::unique_ptr<QMimeData> data(fileList({folder + "/A.jpg", folder + "/notes.txt", folder + "/B.PNG"}));
    const DropOutcome first = dropOnList(*data);
    EXPECT_TRUE(first.enterAccepted);
    EXPECT_TRUE(first.dropAccepted);
    EXPECT_EQ(first.action, Qt::CopyAction); // the source never removes what was dropped
    EXPECT_EQ(entries(), QStringList({folder + "/A.jpg", folder + "/B.PNG"}));
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:2个"));
    EXPECT_TRUE(window().cmdDel->isEnabled());
    EXPECT_TRUE(window().mClear->isEnabled());

    // The stale text proves that a drop adding nothing still rewrites the count.
    window().lFile->setText("stale");
    dropOnList(*data);
    EXPECT_EQ(list().count(), 2);
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:2个"));
}

TEST_F(Drops, FoldersAreSkippedUnlessTheirNameLooksLikeAPicture) {
    // A trailing slash makes makeFolder create a folder; of the two folders, only the one named
    // like a picture is listed.
    const QString folder = makeFolder(app.temp, "dirs", {"plain/", "album.jpg/"});
    std::unique_ptr<QMimeData> data(fileList({folder + "/plain", folder + "/album.jpg"}));
    dropOnList(*data);
    EXPECT_EQ(entries(), QStringList{folder + "/album.jpg"});
}

TEST_F(Drops, ADropKeepsTheCurrentEntryAndTheSelection) {
    const QString folder = makeFolder(app.temp, "keep", {"a.jpg", "b.jpg", "c.jpg"});
    std::unique_ptr<QMimeData> first(fileList({folder + "/a.jpg", folder + "/b.jpg"}));
    dropOnList(*first);
    list().setCurrentRow(1);
    QSignalSpy selected(&list(), &mevo::PictureListController::entrySelected);
    std::unique_ptr<QMimeData> second(fileList({folder + "/c.jpg"}));
    // A drop on the preview appends too, without moving the current row, changing the selection or
    // emitting entrySelected.
    dropOn(window().picImg, {5, 5}, *second);
    EXPECT_EQ(list().count(), 3);
    EXPECT_EQ(list().currentRow(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(Drops, PictureDataIsSavedAsABitmapAndListedWithoutTouchingTheClipboard) {
    // The clipboard text is set first and checked last, to show the drop leaves the clipboard as
    // it was.
    QApplication::clipboard()->setText(QStringLiteral("the user's copied text"));
    at(15, 14, 30, 25);
    const QImage picture = mevotest::quadrantImage(30, 20);
    QMimeData data;
    data.setImageData(picture);
    const DropOutcome out = dropOn(window().picImg, {10, 10}, data);
    EXPECT_TRUE(out.dropAccepted);
    EXPECT_EQ(out.action, Qt::CopyAction);
    const QString path = userFolder() + "/temp15143025.bmp";
    EXPECT_EQ(entries(), QStringList{path});
    EXPECT_TRUE(window().cmdDel->isEnabled());
    EXPECT_TRUE(window().cmdClr->isEnabled());
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:1个"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    // The saved bitmap must match the dropped picture pixel for pixel once both are converted to
    // RGB32.
    EXPECT_EQ(mevotest::maxChannelDifference(saved.convertToFormat(QImage::Format_RGB32),
                                             picture.convertToFormat(QImage::Format_RGB32)),
              0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's copied text"));
}

TEST_F(Drops, TwoPictureDropsInOneSecondKeepBothPictures) {
    at(1, 2, 3, 4);
    QMimeData red, blue;
    red.setImageData(mevotest::solidImage(4, 4, Qt::red));
    // A picture offered only as PNG bytes, as browsers do.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    mevotest::solidImage(4, 4, Qt::blue).save(&buffer, "PNG");
    blue.setData(QStringLiteral("image/png"), png);
    dropOnList(red);
    // The second drop goes to whichever preview widget is showing.
    dropOn(window().imgM->isVisible() ? static_cast<QWidget*>(window().imgM) : window().picImg, {2, 2}, blue);
    // Both drops fall within the same second, so the second file gets an _2 suffix instead of
    // overwriting the first.
    const QStringList expected = {userFolder() + "/temp01020304.bmp", userFolder() + "/temp01020304_2.bmp"};
    ASSERT_EQ(entries(), expected);
    EXPECT_EQ(QImage(expected[0]).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(QImage(expected[1]).pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(Drops, APictureThatCannotBeSavedIsNotListedAndTheUserIsTold) {
    // Removing the user folder makes the save fail.
    QDir(userFolder()).removeRecursively();
    QMimeData data;
    data.setImageData(mevotest::solidImage(4, 4, Qt::green));
    dropOnList(data);
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(window().cmdDel->isEnabled());
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:0个"));
    EXPECT_TRUE(window().lInfo->text().startsWith(QStringLiteral("【错误提示】")));
    // Undecodable picture bytes are refused the same way.
    QDir().mkpath(userFolder());
    QMimeData junk;
    junk.setData(QStringLiteral("image/png"), "not a png");
    dropOnList(junk);
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(QDir(userFolder()).isEmpty());
}

TEST_F(Drops, TheMainWindowTakesDropsOnItsFreeSurfaceOnly) {
    const QString folder = makeFolder(app.temp, "win", {"a.jpg"});
    std::unique_ptr<QMimeData> data(fileList({folder + "/a.jpg"}));
    QWidget* surface = window().centralWidget();
    // cmdAdd's centre, mapped into window coordinates; a drop over a child button is refused at
    // the enter stage.
    const QPoint onButton = window().cmdAdd->mapTo(&window(), window().cmdAdd->rect().center());
    const DropOutcome refused = dropOn(&window(), onButton, *data);
    EXPECT_FALSE(refused.enterAccepted);
    EXPECT_FALSE(refused.dropAccepted);
    EXPECT_EQ(list().count(), 0);

    // Scans columns from the right edge leftward for the first point whose topmost child is the
    // central widget itself, that is, free surface.
    QPoint free(-1, -1);
    for (int x = window().width() - 1; x >= 0 && free.x() < 0; --x)
        for (int y = 0; y < window().height() && free.x() < 0; ++y)
            if (window().childAt(x, y) == surface)
                free = QPoint(x, y);
    ASSERT_GE(free.x(), 0);
    const DropOutcome taken = dropOn(&window(), free, *data);
    EXPECT_TRUE(taken.enterAccepted);
    EXPECT_TRUE(taken.dropAccepted);
    EXPECT_EQ(entries(), QStringList{folder + "/a.jpg"});
}

TEST_F(Drops, FilesThatComeWithARenderingAreListedAsFiles) {
    const QString folder = makeFolder(app.temp, "both", {"a.png"});
    std::unique_ptr<QMimeData> data(fileList({folder + "/a.png"}));
    // The same data also carries a rendering. The file URL wins, and nothing is saved to the user
    // folder.
    data->setImageData(mevotest::solidImage(4, 4, Qt::red));
    dropOnList(*data);
    EXPECT_EQ(entries(), QStringList{folder + "/a.png"});
    EXPECT_TRUE(QDir(userFolder()).isEmpty());
}

TEST_F(Drops, AnythingElseOnlyRewritesTheCount) {
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    const DropOutcome out = dropOnList(text);
    // Text is accepted but adds nothing; only the count label is rewritten.
    EXPECT_TRUE(out.dropAccepted);
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window().lFile->text(), QStringLiteral("待处理图片:0个"));
}

} // namespace
