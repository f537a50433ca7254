#include "base/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QSettings>

#include "base/AtomicFile.h"
#include "base/JsonCodec.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsWriteWatch.h"
#include "base/SettingsWriter.h"
#include "base/SettingsFiles.h"

namespace murmela {

namespace {

// One stored value. `iniText` marks a text taken over from the INI file of earlier versions,
// which kept no types: the typed readers convert it as those versions did.
struct Entry
{
    QVariant value;
    bool iniText = false;
};
using Entries = QMap<QString, Entry>;

// Each value is written as an object with one member that names its type. Types without a JSON
// form of their own go through QDataStream, as QSettings did for them.
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kInt64 = QStringLiteral("int64");
const QString kDouble = QStringLiteral("double");
const QString kString = QStringLiteral("string");
const QString kStringList = QStringLiteral("stringList");
const QString kBytes = QStringLiteral("bytes");
const QString kList = QStringLiteral("list");
const QString kMap = QStringLiteral("map");
const QString kIniText = QStringLiteral("iniText");
const QString kVariant = QStringLiteral("variant");

QJsonObject encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {{kBool, value.toBool()}};
    case QMetaType::Int:
        return {{kInt, value.toInt()}};
    case QMetaType::LongLong:
        return {{kInt64, value.toLongLong()}};
    case QMetaType::Double:
        if (std::isfinite(value.toDouble()))
            return {{kDouble, value.toDouble()}};
        break;
    case QMetaType::QString:
        return {{kString, value.toString()}};
    case QMetaType::QStringList:
        return {{kStringList, QJsonArray::fromStringList(value.toStringList())}};
    case QMetaType::QByteArray:
        return {{kBytes, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        const QVariantList list = value.toList();
        for (const QVariant &element : list)
            array.append(encodeValue(element));
        return {{kList, array}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encodeValue(it.value()));
        return {{kMap, object}};
    }
    default:
        break;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << value;
    return {{kVariant, QString::fromLatin1(bytes.toBase64())}};
}

std::optional<QByteArray> base64(const QJsonValue &json)
{
    if (!json.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(*decoded) : std::nullopt;
}

// QDataStream reserves a list's stated length before it reads a single element, so four bytes
// could ask for gigabytes. The variant form is only ever written for values without a JSON form of
// their own; those of the types below read no more than their bytes hold, the rest are refused.
bool readsWithinItsBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 typeId = 0;
    in >> typeId;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QColor:
    case QMetaType::QKeySequence:
        return true;
    default:
        return false;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    if (object.size() != 1)
        return std::nullopt;
    const QString type = object.begin().key();
    const QJsonValue member = object.begin().value();
    // A JSON integer reads as a 64-bit integer; a number with a fraction or exponent as a double.
    const QVariant number = member.isDouble() ? member.toVariant() : QVariant();
    if (type == kBool && member.isBool())
        return member.toBool();
    if (type == kInt && number.typeId() == QMetaType::LongLong && number.toLongLong() >= std::numeric_limits<int>::min()
        && number.toLongLong() <= std::numeric_limits<int>::max())
        return number.toInt();
    if (type == kInt64 && number.typeId() == QMetaType::LongLong)
        return number;
    if (type == kDouble && member.isDouble())
        return member.toDouble();
    if (type == kString && member.isString())
        return member.toString();
    if (type == kStringList && member.isArray()) {
        QStringList list;
        const QJsonArray array = member.toArray();
        for (const QJsonValue &element : array) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    }
    if (type == kBytes)
        if (const auto bytes = base64(member))
            return *bytes;
    if (type == kList && member.isArray()) {
        QVariantList list;
        const QJsonArray array = member.toArray();
        for (const QJsonValue &element : array) {
            const auto decoded = decodeValue(element);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return list;
    }
    if (type == kMap && member.isObject()) {
        QVariantMap map;
        const QJsonObject members = member.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            const auto decoded = decodeValue(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return map;
    }
    if (type == kVariant) {
        if (const auto bytes = base64(member); bytes && readsWithinItsBytes(*bytes)) {
            QDataStream in(*bytes);
            in.setVersion(QDataStream::Qt_6_0);
            QVariant value;
            in >> value;
            if (in.status() == QDataStream::Ok)
                return value;
        }
    }
    return std::nullopt;
}

QJsonObject encodeEntry(const Entry &entry)
{
    return entry.iniText ? QJsonObject {{kIniText, entry.value.toString()}} : encodeValue(entry.value);
}

std::optional<Entry> decodeEntry(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    if (object.size() == 1 && object.begin().key() == kIniText && object.begin().value().isString())
        return Entry {object.begin().value().toString(), true};
    if (const auto value = decodeValue(json))
        return Entry {*value, false};
    return std::nullopt;
}

// What a defaults file holds. Members that are JSON of a kind this version cannot decode (a newer
// version's type) are carried in `opaque` and written back as they were.
struct FileContents
{
    Entries entries;
    QJsonObject opaque;
    bool damaged = false; // the text is not one whole JSON object: some of it may be lost
};

void addMember(FileContents &contents, const QString &key, const QJsonValue &value)
{
    if (const auto entry = decodeEntry(value))
        contents.entries.insert(key, *entry);
    else
        contents.opaque.insert(key, value);
}

FileContents decodeContents(const QByteArray &bytes)
{
    FileContents contents;
    // Left empty by a write that did not complete.
    if (bytes.trimmed().isEmpty())
        return contents;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            addMember(contents, it.key(), it.value());
        return contents;
    }
    contents.damaged = true;
    for (const QByteArray &member : json::topLevelParts(bytes)) {
        const QJsonDocument one = QJsonDocument::fromJson('{' + member + '}');
        if (one.isObject() && one.object().size() == 1)
            addMember(contents, one.object().begin().key(), one.object().begin().value());
    }
    return contents;
}

// Reads the file; a damaged one is kept beside it as defaults.json.unreadable first. `writable`
// turns false when the file could not be read and no copy could be kept: it is then never
// written over.
FileContents readJsonFile(const QString &path, bool *writable)
{
    const SettingsFiles::ReadResult file = SettingsFiles::read(path);
    if (file.status == SettingsFiles::ReadStatus::missing)
        return {};
    const QString name = QFileInfo(path).fileName();
    if (file.status != SettingsFiles::ReadStatus::ok) {
        MurmelaLog::error(QStringLiteral("UserDefaults: %1 not read (%2); it is left as it is").arg(name, file.reason));
        *writable = false;
        return {};
    }
    FileContents contents = decodeContents(file.bytes);
    if (!contents.damaged)
        return contents;
    const QString kept = SettingsFiles::keepCopy(path, QStringLiteral(".unreadable"), file.bytes);
    if (kept.isEmpty())
        *writable = false;
    MurmelaLog::error(QStringLiteral("UserDefaults: %1 is damaged; %2 values recovered, the file %3")
                          .arg(name)
                          .arg(contents.entries.size() + contents.opaque.size())
                          .arg(kept.isEmpty() ? QStringLiteral("could not be kept and is left as it is")
                                              : QStringLiteral("kept as ") + QFileInfo(kept).fileName()));
    return contents;
}

// The INI file of earlier versions escaped these characters in its keys.
QString keyFromIni(QString stored)
{
    stored.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    stored.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    stored.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return stored;
}

Entries readIniFile(const QString &path)
{
    Entries entries;
    // QSettings would block on a FIFO and read a device without end.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > SettingsFiles::kMaxBytes)
        return entries;
    const QSettings ini(path, QSettings::IniFormat);
    const QStringList keys = ini.allKeys();
    for (const QString &key : keys) {
        const QVariant value = ini.value(key);
        // QSettings read every scalar back as text; lists and byte arrays kept their type.
        entries.insert(keyFromIni(key), Entry {value, value.typeId() == QMetaType::QString});
    }
    return entries;
}

struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        return info.exists() ? FileStamp {info.size(), info.lastModified()} : FileStamp {};
    }
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() <= qulonglong(std::numeric_limits<qint64>::max()))
            return qint64(value.toULongLong());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The one writer of defaults files, for every instance.
SettingsWriter &writer()
{
    static auto *writer
        = new SettingsWriter(QStringLiteral("app.murmela.defaults.writer"), QStringLiteral("UserDefaults"));
    return *writer;
}

} // namespace

struct UserDefaults::Store : std::enable_shared_from_this<UserDefaults::Store>
{
    std::mutex mutex;
    QString file; // the file the entries belong to; empty before the first use
    Entries entries;
    QJsonObject opaque; // members of the file this version cannot decode, written back unchanged
    QSet<QString> changed; // keys set or removed since the last write began
    FileStamp stamp; // of the file as last read or written
    bool writeQueued = false;
    int writesQueued = 0; // writes on the writer that have not ended
    bool writable = true; // false: the file failed to read and could not be kept aside

    // The bytes a write puts in `file`, and the changes they carry.
    struct Plan
    {
        QString file;
        QByteArray bytes;
        QSet<QString> keys;
    };

    void take(FileContents contents)
    {
        entries = std::move(contents.entries);
        opaque = std::move(contents.opaque);
    }

    // Follows the configuration folder: the entries of the current file, read on first use.
    void open()
    {
        const QString path = Paths::userDefaultsFile();
        if (path == file)
            return;
        if (!file.isEmpty()) {
            bool ok = true;
            if (std::optional<Plan> plan = prepare(&ok))
                writer().queue([self = shared_from_this(), plan = std::move(*plan)] { self->land(plan); });
        }
        file = path;
        entries.clear();
        opaque = {};
        changed.clear();
        writable = true;
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            take(readJsonFile(file, &writable));
            stamp = FileStamp::of(file);
            return;
        }
        stamp = {};
        const QString legacy = UserDefaults::legacyIniFile();
        if (!QFileInfo::exists(legacy))
            return;
        entries = readIniFile(legacy);
        changed = QSet<QString>(entries.keyBegin(), entries.keyEnd());
        scheduleWrite(shared_from_this());
        // The old file stays for an earlier version, but no longer readable by others.
        QFile::setPermissions(legacy, QFile::ReadOwner | QFile::WriteOwner);
        MurmelaLog::info(QStringLiteral("UserDefaults: ") + QString::number(entries.size())
            + QStringLiteral(" values taken over from defaults.ini"));
    }

    // Under the lock: what the next write puts on disk, with the changes it takes over; none when
    // there is nothing to write. `ok` turns false when changes are dropped unwritten.
    std::optional<Plan> prepare(bool *ok)
    {
        writeQueued = false;
        const QString folder = QFileInfo(file).absolutePath();
        if (Paths::userDefaultsFile() == file) {
            Paths::ensureDir(folder);
        } else if (!QFileInfo(folder).isDir()) {
            // The configuration folder moved away and its old one is gone; nothing to write into.
            changed.clear();
            return std::nullopt;
        }
        // Another process may have written since: its values stay, ours win where both changed.
        if (const FileStamp now = FileStamp::of(file); now.size >= 0 && !(now == stamp)) {
            FileContents merged = readJsonFile(file, &writable);
            for (const QString &key : std::as_const(changed)) {
                merged.opaque.remove(key);
                if (const auto it = entries.constFind(key); it != entries.cend())
                    merged.entries.insert(key, *it);
                else
                    merged.entries.remove(key);
            }
            take(std::move(merged));
            stamp = now;
        }
        if (changed.isEmpty())
            return std::nullopt;
        if (!writable) {
            MurmelaLog::error(QStringLiteral("UserDefaults: changes not written over the unread ") + file);
            changed.clear();
            *ok = false;
            SettingsWriteWatch::record(file, false);
            return std::nullopt;
        }
        QJsonObject object = opaque;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            object.insert(it.key(), encodeEntry(it.value()));
        Plan plan {file, QJsonDocument(object).toJson(QJsonDocument::Indented), {}};
        plan.keys.swap(changed);
        return plan;
    }

    // On the writer, without the lock, so that readers and setters never wait for the disk.
    bool land(const Plan &plan)
    {
        writer().beforeWrite(plan.file);
        QString error;
        int errorNumber = 0;
        const bool written = AtomicFile::replace(plan.file, plan.bytes, 0600, &error, &errorNumber);
        {
            std::lock_guard lock(mutex);
            if (plan.file == file) {
                if (written)
                    stamp = FileStamp::of(file);
                else // kept as changed, so that the next write tries again
                    changed.unite(plan.keys);
            }
        }
        if (!written)
            MurmelaLog::error(
                QStringLiteral("UserDefaults: could not write ") + plan.file + QStringLiteral(": ") + error);
        SettingsWriteWatch::record(plan.file, written, errorNumber);
        return written;
    }

    // On the writer: the changes so far onto the disk; false when they stay unwritten.
    bool writeNow()
    {
        bool ok = true;
        std::optional<Plan> plan;
        {
            std::lock_guard lock(mutex);
            plan = prepare(&ok);
        }
        return plan ? land(*plan) : ok;
    }

    // Writes after the main thread's next turn, so that a burst of changes costs one write.
    static void scheduleWrite(const std::shared_ptr<Store> &store)
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (store->writeQueued || !application)
            return;
        store->writeQueued = true;
        QMetaObject::invokeMethod(
            application,
            [weak = std::weak_ptr(store)] {
                if (const auto store = weak.lock())
                    queueWrite(store);
            },
            Qt::QueuedConnection);
    }

    // A write of the changes for the writer, counted as queued until it has run.
    static std::function<bool()> countedWrite(const std::shared_ptr<Store> &store)
    {
        {
            std::lock_guard lock(store->mutex);
            ++store->writesQueued;
        }
        return [store] {
            const bool written = store->writeNow();
            std::lock_guard lock(store->mutex);
            --store->writesQueued;
            return written;
        };
    }

    // Puts a write on the writer; `done` is told there whether it went through.
    static void queueWrite(const std::shared_ptr<Store> &store, std::function<void(bool)> done = {})
    {
        writer().queue([write = countedWrite(store), done = std::move(done)] {
            const bool written = write();
            if (done)
                done(written);
        });
    }

    // Whether a change or a write of this store has yet to reach the disk.
    bool hasPending()
    {
        std::lock_guard lock(mutex);
        return !file.isEmpty() && (!changed.isEmpty() || writeQueued || writesQueued > 0);
    }

    // Waits up to `timeoutMs` for every write asked for so far, and for the changes made until
    // now; false when the time ran out first.
    static bool flush(const std::shared_ptr<Store> &store, int timeoutMs)
    {
        return writer().queueAndWait(countedWrite(store), timeoutMs);
    }

    const Entry *find(const QString &key)
    {
        open();
        const auto it = entries.constFind(key);
        return it == entries.cend() ? nullptr : &*it;
    }
};

UserDefaults::UserDefaults()
    : m_store(std::make_shared<Store>())
{
}

UserDefaults::~UserDefaults()
{
    // An instance that only read waits for nobody.
    if (m_store->hasPending())
        Store::flush(m_store, kQuitWaitMs);
}

UserDefaults &UserDefaults::shared()
{
    static UserDefaults instance;
    return instance;
}

UserDefaults::Decoded UserDefaults::decodeFile(const QByteArray &bytes)
{
    const FileContents contents = decodeContents(bytes);
    Decoded decoded;
    for (auto it = contents.entries.cbegin(); it != contents.entries.cend(); ++it)
        decoded.values.insert(it.key(), it.value().value);
    decoded.undecoded = contents.opaque.keys();
    decoded.damaged = contents.damaged;
    return decoded;
}

QString UserDefaults::legacyIniFile()
{
    return Paths::configDir() + QStringLiteral("/defaults.ini");
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    std::lock_guard lock(m_store->mutex);
    const Entry *entry = m_store->find(key);
    return entry ? entry->value : fallback;
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_store->mutex);
    return m_store->find(key) != nullptr;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_store->mutex);
    m_store->open();
    m_store->entries.insert(key, Entry {value, false});
    m_store->opaque.remove(key);
    m_store->changed.insert(key);
    Store::scheduleWrite(m_store);
}

void UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(m_store->mutex);
    m_store->open();
    if (m_store->entries.remove(key) == 0 && !m_store->opaque.contains(key))
        return;
    m_store->opaque.remove(key);
    m_store->changed.insert(key);
    Store::scheduleWrite(m_store);
}

QStringList UserDefaults::keys() const
{
    std::lock_guard lock(m_store->mutex);
    m_store->open();
    return m_store->entries.keys();
}

bool UserDefaults::sync()
{
    {
        std::lock_guard lock(m_store->mutex);
        m_store->open();
    }
    return writer().sync([store = m_store] { return store->writeNow(); });
}

QFuture<bool> UserDefaults::written()
{
    if (!m_store->hasPending())
        return QtFuture::makeReadyFuture(true);
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    Store::queueWrite(m_store, [promise](bool written) {
        promise->addResult(written);
        promise->finish();
    });
    return future;
}

bool UserDefaults::flush(int timeoutMs)
{
    return !m_store->hasPending() || Store::flush(m_store, timeoutMs);
}

void UserDefaults::setWriteHookForTesting(std::function<void(const QString &path)> hook)
{
    writer().setWriteHookForTesting(std::move(hook));
}

void UserDefaults::setFlushWaitHookForTesting(std::function<void()> hook)
{
    writer().setWaitHookForTesting(std::move(hook));
}

QString UserDefaults::stringValue(const QString &key, const QString &fallback) const
{
    std::lock_guard lock(m_store->mutex);
    const Entry *entry = m_store->find(key);
    return entry && entry->value.typeId() == QMetaType::QString ? entry->value.toString() : fallback;
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    std::lock_guard lock(m_store->mutex);
    const Entry *entry = m_store->find(key);
    if (!entry || (!entry->iniText && entry->value.typeId() != QMetaType::Bool))
        return fallback;
    return entry->value.toBool();
}

int UserDefaults::intValue(const QString &key, int fallback) const
{
    std::lock_guard lock(m_store->mutex);
    const Entry *entry = m_store->find(key);
    if (!entry)
        return fallback;
    bool ok = false;
    if (entry->iniText) {
        const int result = entry->value.toInt(&ok);
        return ok ? result : fallback;
    }
    const auto integer = integerOf(entry->value);
    return integer && *integer >= std::numeric_limits<int>::min() && *integer <= std::numeric_limits<int>::max()
        ? int(*integer)
        : fallback;
}

double UserDefaults::doubleValue(const QString &key, double fallback) const
{
    std::lock_guard lock(m_store->mutex);
    const Entry *entry = m_store->find(key);
    if (!entry)
        return fallback;
    bool ok = false;
    if (entry->iniText) {
        const double result = entry->value.toDouble(&ok);
        return ok ? result : fallback;
    }
    if (entry->value.typeId() == QMetaType::Double || entry->value.typeId() == QMetaType::Float)
        return entry->value.toDouble();
    const auto integer = integerOf(entry->value);
    return integer ? double(*integer) : fallback;
}

} // namespace murmela
