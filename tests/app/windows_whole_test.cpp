// Every window of the program shows all of its controls, whole: inside its client area, and
// every caption wide enough for its text in the interface font.

#include "app/frm_ftp.h"
#include "app/frm_option.h"
#include "app/frm_output.h"
#include "picturelist/frm_dlg.h"
#include "preview/frm_txt_set.h"
#include "support/app_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using mevotest::AppFixture;

namespace {

// Shows the window so its layout settles, then checks each visible child that has an object name
// and is not a window of its own. Children without a name are skipped. The count of checked
// children must end above three.
void expectWhole(QWidget& window, const char* name) {
    window.show();
    const QRect client = window.rect();
    int checked = 0;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->isWindow() || child->objectName().isEmpty())
            continue;
        // The child's top-left corner is mapped into window coordinates. For example, a child at
        // (5,5) inside a group box at (10,20) is tested at (15,25) with its own size.
        const QRect at(child->mapTo(&window, QPoint(0, 0)), child->size());
        EXPECT_TRUE(client.contains(at))
            << name << ": " << child->objectName().toStdString() << " at (" << at.x() << "," << at.y() << " "
            << at.width() << "x" << at.height() << ") outside " << client.width() << "x" << client.height();
        ++checked;
        // Captions that do not wrap must fit their control.
        const auto* label = qobject_cast<QLabel*>(child);
        // Only single-line text labels are measured: wrapping labels, picture labels and empty
        // ones are skipped. The text may be one pixel wider than the label.
        if (label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1)
                << name << ": " << child->objectName().toStdString() << " cuts its text";
        }
        // Check boxes and radio buttons compare their whole size hint, box and text together, with
        // two pixels of slack.
        if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)) {
            EXPECT_LE(child->sizeHint().width(), child->width() + 2)
                << name << ": " << child->objectName().toStdString() << " cuts its text";
        }
        if (const auto* button = qobject_cast<QPushButton*>(child)) {
            QString text = button->text();
            // The '&' marks a mnemonic and is not drawn, so it is removed before measuring. The
            // text must leave at least six pixels of the button's width.
            text.remove(QLatin1Char('&'));
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text), button->width() - 6)
                << name << ": " << child->objectName().toStdString() << " cuts its caption";
        }
    }
    // Guards against a window whose children were all hidden or unnamed, which would otherwise
    // pass with nothing checked.
    EXPECT_GT(checked, 3) << name;
}

TEST(WindowsWhole, EveryControlLiesInsideItsWindow) {
    AppFixture f;
    expectWhole(f.window(), "frmMain");

    mevo::frmOption options(f.state, f.settings);
    expectWhole(options, "frmOption");

    mevo::frmOutput output(f.window().outputSettings, f.settings);
    expectWhole(output, "frmOutput");

    // Only the state and dialogs are real here. The callbacks return an empty string or do
    // nothing, and the other members keep their defaults, so the window can be built just to check
    // its layout.
    mevo::FtpSettingsContext fc{f.state,
                                f.dialogs,
                                [](mevo::Setting) { return QString(); },
                                {},
                                [](QObject*, std::function<void(std::optional<QString>)>) {},
                                {},
                                {},
                                {},
                                {},
                                nullptr};
    mevo::frmFtp ftp(fc);
    // The window is checked with optUser chosen. Label4 and Text4 must then also not overlap each
    // other.
    ftp.optUser->click();
    expectWhole(ftp, "frmFtp");
    EXPECT_FALSE(ftp.Label4->geometry().intersects(ftp.Text4->geometry()))
        << "Label4 is not covered by Text4";

    mevo::frmTxtSet text(f.state, f.seams(), {}, nullptr);
    expectWhole(text, "frmTxtSet");

    mevo::frmDlg chooser(f.state, {});
    expectWhole(chooser, "frmDlg");
}

} // namespace
