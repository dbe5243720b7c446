#include "look/skin_control.h"

#include <array>

namespace mevo {

bool SkinControl::selectSkin(int skinNumber) {
    static constexpr std::array<int, 7> kSkins = {2, 5, 8, 11, 12, 13, 16};
    for (int s : kSkins) {
        if (s == skinNumber) {
            skin_ = skinNumber;
            Q_EMIT skinChanged(skinNumber);
            return true;
        }
    }
    return false;
}

} // namespace mevo
