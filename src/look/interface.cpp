/*
 * Sets the application font from the first installed of two Chinese families and loads Qt's own
 * zh_CN translations from Qt's translations folder.
 */
#include "look/interface.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace mevo {

void useInterfaceFont() {
    const QStringList installed = QFontDatabase::families();
    // Tried in order of preference; the first one found wins.
    for (const char* family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei"}) {
        if (installed.contains(QLatin1String(family))) {
            QFont font{QString::fromLatin1(family)};
            font.setPointSize(9);
            QApplication::setFont(font);
            return;
        }
    }
}

bool installQtTranslations(QCoreApplication& app) {
    // The translator is owned by the application and deleted straight away when loading fails.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // The result also reports whether installing it succeeded.
    return QCoreApplication::installTranslator(translator);
}

} // namespace mevo
