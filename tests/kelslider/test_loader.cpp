// The control as the player gets it: made through the loader from the library beside the executable,
// by its identifier, with events, values and errors crossing the library boundary.
#include "InstallPaths.h"
#include "SliderHost.h"

#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace {

const QString SliderId = QStringLiteral("KelSlider.KelSlider");

// Runs a load that must fail and hands back its message for the caller to search. If a control is
// made after all, it records a failure and returns an empty string, so the caller's own text
// checks fail too; the unwanted control goes with the local parent.
std::string loadError(const QString &progId, const QStringList &folders)
{
    QWidget parent;
    const common::Outcome<KelSlider *> made = CreateControl(progId, &parent, folders);
    if (made) {
        ADD_FAILURE() << "no error for " << progId.toStdString();
        return {};
    }
    // A failed load must not leave a half-made widget behind in the host's window.
    EXPECT_TRUE(parent.children().isEmpty());
    return made.message().toStdString();
}

// The control the loader made; a load that fails fails the test.
KelSlider *made(const common::Outcome<KelSlider *> &control)
{
    // EXPECT, not ASSERT: a fatal assertion returns without a value and so cannot stand in a
    // function that returns one. Callers that use the pointer check it for null themselves.
    EXPECT_TRUE(control) << control.message().toStdString();
    return control ? *control : nullptr;
}

TEST(ControlLoader, SearchesBesideTheExecutableThenTheInstalledPluginFolder)
{
    const QStringList folders = ControlFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], QCoreApplication::applicationDirPath());
    // The macro is joined to "/" by the compiler, so it must expand to a string literal. Both
    // sides must be in cleaned form, since the comparison is of text, not of folders.
    EXPECT_EQ(folders[1],
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" QUENLO_PLUGIN_RELDIR));
    EXPECT_TRUE(folders[1].endsWith(QStringLiteral("/quenlo")));
}

TEST(ControlLoader, CreatesTheSliderByItsIdentifierAsAChildOfItsParent)
{
    QWidget parent;
    KelSlider *slider = made(CreateControl(SliderId, &parent));
    ASSERT_NE(slider, nullptr);
    QWidget *widget = slider->widget();
    EXPECT_EQ(widget->parentWidget(), &parent);
    EXPECT_EQ(slider->Percent(), 0);
    EXPECT_EQ(slider->Max(), 0);
    EXPECT_EQ(slider->Min(), 0);
    EXPECT_EQ(slider->Value(), 0.0f);
    // Design size 2025 x 480 twips; the knob 225 twips square at top H/2 - 120.
    EXPECT_EQ(widget->size(), QSize(135, 32));
    // Object names are the only way in to the parts, and SliderHost finds them by the same names.
    // At 15 twips a pixel the knob is 225 / 15 = 15 px square, and its top is 480 / 2 - 120 = 120
    // twips, or 8 px.
    auto *knob = widget->findChild<QWidget *>(QStringLiteral("Slider"));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->geometry(), QRect(0, 8, 15, 15));
    auto *label = knob->findChild<QLabel *>(QStringLiteral("lblPercent"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), knob);
    // The label is larger than the 15 px knob; as a child widget it is clipped to the knob, so
    // only that part can be seen or pressed.
    EXPECT_EQ(label->geometry(), QRect(0, 0, 30, 23));
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(label->font().family(), QStringLiteral("Verdana"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
}

TEST(ControlLoader, FoldersAreSearchedInOrderUntilTheLibraryIsFound)
{
    QTemporaryDir temp; // the installed layout seen from a build: nothing beside the executable
    ASSERT_TRUE(temp.isValid());
    QWidget parent;
    // The first folder does not exist and the second is empty; neither may end the search before
    // the third, which holds the library.
    KelSlider *slider = made(CreateControl(
        SliderId, &parent,
        {temp.filePath(QStringLiteral("bin")), temp.path(), QCoreApplication::applicationDirPath()}));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->widget()->parentWidget(), &parent);
}

TEST(ControlLoader, IdentifierIsMatchedWithoutRegardToCase)
{
    QWidget parent;
    EXPECT_NE(made(CreateControl(QStringLiteral("kelslider.KELSLIDER"), &parent)), nullptr);
}

TEST(ControlLoader, ControlsAreIndependentAndAParentlessOneBelongsToTheCaller)
{
    QWidget parent;
    KelSlider *first = made(CreateControl(SliderId, &parent));
    // Without a parent no widget deletes this one, so the unique_ptr does; the first is deleted by
    // its parent and must not be held that way.
    std::unique_ptr<KelSlider> second(made(CreateControl(SliderId, nullptr)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->widget()->parentWidget(), nullptr);
    first->setPercent(40);
    EXPECT_EQ(first->Percent(), 40);
    EXPECT_EQ(second->Percent(), 0);
}

TEST(ControlLoader, EventsReachHandlersRegisteredByTheHost)
{
    SliderHost host;
    int seen = -1;
    // This handler joins the one SliderHost registered, which still logs 60: the earlier handler
    // runs before this one changes the number to 33.
    host.slider->onChange([&seen](int &percent) {
        seen = percent;
        percent = 33; // by reference: the stored percentage follows
    });
    host.slider->setPercent(60);
    EXPECT_EQ(seen, 60);
    EXPECT_EQ(host.slider->Percent(), 33);
    EXPECT_EQ(host.takeLog(), (Log{"Change 60", "PercentChanged"}));
}

TEST(ControlLoader, ErrorsThrownInTheLibraryAreCaughtByTheHost)
{
    SliderHost host;
    host.slider->setMin(-2000000000);
    host.slider->setMax(2000000000);
    // The value would lie near 50 %, but the range, 4000000000, does not fit in 32 signed bits (at
    // most 2147483647).
    EXPECT_THROW(host.slider->setValue(1), std::overflow_error);
    // The same write fails again, this time caught by the base class of overflow_error, which
    // needs the type information to match across the library boundary.
    EXPECT_THROW(host.slider->setValue(1), std::runtime_error);
    EXPECT_THROW(host.slider->setButtonBitmap(QStringLiteral("/nonexistent/knob.bmp")),
                 std::runtime_error);
}

TEST(ControlLoader, UnknownIdentifierIsNamed)
{
    const std::string message = loadError(QStringLiteral("KelSlider.Knob"), ControlFolders());
    EXPECT_NE(message.find("\"KelSlider.Knob\""), std::string::npos) << message;
    EXPECT_NE(message.find("No control is registered"), std::string::npos) << message;
}

TEST(ControlLoader, MissingLibraryNamesTheFileAndWhereItWasSought)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString missing = temp.filePath(QStringLiteral("no-such-folder"));
    const QString empty = temp.path();
    const std::string message = loadError(SliderId, {missing, empty});
    EXPECT_NE(message.find("libkelslider.so"), std::string::npos) << message;
    EXPECT_NE(message.find("not found"), std::string::npos) << message;
    EXPECT_NE(message.find(missing.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find(empty.toStdString()), std::string::npos) << message;

    // With no folders to search, the load must still fail and name the library, not fall back on
    // the default folders.
    EXPECT_NE(loadError(SliderId, {}).find("libkelslider.so"), std::string::npos);
}

TEST(ControlLoader, BrokenLibraryIsReportedWithItsPath)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("libkelslider.so"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // would become part of it. The file starts with the ELF signature but has no valid contents
    // after it.
    ASSERT_TRUE(fixtures::writeAll(path, QByteArray("\x7f" "ELF this is not a library")));
    const std::string message = loadError(SliderId, {temp.path()});
    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("could not be loaded"), std::string::npos) << message;
}

TEST(ControlLoader, LibraryOfAnotherKindIsRefused)
{
    // A real Qt plugin that is not a control library, under the slider library's file name.
    const QString gif =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqgif.so");
    if (!QFile::exists(gif))
        GTEST_SKIP() << "no GIF image plugin at " << gif.toStdString();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("libkelslider.so"));
    // The copy is found by its name and is a loadable library, so the refusal has to come from
    // what it provides; the message must name both the file and the control asked for.
    ASSERT_TRUE(QFile::copy(gif, path));
    const std::string message = loadError(SliderId, {temp.path()});
    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("does not provide the control \"KelSlider.KelSlider\""), std::string::npos)
        << message;
}

} // namespace
