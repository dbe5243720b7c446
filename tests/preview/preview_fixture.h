#pragma once

// A shown main window over a private program folder, with helpers to fill the picture list
// with real pictures, to wait for the preview and to drive the dialogs without a nested exec().

#include "app/picture_box.h"
#include "picturelist/frm_dlg.h"
#include "picturelist/picture_list_controller.h"
#include "preview/frm_txt_set.h"
#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace mevotest {

// Types the text as key presses (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class PreviewFixture : public ::testing::Test {
protected:
    // Runs before the window is made: files its load step reads go here.
    virtual void prepare() {}

    void SetUp() override {
        prepare();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }

    mevo::frmMain& window() { return app.window(); }
    mevo::PictureListController& list() { return *window().pictureList; }
    mevo::PreviewController& preview() { return *window().preview; }

    // Saves a picture under the temporary folder and returns its path.
    QString picture(const QString& name, const QImage& image) {
        const QString path = app.temp.file(name);
        EXPECT_TRUE(savePicture(image, path)) << path.toStdString();
        return path;
    }

    // Puts the files into the picture list without selecting any.
    void fillList(const QStringList& paths) {
        list().model().appendUnique(paths);
        ASSERT_EQ(list().count(), paths.size());
    }

    // Selects the entry as a click in the list does and waits for its preview.
    void select(int row) {
        list().setCurrentRow(row);
        waitForPreview();
    }

    // Waits until nothing is being made for the pane and what was made has been shown.
    void waitForPreview() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return preview().isIdle(); }, 10000));
        QCoreApplication::processEvents();
    }

    QLabel* pane() { return window().imgM; }
    QImage shown() { return pane()->pixmap().toImage(); }
    QString statusText() { return window().lInfo->text(); }

    // The next text watermark dialog opens without blocking and runs the script, which closes it.
    void nextTextDialog(std::function<void(mevo::frmTxtSet&)> script) {
        preview().setTextDialogShow([script = std::move(script)](mevo::frmTxtSet& d) {
            d.open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            script(d);
        });
    }

    // The next chooser opens without blocking and runs the script, which closes it.
    void nextChooser(std::function<void(mevo::frmDlg&)> script) {
        list().setChooserShow([script = std::move(script)](mevo::frmDlg& d) {
            d.open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            script(d);
        });
    }

    // Clicks the file in the chooser's file list and then OK.
    static void chooseFile(mevo::frmDlg& d, const QString& name) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.fileListLoaded(); }, 5000));
        const QModelIndex i = d.fileModel()->index(d.folderText() + QLatin1Char('/') + name);
        ASSERT_TRUE(i.isValid()) << name.toStdString();
        QTest::mouseClick(d.File1->viewport(), Qt::LeftButton, {}, d.File1->visualRect(i).center());
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    }

    AppFixture app;
};

// The share of pixels in the rectangle whose colour is within `tolerance` of `colour`.
inline double shareOf(const QImage& image, const QRect& rect, QColor colour, int tolerance = 40) {
    int hits = 0, all = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++hits;
        }
    return all ? double(hits) / all : 0;
}

} // namespace mevotest
