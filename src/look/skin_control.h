#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace mevo {

struct Skin;

// The main window's skin, standing for the bought skin control of the original: the
// program selects skins by number (2, 5, 8, 11, 12, 13, 16). A skin colours the window (its
// menu bar and client area), the frames in it, its captioned panels (CaptionPanel) and the
// check boxes on them.
class SkinControl : public QObject {
    Q_OBJECT
public:
    // `window` is the widget the skin is applied to (the main window).
    explicit SkinControl(QWidget* window, QObject* parent = nullptr);

    // Selects a skin by its number; returns false, and changes nothing, for a number that
    // names no skin.
    bool selectSkin(int skinNumber);
    // One-time set-up after the first selection at load.
    void setUp() { setUp_ = true; }

    int skinNumber() const { return skin_; }
    bool isSetUp() const { return setUp_; }
    // The skin in use; nullptr before the first selection.
    const Skin* skin() const;

Q_SIGNALS:
    void skinChanged(int skinNumber);

private:
    void apply(const Skin& skin);

    QPointer<QWidget> window_;
    int skin_ = 0;
    bool setUp_ = false;
};

} // namespace mevo
