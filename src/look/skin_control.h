#pragma once

#include <QObject>

namespace mevo {

// The window's skin: the program selects skins by number (2, 5, 8, 11, 12, 13, 16).
class SkinControl : public QObject {
    Q_OBJECT
public:
    explicit SkinControl(QObject* parent = nullptr) : QObject(parent) {}

    // Selects a skin by its number; returns false for a number that names no skin.
    bool selectSkin(int skinNumber);
    // One-time set-up after the first selection at load.
    void setUp() { setUp_ = true; }

    int skinNumber() const { return skin_; }
    bool isSetUp() const { return setUp_; }

Q_SIGNALS:
    void skinChanged(int skinNumber);

private:
    int skin_ = 0;
    bool setUp_ = false;
};

} // namespace mevo
