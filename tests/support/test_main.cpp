#include "look/interface.h"

#include <QApplication>
#include <curl/curl.h>
#include <gtest/gtest.h>

// One QApplication for every test of an executable. The offscreen platform is the
// default so that widget tests run without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Transfers start on worker threads; set libcurl up before any of them can.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    // Windows are measured in the font and language their users get.
    mevo::useInterfaceFont();
    mevo::installQtTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
