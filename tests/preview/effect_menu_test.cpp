/*
 * Tests the colour, rotation and blur menus of the main window. The tests fire the menu actions
 * with trigger() and answer the amount prompts from the fixture's queue of input answers, so no
 * real dialog opens. Each test checks the shared state that the actions write, which menu items
 * carry a check mark, and how many prompts were shown. The rotation and blur tests load a real
 * picture, so the preview is rebuilt and its pixels can be checked.
 */
#include "preview_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

namespace mevotest {
namespace {

class EffectMenu : public PreviewFixture {
protected:
    // The indexes of the checked items.
    static QList<int> checked(const QVector<QAction*>& items) {
        QList<int> on;
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                on << i;
        return on;
    }
    // Queues the answer for the next prompt; nullopt answers as Cancel does.
    void answer(std::optional<QString> text) { app.dialogs.inputAnswers.enqueue(std::move(text)); }
};

// Item 2 asks for an amount and gets 40; the presets mPO1 and mPO2 set both the mode and the
// amount without a prompt, so only one prompt is shown in all, and each preset unchecks the other
// while the colour mark stays on 2.
TEST_F(EffectMenu, PresetsSetModeAndAmountAndLeaveTheColourMarks) {
    answer(QStringLiteral("40"));
    window().mPCR[2]->trigger();
    window().mPO1->trigger();
    EXPECT_EQ(app.state.ColorMode, 8);
    EXPECT_EQ(app.state.AdjustAmount, 150);
    EXPECT_EQ(checked(window().mPCR), QList<int>{2});
    window().mPO2->trigger();
    EXPECT_EQ(app.state.ColorMode, 9);
    EXPECT_EQ(app.state.AdjustAmount, 50);
    EXPECT_EQ(checked(window().mPCR), QList<int>{2});
    EXPECT_FALSE(window().mPO1->isChecked());
    EXPECT_EQ(app.dialogs.shown.size(), 1);
}

// Cases run in order and share state: text that is no number keeps the previous amount, here -3
// from the case before, so reordering the cases changes what is expected. Numbers are rounded
// down, so 2.9 gives 2 and -2.5 gives -3.
TEST_F(EffectMenu, ColourAmountIsAskedForModesTwoToEightAndRoundedDown) {
    const struct {
        int item;
        std::optional<QString> answer;
        std::int32_t amount;
    } cases[] = {
        {2, std::nullopt, 0}, // Cancel: no amount, the mode stays
        {3, QStringLiteral("40"), 40},
        {4, QStringLiteral(""), 0},
        {5, QStringLiteral("2.9"), 2},
        {6, QStringLiteral("-2.5"), -3},
        {7, QStringLiteral("abc"), -3},  // not a number: unchanged
        {8, QStringLiteral("300"), 300}, // the range in the prompt is not enforced
    };
    for (const auto& c : cases) {
        answer(c.answer);
        // Counting the prompts before and after shows that exactly one was shown for this item.
        const qsizetype asked = app.dialogs.shown.size();
        window().mPCR[c.item]->trigger();
        ASSERT_EQ(app.dialogs.shown.size(), asked + 1) << c.item;
        EXPECT_EQ(app.dialogs.shown.last().text, QStringLiteral("请输入调整的幅度(0-255):"));
        EXPECT_EQ(app.dialogs.shown.last().title, QStringLiteral("增量设置"));
        EXPECT_EQ(app.state.ColorMode, c.item);
        EXPECT_EQ(app.state.AdjustAmount, c.amount) << c.item;
        EXPECT_EQ(checked(window().mPCR), QList<int>{c.item});
    }
}

// Items 9, 10, 11 and 0 set the mode without a prompt, so the amount of 40 from item 2 survives
// and only the first trigger asked.
TEST_F(EffectMenu, MaskingAndCancelAskNothingAndKeepTheAmount) {
    answer(QStringLiteral("40"));
    window().mPCR[2]->trigger();
    for (int item : {9, 10, 11, 0}) {
        window().mPCR[item]->trigger();
        EXPECT_EQ(app.state.ColorMode, item);
        EXPECT_EQ(app.state.AdjustAmount, 40);
        EXPECT_EQ(checked(window().mPCR), QList<int>{item});
    }
    EXPECT_EQ(app.dialogs.shown.size(), 1);
}

// With nothing in the pane, a rotation item changes neither the mode nor any check mark.
TEST_F(EffectMenu, RotationNeedsAPictureInThePane) {
    window().mPRT[2]->trigger();
    EXPECT_EQ(app.state.RotateMode, 0);
    EXPECT_TRUE(checked(window().mPRT).isEmpty());

    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    select(0);
    window().mPRT[3]->trigger();
    EXPECT_EQ(app.state.RotateMode, 3);
    EXPECT_EQ(checked(window().mPRT), QList<int>{3});
    waitForPreview();
    // Made at the output width of 600 and turned counter-clockwise: the red top-left
    // quadrant is now bottom left.
    EXPECT_EQ(shown().size(), QSize(400, 600));
    // 1200 x 800 made at width 600 is 600 x 400, turned to 400 x 600; fitted to the pane height of
    // 362 it is 241.33 wide at left 150.83, whose edges round to 151 and 392.
    EXPECT_EQ(pane()->geometry(), QRect(151, 0, 241, 362));
    EXPECT_GT(shareOf(shown(), QRect(20, 500, 50, 50), Qt::red), 0.9);

    // Item 0 cancels the rotation, and the picture is again made at the pane's size.
    window().mPRT[0]->trigger();
    EXPECT_EQ(app.state.RotateMode, 0);
    EXPECT_EQ(checked(window().mPRT), QList<int>{0});
    waitForPreview();
    EXPECT_EQ(shown().size(), QSize(543, 362));
    EXPECT_EQ(pane()->geometry(), QRect(0, 0, 543, 362));
}

// Ctrl+Z is checked to reset RotateMode to 0 from every focus target, unless a focused line edit
// still has typing to undo.
TEST_F(EffectMenu, CtrlZCancelsTheRotationUnlessTheFocusedTextBoxHasTypingToUndo) {
    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    select(0);
    const auto rotate = [this] {
        window().mPRT[2]->trigger();
        waitForPreview();
        ASSERT_EQ(app.state.RotateMode, 2);
    };
    const auto ctrlZ = [this](QWidget* target) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        waitForPreview();
    };

    // Wherever the focus is, the menu's shortcut acts: in the list and in text boxes that
    // hold nothing typed.
    for (QWidget* target :
         {static_cast<QWidget*>(window().lstFile), static_cast<QWidget*>(window().txtW),
          static_cast<QWidget*>(window().txtFileName), static_cast<QWidget*>(window().txtPicTxt)}) {
        rotate();
        ctrlZ(target);
        EXPECT_EQ(app.state.RotateMode, 0) << target->objectName().toStdString();
        EXPECT_EQ(checked(window().mPRT), QList<int>{0}) << target->objectName().toStdString();
    }

    // With typing to undo, Ctrl+Z takes the typing back first; then it reaches the menu.
    rotate();
    QLineEdit* width = window().txtW;
    width->setFocus();
    QTest::keyClick(width, Qt::Key_End);
    QTest::keyClick(width, Qt::Key_0);
    // Typing 0 after 600 gives 6000 and gives the width box one undo step.
    ASSERT_EQ(width->text(), QStringLiteral("6000"));
    ctrlZ(width);
    EXPECT_EQ(width->text(), QStringLiteral("600"));
    // The first Ctrl+Z is used up by the line edit's own undo, so the rotation is untouched.
    EXPECT_EQ(app.state.RotateMode, 2);
    ctrlZ(width);
    EXPECT_EQ(width->text(), QStringLiteral("600"));
    // With nothing left to undo, the edit lets Ctrl+Z through and the menu shortcut cancels the
    // rotation.
    EXPECT_EQ(app.state.RotateMode, 0);
}

// Blur answers are read like the colour amount: 2.9 rounds down to 2, and text or Cancel keeps the
// amount; the mark is on whenever the amount is not 0.
TEST_F(EffectMenu, BlurStrengthAndItsMark) {
    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    select(0);
    QSignalSpy rebuilt(&preview(), &mevo::PreviewController::previewShown);
    const struct {
        std::optional<QString> answer;
        std::int32_t amount;
        bool mark;
    } cases[] = {
        {QStringLiteral("5"), 5, true},  {std::nullopt, 5, true}, // Cancel keeps both
        {QStringLiteral("0"), 0, false}, {QStringLiteral("2.9"), 2, true}, {QStringLiteral("x"), 2, true},
    };
    for (const auto& c : cases) {
        answer(c.answer);
        window().mOptMH->trigger();
        EXPECT_EQ(app.state.BlurAmount, c.amount);
        EXPECT_EQ(window().mOptMH->isChecked(), c.mark);
        waitForPreview();
    }
    // Every case, Cancel included, rebuilt the preview once.
    EXPECT_EQ(rebuilt.count(), int(std::size(cases)));
    EXPECT_EQ(app.dialogs.shown.last().title, QStringLiteral("模糊幅度设置"));
    EXPECT_EQ(app.dialogs.shown.last().text,
              QStringLiteral("请输入模糊量:\r\n(数字越大越模糊,如果不需要模糊设置为0)"));
}

// With no picture shown, mPO2 leaves the preview idle; ColorMode is then reset to 0 so that the
// first picture shows unprocessed red.
TEST_F(EffectMenu, ChoiceRebuildsThePreviewWhenOneIsShown) {
    window().mPO2->trigger(); // nothing shown: nothing to rebuild
    EXPECT_TRUE(preview().isIdle());
    app.state.ColorMode = 0;

    fillList({picture(QStringLiteral("p.png"), quadrantImage(1200, 800))});
    select(0);
    EXPECT_GT(shareOf(shown(), QRect(20, 20, 50, 50), Qt::red), 0.9);
    window().mPO2->trigger(); // red removed
    waitForPreview();
    // With red removed, the pure red quadrant turns black.
    EXPECT_GT(shareOf(shown(), QRect(20, 20, 50, 50), Qt::black), 0.9);
}

} // namespace
} // namespace mevotest
