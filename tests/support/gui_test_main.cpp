#include "support/PrivateHome.h"

#include <QApplication>

#include <gtest/gtest.h>

// Window tests run without a display, and in a home of their own: the file
// dialogs keep their history in the user's Qt settings.
int main(int argc, char** argv)
{
    kx::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
