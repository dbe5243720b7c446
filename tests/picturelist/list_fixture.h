#pragma once

// A shown, active main window over a private program folder, with helpers to make picture
// folders and to drive the chooser window without a nested exec().

#include "qstring_printer.h"

#include "picturelist/frm_dlg.h"
#include "picturelist/picture_list_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace mevotest {

// A 1 x 1 GIF (Qt writes no GIF files).
inline const QByteArray kTinyGif =
    QByteArray::fromHex("4749463839610100010080000000ff00000000002c00000000010001000002024401003b");

// Writes small real files: pictures for the four picture suffixes (any case), plain bytes
// for everything else; a name ending in "/" makes a folder. Returns the folder.
inline QString makeFolder(const TempDir& temp, const QString& relative, const QStringList& names) {
    const QString folder = temp.mkdir(relative);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
        if (name.contains(QLatin1Char('.')) && suffix == QLatin1String("gif"))
            temp.write(relative + QLatin1Char('/') + name, kTinyGif);
        else if (name.contains(QLatin1Char('.')) && QStringList{"jpg", "png", "bmp"}.contains(suffix))
            EXPECT_TRUE(savePicture(solidImage(8, 6, Qt::darkCyan), path)) << path.toStdString();
        else
            temp.write(relative + QLatin1Char('/') + name, "not a picture");
    }
    return folder;
}

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    mevo::frmMain& window() { return app.window(); }
    mevo::PictureListController& list() { return *window().pictureList; }
    QListView* lst() { return window().lstFile; }

    // Handles posted key presses and other pending events. The offscreen platform does not
    // hand the activation back to the main window when a dialog closes, as a desktop does.
    void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!window().isActiveWindow()) {
            window().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        }
        QCoreApplication::processEvents();
    }

    // The next chooser opens without blocking and runs the script, which closes it.
    void nextChooser(std::function<void(mevo::frmDlg&)> script) {
        list().setChooserShow([script = std::move(script)](mevo::frmDlg& d) {
            d.open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            script(d);
        });
    }

    static void waitForFiles(mevo::frmDlg& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.fileListLoaded(); }, 5000));
    }

    // Clicks the named files in the chooser's file list, the first plainly, the others with Ctrl.
    static void pickFiles(mevo::frmDlg& d, const QStringList& names) {
        waitForFiles(d);
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        for (const QString& name : names) {
            const QModelIndex i = d.fileModel()->index(d.folderText() + QLatin1Char('/') + name);
            ASSERT_TRUE(i.isValid()) << name.toStdString();
            d.File1->scrollTo(i);
            QTest::mouseClick(d.File1->viewport(), Qt::LeftButton, mods, d.File1->visualRect(i).center());
            mods = Qt::ControlModifier;
        }
    }

    // Adds the folder through cmdAdds and the chooser's OK.
    void addFolder(const QString& folder) {
        nextChooser([folder](mevo::frmDlg& d) {
            ASSERT_TRUE(d.openFolder(folder));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(window().cmdAdds, Qt::LeftButton);
        settle();
    }

    QStringList entries() { return list().model().paths(); }

    void clickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QModelIndex i = list().model().index(row);
        lst()->scrollTo(i);
        QTest::mouseClick(lst()->viewport(), Qt::LeftButton, mods, lst()->visualRect(i).center());
    }

    QList<int> selectedRows() {
        QList<int> rows;
        for (const QModelIndex& i : lst()->selectionModel()->selectedIndexes())
            rows.append(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    AppFixture app;
};

} // namespace mevotest
