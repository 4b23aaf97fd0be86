// main() for the tests of the main window: the program's own application
// object, on the "offscreen" platform unless QT_QPA_PLATFORM says otherwise.
#include "kelvari_application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvari::app::KelvariApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
