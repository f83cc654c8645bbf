// One main for every test program: GoogleTest inside a QApplication, so tests can create widgets,
// timers and event loops. The platform comes from QT_QPA_PLATFORM (ctest sets "offscreen").
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// Each test program, and every player it starts, gets a temporary folder of its own: the player's
// fallback folder for its socket and lock lives in the temporary folder, one per user, so programs
// run side by side (ctest -j) would otherwise wait for, or hand songs to, each other's players. The
// name stays short, since a local socket's address holds at most 107 bytes.
QByteArray privateTemporaryFolder()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty() || base.size() > 40)
        base = "/tmp";
    QByteArray folder = base + "/qt-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return {};
    // Open as the temporary folder itself is: the tests that drop to another user reach their files.
    ::chmod(folder.constData(), 01777);
    ::setenv("TMPDIR", folder.constData(), 1);
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray temporary = privateTemporaryFolder();
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    if (!temporary.isEmpty())
        QDir(QString::fromLocal8Bit(temporary)).removeRecursively();
    return code;
}
