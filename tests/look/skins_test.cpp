/*
 * Checks the skin table and SkinControl. There must be seven skins with fixed numbers, each with a
 * contrast ratio of at least 4.5 between text and its backgrounds, and each pair of skins must be
 * far enough apart in colour. Selecting a skin recolours the window and its panel children, while
 * an unknown number is refused. A last test checks that the environment supplies Chinese standard
 * button texts and a CJK font.
 */
#include "look/caption_panel.h"
#include "look/skin_control.h"
#include "look/skins.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace mevo;

TEST(Skins, SevenReadableAndClearlyDifferentSkins) {
    QList<int> numbers;
    for (const Skin& s : allSkins())
        numbers << s.number;
    EXPECT_EQ(numbers, (QList<int>{2, 5, 8, 11, 12, 13, 16}));
    for (const Skin& s : allSkins()) {
        SCOPED_TRACE(s.name);
        // The caption is read against both ends of its bar, and panel text against the panel.
        EXPECT_GE(contrastRatio(s.captionText, s.captionTop), 4.5);
        EXPECT_GE(contrastRatio(s.captionText, s.captionBottom), 4.5);
        EXPECT_GE(contrastRatio(s.text, s.panel), 4.5);
        EXPECT_GE(contrastRatio(s.text, s.window), 4.5);
    }
    // Clearly different: every two skins differ in their caption bars by a visible step.
    auto distance = [](const QColor& a, const QColor& b) {
        // The distance is the sum of absolute channel differences; for example, (0,0,0) to
        // (20,20,20) gives 60.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const auto skins = allSkins();
    for (size_t i = 0; i < skins.size(); ++i)
        for (size_t j = i + 1; j < skins.size(); ++j)
            EXPECT_GE(distance(skins[i].captionBottom, skins[j].captionBottom) +
                          distance(skins[i].window, skins[j].window),
                      60)
                << skins[i].name << " and " << skins[j].name;
}

TEST(Skins, SelectingASkinColoursTheWindowAndItsPanels) {
    QWidget window;
    auto* panel = new CaptionPanel(QStringLiteral("1.添加要处理的图片"), &window);
    panel->setGeometry(0, 0, 200, 100);
    auto* box = new QCheckBox(QStringLiteral("统一尺寸"), panel);
    // The checkbox fills its own background from its own Window colour, so the test can show
    // whether skins override it.
    box->setAutoFillBackground(true);
    QPalette own = box->palette();
    own.setColor(QPalette::Window, QColor(232, 240, 251));
    box->setPalette(own);
    SkinControl skins(&window);
    // Number 3 is not in the table, so selection fails and the number stays 0.
    EXPECT_FALSE(skins.selectSkin(3));
    EXPECT_EQ(skins.skinNumber(), 0);
    ASSERT_TRUE(skins.selectSkin(11));
    EXPECT_EQ(window.palette().color(QPalette::Window), skinByNumber(11)->window);
    // Skin 11 replaces the checkbox's own Window colour with the panel colour.
    EXPECT_EQ(box->palette().color(QPalette::Window), skinByNumber(11)->panel);
    const QImage look11 = panel->grab().toImage();
    ASSERT_TRUE(skins.selectSkin(2));
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(232, 240, 251)) << "the first skin keeps it";
    // The panel image must differ between skins 11 and 2.
    EXPECT_NE(panel->grab().toImage(), look11);
}

} // namespace

namespace {

// Standard buttons read in Chinese and Chinese text has a face of its own (the install
// script provides both: qt6-translations-l10n, fonts-noto-cjk).
TEST(Interface, ChineseButtonsAndAChineseFont) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mevo图片批处理"), QStringLiteral("确认最小化吗？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    // Yes and No are compared on their first character only, while Ok and Cancel must match whole;
    // the & mnemonic markers are removed first in each case.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1), QStringLiteral("是"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).left(1), QStringLiteral("否"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("取消"));
    const QString family = QApplication::font().family();
    EXPECT_TRUE(family == QLatin1String("Noto Sans CJK SC") || family == QLatin1String("WenQuanYi Micro Hei"))
        << family.toStdString();
    // inFont confirms that the application font has a glyph for this Chinese character.
    EXPECT_TRUE(QFontMetrics(QApplication::font()).inFont(QChar(u'图')));
}

} // namespace
