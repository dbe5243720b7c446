#include "preview/preview_controller.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using mevotest::AppFixture;

namespace {

struct PipelineFixture : AppFixture {
    QString photo, broken;
    PipelineFixture() {
        photo = temp.file(QStringLiteral("photo.png"));
        mevotest::savePicture(mevotest::quadrantImage(1200, 800), photo);
        broken = temp.write(QStringLiteral("broken.jpg"), "this is text, not a picture");
    }
};

TEST(FunImgDone, RendersWithTheWindowsSettings) {
    PipelineFixture f;
    auto& w = f.window();
    w.txtW->setText(QStringLiteral("600"));
    w.txtH->setText(QStringLiteral("400"));
    ASSERT_TRUE(w.preview->funImgDone(f.photo).ok);
    EXPECT_EQ(w.WorkSurface.size(), QSize(600, 400));

    // The settings are read at the moment of the call.
    w.chkResize->setChecked(false);
    f.state.RotateMode = 2;
    ASSERT_TRUE(w.preview->funImgDone(f.photo).ok);
    EXPECT_EQ(w.WorkSurface.size(), QSize(800, 1200));
}

TEST(FunImgDone, DoesNothingWhilePreviewIsOff) {
    PipelineFixture f;
    auto& w = f.window();
    ASSERT_TRUE(w.preview->funImgDone(f.photo).ok);
    const QImage before = w.WorkSurface;
    w.PreviewOff = true;
    w.txtW->setText(QStringLiteral("100"));
    EXPECT_FALSE(w.preview->funImgDone(f.photo).ok);
    EXPECT_EQ(w.WorkSurface, before);
}

// A picture that fails leaves nothing to save and says why on the status line; its error
// line is the run's business, not the window's log.
TEST(FunImgDone, AnUnreadablePictureLeavesNothingToSaveAndIsShown) {
    PipelineFixture f;
    auto& w = f.window();
    ASSERT_TRUE(w.preview->funImgDone(f.photo).ok);
    w.chkInfoTxt->setChecked(true);
    w.cmbPos->setCurrentIndex(0);
    const mevo::RenderResult r = w.preview->funImgDone(f.broken);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(w.WorkSurface.isNull()); // no blank picture with marks
    EXPECT_TRUE(
        r.errorLines.value(0).startsWith(f.broken + QStringLiteral("在处理图片时发生错误:(错误代码:")));
    EXPECT_EQ(w.lInfo->text(), r.statusText);
    EXPECT_FALSE(f.state.HadErrors);
}

} // namespace
