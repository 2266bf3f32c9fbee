#include "app/KaixunApplication.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

// These tests need the program's own application object (its error handler).
int main(int argc, char** argv)
{
    kx::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kx::app::KaixunApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
