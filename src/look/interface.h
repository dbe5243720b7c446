#pragma once

class QCoreApplication;

namespace mevo {

// The interface's font: a Chinese face the install script provides (Noto Sans CJK SC, else
// WenQuanYi Micro Hei) at 9 points, so that Chinese text renders whole on a machine whose
// desktop has no Chinese font configured. Keeps the desktop's font when neither is there.
void useInterfaceFont();

// Qt's own Chinese translations, so that standard buttons and dialogs read 确定, 取消, 是,
// 否. Returns false when the translations are not installed (the buttons stay English).
bool installQtTranslations(QCoreApplication& app);

} // namespace mevo
