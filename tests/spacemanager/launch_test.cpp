#include "../batch/qstring_print.h"

#include "shell/launchers.h"
#include "support/recording_seams.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// "空间管理" looks for Orbisk in mevobatch's own folder; the build puts it there as the
// installation does.
TEST(SpaceManagerLaunch, TheMenuStartsTheOrbiskBesideMevobatch) {
    mevotest::RecordingLauncher launcher;
    mevotest::RecordingDialogs dialogs;
    mevo::StartSpaceManager(launcher, dialogs, nullptr, QStringLiteral(MEVOBATCH_DIR));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(QFileInfo(launcher.started[0].program).canonicalFilePath(),
              QFileInfo(QStringLiteral(ORBISK_PROGRAM)).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(launcher.started[0].program).isExecutable());
    EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
}

} // namespace
