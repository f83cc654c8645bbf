#include "player/settings/RegistryStore.h"

#include "player/common/AtomicWrite.h"
#include "player/common/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStandardPaths>

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store holds a handful of values; anything far larger is not ours and is treated as damaged.
constexpr qint64 kMaxStoreBytes = 1 << 20;

struct StoredValue
{
    QString name;
    RegistryStore::Value value;
};

struct StoredKey
{
    QString path;
    QList<StoredValue> values;
};

using Contents = QList<StoredKey>;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// nullopt when the file exists but is not a store we wrote (damaged, truncated, not JSON, ...).
std::optional<Contents> parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue keys = doc.object().value(QLatin1String("keys"));
    if (!keys.isArray())
        return std::nullopt;
    Contents contents;
    for (const QJsonValue &keyJson : keys.toArray()) {
        const QJsonObject keyObject = keyJson.toObject();
        const QJsonValue path = keyObject.value(QLatin1String("path"));
        const QJsonValue values = keyObject.value(QLatin1String("values"));
        if (!path.isString() || !values.isArray())
            return std::nullopt;
        StoredKey key{path.toString(), {}};
        for (const QJsonValue &valueJson : values.toArray()) {
            const QJsonObject valueObject = valueJson.toObject();
            const QJsonValue name = valueObject.value(QLatin1String("name"));
            const QJsonValue type = valueObject.value(QLatin1String("type"));
            const QJsonValue data = valueObject.value(QLatin1String("data"));
            if (!name.isString() || !type.isDouble() || !data.isString())
                return std::nullopt;
            const double typeNumber = type.toDouble();
            if (typeNumber < 0 || typeNumber > 4294967295.0 || typeNumber != qint64(typeNumber))
                return std::nullopt;
            const auto decoded = QByteArray::fromBase64Encoding(
                data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            key.values.append({name.toString(), {quint32(qint64(typeNumber)), *decoded}});
        }
        contents.append(key);
    }
    return contents;
}

QByteArray serialize(const Contents &contents)
{
    QJsonArray keys;
    for (const StoredKey &key : contents) {
        QJsonArray values;
        for (const StoredValue &value : key.values) {
            values.append(QJsonObject{
                {QLatin1String("name"), value.name},
                {QLatin1String("type"), double(value.value.type)},
                {QLatin1String("data"), QString::fromLatin1(value.value.data.toBase64())},
            });
        }
        keys.append(QJsonObject{{QLatin1String("path"), key.path}, {QLatin1String("values"), values}});
    }
    return QJsonDocument(QJsonObject{{QLatin1String("keys"), keys}}).toJson();
}

enum class LoadState { Missing, Loaded, Damaged };

struct Loaded
{
    LoadState state = LoadState::Missing;
    Contents contents;
};

// Reads by opening, never by asking first whether the file exists: another process may replace the
// file between the question and the open. Only "no such file" from the open itself means missing.
// The open never waits (a FIFO put there is damage, not a reason to hang), and the checks are made
// on the opened file.
Loaded load(const QString &filePath)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? LoadState::Missing : LoadState::Damaged, {}};
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxStoreBytes) {
        ::close(fd);
        return {LoadState::Damaged, {}};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {LoadState::Damaged, {}};
    }
    const QByteArray bytes = file.read(kMaxStoreBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {LoadState::Damaged, {}};
    auto contents = parse(bytes);
    if (!contents)
        return {LoadState::Damaged, {}};
    return {LoadState::Loaded, *contents};
}

// What the store's readers last read, by file, so the many reads of a start-up (every setting asks
// on its own) open and parse the file once. A read first looks at the file's identity without
// opening it: a write by any process replaces the file (a new inode and times), so a match means
// the very bytes read before, and anything else reads the file afresh. Writes always read afresh.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &) const = default;

    static std::optional<FileIdentity> Of(const struct stat &status)
    {
        if (!S_ISREG(status.st_mode))
            return std::nullopt;
        return FileIdentity{status.st_dev, status.st_ino, status.st_size,
                            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                            qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
    }
};

struct KeptRead
{
    FileIdentity identity;
    Contents contents;
};

std::mutex keptMutex;
QHash<QString, KeptRead> kept; // a handful of stores at most; tests make many, so it is bounded
constexpr qsizetype kMostKept = 16;
constexpr qint64 kSettledNs = 100'000'000;

Loaded loadKept(const QString &filePath)
{
    struct stat status{};
    const bool seen = ::stat(QFile::encodeName(filePath).constData(), &status) == 0;
    const std::optional<FileIdentity> before = seen ? FileIdentity::Of(status) : std::nullopt;
    if (before) {
        const std::lock_guard lock(keptMutex);
        const auto it = kept.constFind(filePath);
        if (it != kept.constEnd() && it->identity == *before)
            return {LoadState::Loaded, it->contents};
    }
    Loaded loaded = load(filePath);
    // Kept only when the file did not change under the read (the identity looked at before it is
    // the identity after it) and was last changed a while ago: file times are coarse (a clock tick),
    // so a same-sized rewrite in place within the tick just read would otherwise look the same.
    struct stat after{};
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const bool keep = loaded.state == LoadState::Loaded && before
                      && ::stat(QFile::encodeName(filePath).constData(), &after) == 0 && FileIdentity::Of(after) == before
                      && nowNs - std::max(before->modifiedNs, before->changedNs) > kSettledNs;
    const std::lock_guard lock(keptMutex);
    if (keep) {
        if (kept.size() >= kMostKept && !kept.contains(filePath))
            kept.clear();
        kept.insert(filePath, {*before, loaded.contents});
    } else {
        kept.remove(filePath);
    }
    return loaded;
}

StoredKey *findKey(Contents &contents, const QString &keyPath)
{
    for (StoredKey &key : contents) {
        if (sameName(key.path, keyPath))
            return &key;
    }
    return nullptr;
}

bool ensureFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // Only the store's own folder is made private; the folders above it are the user's.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A whole-file write of a store read just before; the caller holds the store's lock.
bool save(const QString &filePath, const Loaded &before, const Contents &contents)
{
    if (before.state == LoadState::Damaged && QFileInfo(filePath).isFile()) {
        // Whatever was there could not be read, but it is the user's: keep a copy beside the new one.
        const QString keep = filePath + QLatin1String(".damaged");
        QFile::remove(keep);
        QFile::copy(filePath, keep);
    }
    return common::WriteFileAtomically(filePath, serialize(contents), QFile::ReadOwner | QFile::WriteOwner).ok();
}

// How long a write waits for another process's write to the store to end. A write holds the lock
// for one read and one small file write; a process that died lets go of it as it ends.
constexpr int kLockWaitMs = 10000;

// Reads the store, lets `change` alter it (false: nothing to write) and writes it back, all under the
// store's lock.
bool update(const QString &folder, const QString &filePath, const std::function<bool(Contents &)> &change)
{
    if (!ensureFolder(folder))
        return false;
    // Every write reads the whole store, changes it and writes it back: two processes doing that at
    // once would each drop the other's values, so they take turns on a lock file beside the store.
    // The lock is an flock, which costs no disk sync: only the store's own file must reach the disk.
    common::FileLock lock(folder + QLatin1String("/registry.json.lock"));
    const common::Outcome<common::FileLock::Taken> taken = lock.tryLock(kLockWaitMs);
    if (!taken || *taken != common::FileLock::Taken::Held)
        return false;
    const Loaded loaded = load(filePath);
    Contents contents = loaded.contents;
    if (!change(contents))
        return true;
    return save(filePath, loaded, contents);
}

} // namespace

RegistryStore::RegistryStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString RegistryStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1String("/Quenlo");
}

QString RegistryStore::filePath() const
{
    return m_folder + QLatin1String("/registry.json");
}

bool RegistryStore::keyExists(const QString &keyPath) const
{
    Loaded loaded = loadKept(filePath());
    return findKey(loaded.contents, keyPath) != nullptr;
}

std::optional<RegistryStore::Value> RegistryStore::value(const QString &keyPath,
                                                         const QString &valueName) const
{
    Loaded loaded = loadKept(filePath());
    const StoredKey *key = findKey(loaded.contents, keyPath);
    if (!key)
        return std::nullopt;
    for (const StoredValue &stored : key->values) {
        if (sameName(stored.name, valueName))
            return stored.value;
    }
    return std::nullopt;
}

bool RegistryStore::createKey(const QString &keyPath) const
{
    return update(m_folder, filePath(), [&keyPath](Contents &contents) {
        if (findKey(contents, keyPath))
            return false;
        contents.append({keyPath, {}});
        return true;
    });
}

bool RegistryStore::setValue(const QString &keyPath, const QString &valueName, const Value &value) const
{
    return update(m_folder, filePath(), [&](Contents &contents) {
        StoredKey *key = findKey(contents, keyPath);
        if (!key) {
            contents.append({keyPath, {}});
            key = &contents.last();
        }
        for (StoredValue &stored : key->values) {
            if (sameName(stored.name, valueName)) {
                // The window saves every setting as it closes, most of them as they were: a value
                // already stored costs no write and no disk sync.
                if (stored.value.type == value.type && stored.value.data == value.data)
                    return false;
                stored.value = value;
                return true;
            }
        }
        key->values.append({valueName, value});
        return true;
    });
}
