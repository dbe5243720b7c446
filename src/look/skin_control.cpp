#include "look/skin_control.h"

#include "look/caption_panel.h"
#include "look/skins.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace mevo {

namespace {
// The colour a check box had before any skin coloured it: the first skin keeps it.
constexpr const char* kOwnBackground = "mevoOwnBackground";
constexpr int kFirstSkin = 2;
} // namespace

SkinControl::SkinControl(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

const Skin* SkinControl::skin() const {
    return skinByNumber(skin_);
}

bool SkinControl::selectSkin(int skinNumber) {
    const Skin* s = skinByNumber(skinNumber);
    if (!s)
        return false;
    skin_ = skinNumber;
    apply(*s);
    Q_EMIT skinChanged(skinNumber);
    return true;
}

void SkinControl::apply(const Skin& skin) {
    if (!window_)
        return;
    QPalette pal = window_->palette();
    pal.setColor(QPalette::Window, skin.window);
    window_->setPalette(pal);
    // Every filled frame and check box wears the skin: on a panel the panel's colour,
    // elsewhere the window's; under the first skin they keep the colours the window gave
    // them at load.
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        const bool plainFrame = w->metaObject() == &QFrame::staticMetaObject;
        if (!w->autoFillBackground() || !(plainFrame || qobject_cast<QCheckBox*>(w)))
            continue;
        QPalette p = w->palette();
        if (!w->property(kOwnBackground).isValid())
            w->setProperty(kOwnBackground, p.color(QPalette::Window));
        bool onPanel = false;
        for (QWidget* up = w->parentWidget(); up && !onPanel; up = up->parentWidget())
            onPanel = qobject_cast<CaptionPanel*>(up) != nullptr;
        const QColor colour = skin.number == kFirstSkin ? w->property(kOwnBackground).value<QColor>()
                              : onPanel                 ? skin.panel
                                                        : skin.window;
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::Button, colour); // a check box fills its background with this role
        w->setPalette(p);
    }
    for (CaptionPanel* panel : window_->findChildren<CaptionPanel*>()) {
        // The panel paints its own rounded body; the window shows around its corners.
        panel->setAutoFillBackground(false);
        panel->setSkin(skin);
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, skin.text);
            label->setPalette(p);
        }
    }
}

} // namespace mevo
