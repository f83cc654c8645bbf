// One main for every test program: GoogleTest inside a QApplication, so tests can create widgets,
// timers and event loops. The platform comes from QT_QPA_PLATFORM (ctest sets "offscreen").
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
