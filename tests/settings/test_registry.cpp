// The install-folder lookup and the store under it: every case of the lookup, the four procedures'
// defaults and status codes, a damaged store, and the store file's privacy.
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// The lookup tests hand this in as the prompt text and compare it with the question the scripted
// prompt received, so the lookup has to pass it on word for word.
const QString kQuestion = QStringLiteral("Enter the FULL path where Quenlo is installed");

// Answers the prompt like a user would, and remembers what it was asked.
struct ScriptedPrompt
{
    // A null string until a test sets it, the same value the tests use for a cancelled prompt.
    QString answer;
    // Tells an answer that came from the store apart from one that was asked for again: a second
    // lookup that leaves it at 1 read the stored value.
    int calls = 0;
    QString question;
    QString title;

    // The lambda holds this object's address, not a copy. The object must therefore outlive the
    // function, and an answer changed after the function was made is still the one given at the
    // next call.
    RegistryPromptFunction function()
    {
        return [this](const QString &q, const QString &t) {
            ++calls;
            question = q;
            title = t;
            return answer;
        };
    }
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty temporary
// folder, a store whose folder does not exist yet and a prompt that has not been called.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Puts any type number and any bytes straight into the store, going round WriteRegistryValue
    // and its conversion. That is how tests get values such as a string of no bytes or a number of
    // two bytes.
    void storeRaw(quint32 type, const QByteArray &data)
    {
        ASSERT_TRUE(store.setValue(kRegistryKeyPath, "Path", {type, data}));
    }
    // Gives the raw type and bytes, so a test can check the stored form, such as the terminating
    // zero, that the converted text no longer shows.
    std::optional<RegistryStore::Value> stored() const { return store.value(kRegistryKeyPath, "Path"); }
    // The folder the lookup gives; a failed lookup fails the test.
    QString query(bool withPrompt = true)
    {
        // Without prompt text the lookup gets no question, but it still gets the prompt function.
        // A call made by mistake would thus be counted in prompt.calls.
        const common::Outcome<QString> found =
            RegistryQuery("Path", withPrompt ? std::optional<QString>(kQuestion) : std::nullopt, store,
                          prompt.function());
        EXPECT_TRUE(found) << found.message().toStdString();
        // A failed outcome holds no folder to dereference, so a marker that no test expects takes
        // its place and the comparison in the caller fails as well.
        return found ? *found : QStringLiteral("<failed>");
    }

    // Must stay declared before the store: members are initialised in order of declaration, and
    // the store's folder is built from this one's path.
    QTemporaryDir dir;
    RegistryStore store{dir.path() + "/config/Quenlo"};
    ScriptedPrompt prompt;
};

// The file's bytes are compared before and after the lookup. The check that they are not empty
// comes first, because two failed reads would otherwise look like an unchanged file.
TEST_F(RegistryTest, StoredValueIsReturnedWithoutPromptOrWrite)
{
    WriteRegistryValue(store, kRegistryKeyPath, "Path", "/opt/Player", REG_SZ);
    const QByteArray before = fixtures::readAll(store.filePath());
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(query(), "/opt/Player");
    EXPECT_EQ(prompt.calls, 0);
    EXPECT_EQ(fixtures::readAll(store.filePath()), before);
}

// Follows a first start: nothing stored, one question, the answer stored as a string. The path has
// 15 characters, so 16 bytes are expected with the zero at the end.
TEST_F(RegistryTest, MissingValuePromptsOnceStoresAndIsFoundNextTime)
{
    prompt.answer = "/home/me/Quenlo";
    EXPECT_EQ(query(), "/home/me/Quenlo");
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(prompt.question, kQuestion);
    EXPECT_EQ(prompt.title, "Brindle");
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_EQ(value->data, QByteArray("/home/me/Quenlo", 16)); // with its terminating zero

    // A different answer for the second lookup makes a repeated prompt show twice, in the folder
    // returned and in the call count.
    prompt.answer = "/somewhere/else";
    EXPECT_EQ(query(), "/home/me/Quenlo");
    EXPECT_EQ(prompt.calls, 1);
}

// Cancelling is remembered. The empty answer is stored as a string holding just its terminating
// zero, one byte long, and the next lookup takes that as a value and does not ask. A string of no
// bytes at all is a different case and counts as missing.
TEST_F(RegistryTest, CancelledPromptStoresEmptyTextThatCountsAsStored)
{
    prompt.answer = QString(); // Cancel
    EXPECT_EQ(query(), "");
    EXPECT_EQ(prompt.calls, 1);
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_EQ(value->data, QByteArray(1, '\0'));

    prompt.answer = "/not/asked";
    EXPECT_EQ(query(), "");
    EXPECT_EQ(prompt.calls, 1);
}

// One stored value that the lookup must treat as if nothing were there. The name becomes the last
// part of the test's name, so it may hold only characters GoogleTest accepts there.
struct MissingCase
{
    const char *name;
    quint32 type;
    QByteArray data;
};

class RegistryTreatedAsMissing : public RegistryTest, public ::testing::WithParamInterface<MissingCase>
{
};

// The value is present but unusable, so the lookup asks and then overwrites it. The new value is a
// string whatever type stood there before: 11 characters and a zero make the 12 bytes expected.
// The last lookup shows that the replacement counts as stored.
TEST_P(RegistryTreatedAsMissing, PromptsAndTheAnswerReplacesTheValue)
{
    storeRaw(GetParam().type, GetParam().data);
    prompt.answer = "/srv/quenlo";
    EXPECT_EQ(query(), "/srv/quenlo");
    EXPECT_EQ(prompt.calls, 1);
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_EQ(value->data, QByteArray("/srv/quenlo", 12));
    EXPECT_EQ(query(), "/srv/quenlo");
    EXPECT_EQ(prompt.calls, 1);
}

// Lengths are given outright so that zeros are kept: the marker text has 9 characters and its
// length of 10 takes in the terminating zero. The last case gives a number two bytes where a full
// one has four.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryTreatedAsMissing,
    ::testing::Values(MissingCase{"SentinelLowerCase", REG_SZ, QByteArray("$$empty$$", 10)},
                      MissingCase{"SentinelUpperCase", REG_SZ, QByteArray("$$EMPTY$$", 10)},
                      MissingCase{"SentinelMixedCase", REG_SZ, QByteArray("$$EmPtY$$", 10)},
                      MissingCase{"BinaryType", 3, QByteArray("\x01\x02\x03", 3)},
                      MissingCase{"ExpandStringType", 2, QByteArray("/opt", 5)},
                      MissingCase{"ZeroByteString", REG_SZ, QByteArray()},
                      MissingCase{"ShortNumber", REG_DWORD, QByteArray("\x05\x00", 2)}),
    [](const ::testing::TestParamInfo<MissingCase> &info) { return std::string(info.param.name); });

// A number is kept as four bytes, lowest first, so 5 becomes 05 00 00 00. It is read back as
// signed, which is why -7 returns as "-7" and not as a large positive number.
TEST_F(RegistryTest, StoredNumberIsReturnedAsItsDecimalText)
{
    WriteRegistryValue(store, kRegistryKeyPath, "Path", 5, REG_DWORD);
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, REG_DWORD);
    EXPECT_EQ(value->data, QByteArray("\x05\x00\x00\x00", 4));
    EXPECT_EQ(query(), "5");
    WriteRegistryValue(store, kRegistryKeyPath, "Path", -7, REG_DWORD);
    EXPECT_EQ(query(), "-7");
    EXPECT_EQ(prompt.calls, 0);
}

// A lookup that may not ask must leave no trace on disk. The folder is checked as well as the
// file, since creating it would already be a write.
TEST_F(RegistryTest, WithoutPromptTextNothingIsShownOrWritten)
{
    EXPECT_EQ(query(false), "");
    EXPECT_EQ(prompt.calls, 0);
    EXPECT_FALSE(QFileInfo::exists(store.filePath()));
    EXPECT_FALSE(QFileInfo::exists(store.folder()));
}

TEST_F(RegistryTest, WithoutPromptTextAStoredValueIsStillReturned)
{
    WriteRegistryValue(store, kRegistryKeyPath, "Path", "/opt/q", REG_SZ);
    EXPECT_EQ(query(false), "/opt/q");
}

// A prompt that fails says so, or throws (a box that cannot be shown): nothing is stored either way.
TEST_F(RegistryTest, ErrorsArePassedOnWithTheLookupsNameInFront)
{
    // The two failures reach the lookup by different routes, one as a returned outcome and one as
    // an exception, and must come out as the same message with the lookup's name in front.
    const RegistryPromptFunction failing[] = {
        [](const QString &, const QString &) -> common::Outcome<QString> {
            return common::Failure{QStringLiteral("no display to ask on")};
        },
        [](const QString &, const QString &) -> common::Outcome<QString> {
            throw std::runtime_error("no display to ask on");
        },
    };
    // The second round relies on the first having stored nothing: with a value in place the lookup
    // would return it and never call the prompt.
    for (const RegistryPromptFunction &ask : failing) {
        const common::Outcome<QString> found = RegistryQuery("Path", kQuestion, store, ask);
        ASSERT_FALSE(found) << "no failure given";
        EXPECT_EQ(found.message(), QStringLiteral("RegistryQuery no display to ask on"));
        EXPECT_FALSE(stored());
    }
}

// The second write uses another spelling of both key and name, and reading with the first spelling
// then gives "/b". Different spellings therefore reach one value instead of creating two.
TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreLetterCase)
{
    WriteRegistryValue(store, "SoftWare\\Quenlo", "Path", "/a", REG_SZ);
    EXPECT_EQ(ReadRegistryValue(store, "SOFTWARE\\quenlo", "PATH"), QVariant(QString("/a")));
    WriteRegistryValue(store, "software\\QUENLO", "path", "/b", REG_SZ);
    EXPECT_EQ(ReadRegistryValue(store, "SoftWare\\Quenlo", "Path"), QVariant(QString("/b")));
}

// The first lookup returns the prompt's answer and the second returns what the store kept. The
// call count of 1 proves that the second text really made the trip through the file.
TEST_F(RegistryTest, NonAsciiFoldersSurvive)
{
    const QString folder = QStringLiteral(u"/home/j\u00fcrgen/M\u00fcsik \u266b");
    prompt.answer = folder;
    EXPECT_EQ(query(), folder);
    EXPECT_EQ(query(), folder);
    EXPECT_EQ(prompt.calls, 1);
}

// Takes away one level at a time: no store at all, a key without values, then a key that is absent
// while another one holds the name. The default comes back with its own type, so 17 stays a
// number.
TEST_F(RegistryTest, ReadGivesTheDefaultForEveryMissingThing)
{
    EXPECT_EQ(ReadRegistryValue(store, kRegistryKeyPath, "Path"), QVariant(QString()));
    EXPECT_EQ(ReadRegistryValue(store, kRegistryKeyPath, "Path", 17), QVariant(17));
    ASSERT_TRUE(store.createKey(kRegistryKeyPath));
    EXPECT_EQ(ReadRegistryValue(store, kRegistryKeyPath, "Path", "none"), QVariant(QString("none")));
    WriteRegistryValue(store, kRegistryKeyPath, "Other", "x", REG_SZ);
    EXPECT_EQ(ReadRegistryValue(store, "SoftWare\\Elsewhere", "Other", "none"),
              QVariant(QString("none")));
}

// The output variable is a sentinel: it may change only on success. A missing value and a value of
// an unhandled type, here 11, give the same status, so a caller cannot tell them apart by the
// code.
TEST_F(RegistryTest, GetOpenKeyValueStatusCodes)
{
    const OpenKey key{store, kRegistryKeyPath};
    QVariant value(QString("untouched"));
    EXPECT_EQ(GetOpenKeyValue(key, "Path", value), kRegUnhandledType);
    EXPECT_EQ(value, QVariant(QString("untouched")));

    storeRaw(11, QByteArray(8, 'q'));
    EXPECT_EQ(GetOpenKeyValue(key, "Path", value), kRegUnhandledType);
    EXPECT_EQ(value, QVariant(QString("untouched")));

    storeRaw(REG_SZ, QByteArray());
    EXPECT_NE(GetOpenKeyValue(key, "Path", value), kRegSuccess);
    EXPECT_EQ(value, QVariant(QString("untouched")));

    // Four bytes go in and three characters come out, because the terminating zero belongs to the
    // stored form and not to the text.
    storeRaw(REG_SZ, QByteArray("abc", 4));
    EXPECT_EQ(GetOpenKeyValue(key, "Path", value), kRegSuccess);
    EXPECT_EQ(value, QVariant(QString("abc")));
}

// A type that is not handled reports success yet stores nothing, so success alone does not prove
// that a value exists. For a number, text is converted first: "12" is stored as 12, while text
// that is no number throws.
TEST_F(RegistryTest, SetOpenKeyValueStoresNothingForOtherTypes)
{
    ASSERT_TRUE(store.createKey(kRegistryKeyPath));
    const OpenKey key{store, kRegistryKeyPath};
    EXPECT_EQ(SetOpenKeyValue(key, "Path", 3, "data"), kRegSuccess);
    EXPECT_FALSE(stored());
    EXPECT_THROW(SetOpenKeyValue(key, "Path", REG_DWORD, "not a number"), RegistryError);
    EXPECT_EQ(SetOpenKeyValue(key, "Path", REG_DWORD, "12"), kRegSuccess);
    EXPECT_EQ(ReadRegistryValue(store, kRegistryKeyPath, "Path"), QVariant(qint32(12)));
}

// Writing one value must carry its neighbours over untouched. The sample starts with a zero byte
// and holds 0xff, so treating it as text on the way would damage it.
TEST_F(RegistryTest, OtherTypesAreKeptRawAlongsideChanges)
{
    storeRaw(3, QByteArray("\x00\xff\x10", 3));
    WriteRegistryValue(store, kRegistryKeyPath, "Another", "x", REG_SZ);
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, 3u);
    EXPECT_EQ(value->data, QByteArray("\x00\xff\x10", 3));
}

TEST_F(RegistryTest, StoreFileIsPrivateToItsOwner)
{
    prompt.answer = "/x";
    query();
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(store.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(store.folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A rewrite keeps it private, and leaves no temporary file behind.
    WriteRegistryValue(store, kRegistryKeyPath, "Path", "/y", REG_SZ);
    ASSERT_EQ(stat(QFile::encodeName(store.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would also be caught.
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(store.filePath()).fileName()});
}

// The store's folder would have to lie inside a regular file, which no user can create, root
// included. The lookup still returns the chosen folder for this run, but nothing was kept, so the
// second round asks again. Only setValue itself reports that the write failed.
TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsSilentlyAndAsksAgain)
{
    ASSERT_TRUE(fixtures::writeAll(dir.path() + "/file", "x"));
    const RegistryStore blocked(dir.path() + "/file/Quenlo");
    prompt.answer = "/chosen";
    for (int run = 0; run < 2; ++run) {
        const common::Outcome<QString> found = RegistryQuery("Path", kQuestion, blocked, prompt.function());
        ASSERT_TRUE(found) << found.message().toStdString();
        EXPECT_EQ(*found, "/chosen");
    }
    EXPECT_EQ(prompt.calls, 2);
    EXPECT_FALSE(blocked.setValue(kRegistryKeyPath, "Path", {REG_SZ, QByteArray("a", 2)}));
}

// The bytes are the entire content of the store file, written before the store first reads it.
struct DamageCase
{
    const char *name;
    QByteArray bytes;
};

class RegistryDamaged : public RegistryTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Reads come first and must find neither value nor key, even where the damaged text names the key.
// The first write then starts a new store and leaves the old bytes, unchanged, in a copy whose
// name ends in ".damaged".
TEST_P(RegistryDamaged, ReadsAsNoValueAndIsReplacedOnWriteKeepingACopy)
{
    ASSERT_TRUE(QDir().mkpath(store.folder()));
    ASSERT_TRUE(fixtures::writeAll(store.filePath(), GetParam().bytes));
    EXPECT_EQ(query(false), "");
    EXPECT_FALSE(stored());
    EXPECT_FALSE(store.keyExists(kRegistryKeyPath));

    prompt.answer = "/fresh";
    EXPECT_EQ(query(), "/fresh");
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(query(), "/fresh");
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(fixtures::readAll(store.filePath() + ".damaged"), GetParam().bytes);
}

// The cases go from bytes that are no JSON to well-formed JSON of the wrong shape, and last to a
// single bad field. One bad field is enough to make the whole file count as damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryDamaged,
    ::testing::Values(
        DamageCase{"Empty", ""},
        DamageCase{"Garbage", QByteArray("\x00\x01\xfe\xff garbage \x7f", 14)},
        DamageCase{"Truncated", R"({"keys":[{"path":"SoftWare\\Quenlo","values":[{"name":"Pa)"},
        DamageCase{"NotAnObject", "[1,2,3]"},
        DamageCase{"KeysNotAList", R"({"keys":{"a":1}})"},
        DamageCase{"BadBase64",
                   R"({"keys":[{"path":"SoftWare\\Quenlo","values":[{"name":"Path","type":1,"data":"@@@"}]}]})"},
        DamageCase{"NegativeType",
                   R"({"keys":[{"path":"SoftWare\\Quenlo","values":[{"name":"Path","type":-1,"data":"AA=="}]}]})"},
        DamageCase{"NameNotText",
                   R"({"keys":[{"path":"SoftWare\\Quenlo","values":[{"name":5,"type":1,"data":"AA=="}]}]})"}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A folder cannot be opened as a file or replaced by one, so the answer serves for this run alone.
// The folder must still be there afterwards: the store may not clear it away to make room.
TEST_F(RegistryTest, AFolderInPlaceOfTheStoreFileReadsAsNoValue)
{
    ASSERT_TRUE(QDir().mkpath(store.filePath()));
    EXPECT_EQ(query(false), "");
    prompt.answer = "/kept/for/this/run";
    EXPECT_EQ(query(), "/kept/for/this/run");
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}

TEST(RegistryStoreDefault, LivesInTheUsersConfigurationFolder)
{
    // Test mode makes QStandardPaths answer with folders set apart from the user's real ones. It
    // is a setting of the whole process, so it is turned off again for the tests that follow.
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_EQ(RegistryStore().folder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quenlo");
    EXPECT_TRUE(RegistryStore().filePath().startsWith(RegistryStore().folder() + "/"));
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace

// ---- reads kept between calls ----

namespace {

// How often the file at `path` is opened while `reads` runs, told by the kernel (inotify).
int opensDuring(const QString &path, const std::function<void()> &reads)
{
    // Non-blocking, because the loop below reads until nothing is left: on an empty queue read()
    // then returns -1 and ends the loop instead of waiting for another event.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN), 0);
    reads();
    int opens = 0;
    // Aligned for the event structure, since the bytes are looked at through pointers to it.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event *>(buffer + at)->len)
            opens += (reinterpret_cast<inotify_event *>(buffer + at)->mask & IN_OPEN) ? 1 : 0;
    ::close(fd);
    return opens;
}

TEST_F(RegistryTest, ManyReadsOfAStoreLeftAloneOpenItOnce)
{
    storeRaw(REG_SZ, QByteArray("C:\\Quenlo\0", 11));
    ASSERT_TRUE(store.setValue(kRegistryKeyPath, "Other", {REG_DWORD, QByteArray(4, '\1')}));
    // Older than a tick of the file clock, as a user's store is at start-up (waiting longer only
    // makes it older).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const RegistryStore another{store.folder()};
    const int opens = opensDuring(store.filePath(), [&] {
        for (int n = 0; n < 20; ++n) {
            EXPECT_EQ(stored()->data, QByteArray("C:\\Quenlo\0", 11));
            EXPECT_TRUE(another.keyExists(kRegistryKeyPath));
            EXPECT_FALSE(another.value(kRegistryKeyPath, "Missing").has_value());
        }
    });
    EXPECT_EQ(opens, 1);
}

// Every way the file can change after a read is seen by the next read, at once.
TEST_F(RegistryTest, AKeptReadNeverHidesAChange)
{
    // Equal in length on purpose, so the two store files have the same size and a check of the
    // size alone would miss the change.
    const QByteArray a("AAAA\0", 5), b("BBBB\0", 5);
    const struct
    {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"written through another handle", [this, &b] {
             ASSERT_TRUE(RegistryStore(store.folder()).setValue(kRegistryKeyPath, "Path", {REG_SZ, b}));
         }},
        {"rewritten in place, same size", [this, &b] {
             // The bytes a store holding b has, written over this store's file in place.
             QTemporaryDir other;
             // Building the replacement with a real store in another folder gives a valid file.
             // The size comparison below makes sure the case still is what its name says.
             const RegistryStore made{other.path() + "/Quenlo"};
             ASSERT_TRUE(made.setValue(kRegistryKeyPath, "Path", {REG_SZ, b}));
             QFile file(made.filePath());
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray bytes = file.readAll();
             ASSERT_EQ(bytes.size(), QFileInfo(store.filePath()).size());
             ASSERT_TRUE(fixtures::writeAll(store.filePath(), bytes));
         }},
        {"removed", [this, &b] { ASSERT_TRUE(QFile::remove(store.filePath())); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With no wait, the change can fall within the same tick of the file clock as the write
        // before it, so the file's time need not differ. After 300 ms the file is old enough for a
        // read to be kept, and the change must be noticed then too.
        for (const int settleMs : {0, 300}) {
            storeRaw(REG_SZ, a);
            std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
            // This read comes before the change so that there is something to keep; without it the
            // next read would have to open the file anyway.
            ASSERT_EQ(stored()->data, a);
            c.change();
            const auto now = stored();
            if (std::string(c.name) == "removed")
                EXPECT_FALSE(now.has_value());
            else
                EXPECT_EQ(now ? now->data : QByteArray(), b);
        }
    }
}

} // namespace

namespace {

// The window saves all its settings as it closes. A value given as it is already stored leaves the
// file as it was (no replacement, so no disk sync); any other value is written.
TEST_F(RegistryTest, OnlyAChangedValueReplacesTheFile)
{
    // Eleven bytes: nine characters, the zero written out and the literal's own zero. The store
    // compares and keeps raw bytes, so the exact length matters here.
    const QByteArray path("C:\\Quenlo\0", 11);
    const struct
    {
        const char *name;
        RegistryStore::Value value;
        bool replaces;
    } cases[] = {
        {"the same string", {REG_SZ, path}, false},
        {"the same string, the name in other letter case", {REG_SZ, path}, false},
        {"other text", {REG_SZ, QByteArray("C:\\Other\0", 10)}, true},
        {"the same bytes as a number's type", {REG_DWORD, path}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the starting value back for every case, since the ones before may have left other
        // text or another type.
        storeRaw(REG_SZ, path);
        struct stat before{};
        ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &before), 0);
        const QString name = QString::fromUtf8(c.name).contains("letter case") ? QStringLiteral("PATH") : QStringLiteral("Path");
        ASSERT_TRUE(store.setValue(kRegistryKeyPath, name, c.value));
        struct stat after{};
        ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &after), 0);
        // A replacement is a new file moved over the old one and so has another inode number; a
        // file left alone keeps its number.
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaces);
        ASSERT_TRUE(stored());
        EXPECT_EQ(stored()->type, c.value.type);
        EXPECT_EQ(stored()->data, c.value.data);
    }
}

} // namespace
