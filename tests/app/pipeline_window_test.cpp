#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

struct PipelineFixture : AppFixture {
    QStringListModel model;
    QString photo, broken;
    PipelineFixture() {
        photo = temp.file(QStringLiteral("photo.png"));
        mevotest::savePicture(mevotest::quadrantImage(1200, 800), photo);
        broken = temp.write(QStringLiteral("broken.jpg"), "this is text, not a picture");
        model.setStringList({photo, broken});
        window().lstFile->setModel(&model);
    }
};

TEST(FunImgDone, RendersTheEntryWithTheWindowsSettings) {
    PipelineFixture f;
    auto& w = f.window();
    w.txtW->setText(QStringLiteral("600"));
    w.txtH->setText(QStringLiteral("400"));
    ASSERT_TRUE(w.funImgDone(0));
    EXPECT_EQ(w.WorkSurface.size(), QSize(600, 400));
    EXPECT_FALSE(w.imgM->pixmap().isNull());
    EXPECT_FALSE(f.state.HadErrors);

    // The settings are read at the moment of the call.
    w.chkResize->setChecked(false);
    f.state.RotateMode = 2;
    ASSERT_TRUE(w.funImgDone(0));
    EXPECT_EQ(w.WorkSurface.size(), QSize(800, 1200));
}

TEST(FunImgDone, DoesNothingWhilePreviewIsOff) {
    PipelineFixture f;
    auto& w = f.window();
    ASSERT_TRUE(w.funImgDone(0));
    const QImage before = w.WorkSurface;
    w.PreviewOff = true;
    w.txtW->setText(QStringLiteral("100"));
    EXPECT_FALSE(w.funImgDone(0));
    EXPECT_EQ(w.WorkSurface, before);
}

TEST(FunImgDone, AnUnreadablePictureLeavesNothingToSaveAndIsRecorded) {
    PipelineFixture f;
    auto& w = f.window();
    ASSERT_TRUE(w.funImgDone(0));
    w.chkInfoTxt->setChecked(true);
    w.cmbPos->setCurrentIndex(0);
    EXPECT_FALSE(w.funImgDone(1));
    EXPECT_TRUE(w.WorkSurface.isNull()); // no blank picture with marks
    EXPECT_TRUE(f.state.HadErrors);
    EXPECT_TRUE(f.state.ErrorLogText.contains(f.broken + QStringLiteral("在处理图片时发生错误:(错误代码:")));
    EXPECT_TRUE(f.state.ErrorLogText.endsWith(QStringLiteral("。\r\n")));
    EXPECT_FALSE(w.lInfo->text().isEmpty());
    EXPECT_FALSE(w.funImgDone(5)); // no such entry
}

} // namespace
