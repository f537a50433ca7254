#include "storage/SQLiteConnection.h"

#include <cerrno>
#include <limits>

#include <array>
#include <mutex>

#include <sqlite3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include "base/FaultPoints.h"
#include "base/MurmelaLog.h"
#include "base/PrivateFiles.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/WriteFailureReason.h"

namespace murmela {

namespace {
// Statements are few and fixed; the cap only guards against a caller that builds SQL text.
constexpr std::size_t kMaxCachedStatements = 64;

// Widens the ASCII bytes that begin `utf8` into `out`, which is what decoding them gives, and
// returns how many they are. A listing's ids, hashes and most texts are ASCII throughout: the
// decoder's own set-up was most of their cost.
qsizetype widenAscii(QByteArrayView utf8, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto sixteen = [&](qsizetype from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + from));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + from), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + from + 8), _mm_unpackhi_epi8(bytes, zero));
        return true;
    };
    while (at + 16 <= size && sixteen(at))
        at += 16;
    // Past every whole sixteen, the last bytes as the sixteen that end the text, some of them
    // widened twice.
    if (at + 16 > size && at > 0 && at < size && sixteen(size - 16))
        return size;
#endif
    for (; at < size && in[at] < 0x80; ++at)
        out[at] = in[at];
    return at;
}

// Decodes `utf8` into `out`, which holds a unit for each of its bytes, as QString::fromUtf8 does
// (a leading byte-order mark dropped); returns the end of the text written.
char16_t *decodeInto(QByteArrayView utf8, char16_t *out)
{
    const qsizetype ascii = widenAscii(utf8, out);
    if (ascii == utf8.size())
        return out + ascii;
    // The rest starts at a byte that is not ASCII, so no character is cut; a byte-order mark
    // there is a character of the text, not a leading one.
    QStringDecoder decoder(QStringConverter::Utf8,
        ascii > 0 ? QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom
                  : QStringConverter::Flag::Stateless);
    return reinterpret_cast<char16_t *>(
        decoder.appendToBuffer(reinterpret_cast<QChar *>(out + ascii), utf8.sliced(ascii)));
}

} // namespace

QString SQLiteRow::textOf(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return utf8.isNull() ? QString() : QString::fromUtf8(utf8);
    QString text(utf8.size(), Qt::Uninitialized);
    char16_t *begin = reinterpret_cast<char16_t *>(text.data());
    text.truncate(decodeInto(utf8, begin) - begin);
    return text;
}

namespace {

struct Refusals
{
    std::mutex mutex;
    QHash<QString, SQLiteConnection::Refusal> byPath;
    QHash<QString, std::shared_ptr<std::atomic_bool>> stopped;
};

Refusals &refusals()
{
    static Refusals instance;
    return instance;
}

QString refusalKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

void SQLiteConnection::refuse(const QString &path, Refusal refusal)
{
    const QString key = refusalKey(path);
    const std::lock_guard lock(refusals().mutex);
    if (refusal == Refusal::none)
        refusals().byPath.remove(key);
    else
        refusals().byPath.insert(key, refusal);
}

SQLiteConnection::Refusal SQLiteConnection::refusal(const QString &path)
{
    const QString key = refusalKey(path);
    const std::lock_guard lock(refusals().mutex);
    return refusals().byPath.value(key, Refusal::none);
}

namespace {

// Callers hold the mutex.
std::shared_ptr<std::atomic_bool> &stoppedFlag(const QString &key)
{
    std::shared_ptr<std::atomic_bool> &flag = refusals().stopped[key];
    if (!flag)
        flag = std::make_shared<std::atomic_bool>(false);
    return flag;
}

} // namespace

void SQLiteConnection::stopWriters(const QString &path, bool stopped)
{
    const QString key = refusalKey(path);
    const std::lock_guard lock(refusals().mutex);
    stoppedFlag(key)->store(stopped);
}

bool SQLiteConnection::writersStopped(const QString &path)
{
    const QString key = refusalKey(path);
    const std::lock_guard lock(refusals().mutex);
    return stoppedFlag(key)->load();
}

qint64 SQLiteRow::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SQLiteRow::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SQLiteRow::text(int column) const
{
    return textOf(bytes(column));
}

QByteArrayView SQLiteRow::bytes(int column) const
{
    // The column's value taken once: its text and length are then read from it.
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!bytes)
        return {};
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

void SQLiteRow::texts(std::initializer_list<std::pair<int, QString *>> columns) const
{
    constexpr size_t kMost = 8;
    if (columns.size() > kMost) {
        // More than a row's few short texts: each its own, as text() makes them.
        for (const auto &[column, out] : columns)
            *out = text(column);
        return;
    }
    std::array<QByteArrayView, kMost> utf8;
    qsizetype units = 0;
    int at = 0;
    for (const auto &[column, out] : columns) {
        utf8[at] = bytes(column);
        // A UTF-8 byte makes at most one UTF-16 unit; each text ends in its own NUL.
        units += utf8[at].isEmpty() ? 0 : utf8[at].size() + 1;
        ++at;
    }
    QPair<QTypedArrayData<char16_t> *, char16_t *> block {};
    if (units > 0)
        block = QTypedArrayData<char16_t>::allocate(units);
    auto [header, data] = block;
    at = 0;
    char16_t *next = data;
    for (const auto &[column, out] : columns) {
        const QByteArrayView text = utf8[at++];
        if (text.isEmpty() || !header) {
            *out = textOf(text);
            continue;
        }
        // Each text decoded on its own, as QString::fromUtf8 decodes it.
        char16_t *end = decodeInto(text, next);
        *end = u'\0';
        header->ref();
        *out = QString(QStringPrivate(header, next, end - next));
        next = end + 1;
    }
    // The allocation's own reference, taken by the texts made in it.
    if (header && !header->deref())
        QTypedArrayData<char16_t>::deallocate(header);
}

std::optional<QString> SQLiteRow::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

bool SQLiteRow::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// Holds a prepared statement for one call and hands it back reset when the call ends.
class SQLiteConnection::Statement final
{
public:
    Statement(SQLiteConnection &connection, const char *sql)
        : m_connection(connection)
        , m_statement(connection.acquire(sql, &m_cached))
    {
    }
    ~Statement() { m_connection.release(m_statement, m_cached); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_statement; }

private:
    SQLiteConnection &m_connection;
    bool m_cached = false;
    sqlite3_stmt *m_statement;
};

SQLiteConnection::SQLiteConnection(QString label)
    : m_label(std::move(label))
{
}

SQLiteConnection::~SQLiteConnection()
{
    close();
}

bool SQLiteConnection::open(const QString &path, Mode mode)
{
    close();
    if (mode != Mode::ReadOnly) {
        switch (refusal(path)) {
        case Refusal::none:
            break;
        case Refusal::inUse:
            // Each statement would wait out the busy timeout again, for nothing.
            reportOnce(QStringLiteral("not opened: the file is in use by another process"));
            return false;
        case Refusal::leftAsItIs:
        case Refusal::newerLayout:
            mode = Mode::ReadOnly;
            break;
        }
    }
    // Multi-thread mode: SQLite takes no lock of its own for each step and column read. Every
    // store of the shared file runs its statements only while it holds the gate, and any other
    // connection lives in one function on one thread, so no two threads ever use it at once.
    const int flags = SQLITE_OPEN_NOMUTEX
        | (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite would create the file with the umask's mode; its -wal and -shm files copy this one's.
    if (mode != Mode::ReadOnly && !PrivateFiles::createFile(path)) {
        reportOnce(QStringLiteral("open failed: cannot create the file"));
        return false;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        reportOnce(QStringLiteral("open failed: ") + reason);
        return false;
    }
    // A write-ahead-log file in a folder we may not write to cannot get its shared-memory file:
    // with no log beside it, it is read as it stands on disk instead.
    if (mode == Mode::ReadOnly && !QFileInfo::exists(path + QStringLiteral("-wal"))
        && sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            sqlite3_close_v2(db);
            reportOnce(QStringLiteral("open failed: the read-only file cannot be read"));
            return false;
        }
    }
    m_db = db;
    m_path = path;
    ++m_opens;
    {
        const QString key = refusalKey(path);
        const std::lock_guard lock(refusals().mutex);
        m_stopped = stoppedFlag(key);
    }
    // A statement that meets another connection's lock waits instead of failing at once. A test
    // of the process holds it there until it is ended: MURMELA_TEST_ENDLESS_DATABASE_WAIT.
    static const int busyTimeoutMs = qEnvironmentVariableIsSet("MURMELA_TEST_ENDLESS_DATABASE_WAIT")
        ? std::numeric_limits<int>::max()
        : kBusyTimeoutMs;
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    // Statement journals in memory: inside a long transaction each statement first copies the
    // pages it changes there, and SQLite spills them to a file in /var/tmp past 64 KB. An import
    // of 20,000 notes wrote 830 MB to that file, and rewrote it for every note.
    sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
    return true;
}

void SQLiteConnection::close()
{
    clearCache();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SQLiteConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

QString SQLiteConnection::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no connection");
}

bool SQLiteConnection::isHeldByAnotherWriter()
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
        return false;
    }
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void SQLiteConnection::reportOnce(const QString &message)
{
    if (m_reported)
        return;
    m_reported = true;
    MurmelaLog::error(QStringLiteral("SQLite: %1: %2").arg(m_label, message));
}

int SQLiteConnection::lastFailureErrno() const
{
    // The write refused for a file waiting on its repair is told as the damage it is.
    if ((m_lastFailure & 0xff) == SQLITE_READONLY && m_lastSystemErrno == EBADMSG)
        return EBADMSG;
    return WriteFailureReason::errnoOfSqlite(m_lastFailure, m_lastSystemErrno);
}

bool SQLiteConnection::isStoreFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

void SQLiteConnection::reportFailure(const char *what)
{
    m_lastFailure = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    m_lastSystemErrno = m_db ? sqlite3_system_errno(m_db) : 0;
    // Damage a statement meets is what the start checks the whole file for.
    const int primary = m_lastFailure & 0xff;
    if (m_db && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)) {
        const char *file = sqlite3_db_filename(m_db, "main");
        if (file && MurmelaResilienceGuard::knownPath(QString::fromUtf8(file)))
            MurmelaResilienceGuard::noteCorruption();
    }
    // The error text of SQLite names tables and columns, never the values bound.
    reportOnce(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), lastError()));
}

void SQLiteConnection::clearCache()
{
    for (auto &entry : m_cache)
        sqlite3_finalize(entry.second.statement);
    m_cache.clear();
}

sqlite3_stmt *SQLiteConnection::acquire(const char *sql, bool *cached)
{
    *cached = false;
    if (!m_db) {
        reportFailure("statement");
        return nullptr;
    }
    const std::string key(sql);
    auto it = m_cache.find(key);
    if (it != m_cache.end() && !it->second.inUse) {
        it->second.inUse = true;
        *cached = true;
        return it->second.statement;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        reportFailure("prepare");
        return nullptr;
    }
    // A statement already in use (a row callback running the same text) gets a private copy.
    if (it == m_cache.end()) {
        if (m_cache.size() >= kMaxCachedStatements)
            return statement;
        m_cache.emplace(key, CachedStatement {statement, true});
        *cached = true;
    }
    return statement;
}

void SQLiteConnection::release(sqlite3_stmt *statement, bool cached)
{
    if (!statement)
        return;
    if (!cached) {
        sqlite3_finalize(statement);
        return;
    }
    // Resetting ends the statement's read, so no lock outlives the call.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (auto &entry : m_cache) {
        if (entry.second.statement == statement) {
            entry.second.inUse = false;
            break;
        }
    }
}

bool SQLiteConnection::bindAll(sqlite3_stmt *statement, const QList<SQLiteBind> &binds)
{
    int index = 1;
    for (const SQLiteBind &bind : binds) {
        int rc = SQLITE_OK;
        if (const auto *number = std::get_if<qint64>(&bind)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (std::holds_alternative<std::monostate>(bind)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto *real = std::get_if<double>(&bind)) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else {
            const QByteArray utf8 = std::get<QString>(bind).toUtf8();
            rc = sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            reportFailure("bind");
            return false;
        }
        ++index;
    }
    return true;
}

bool SQLiteConnection::writeStopped(sqlite3_stmt *statement)
{
    if (sqlite3_stmt_readonly(statement))
        return false;
    if (m_stopped && m_stopped->load()) {
        m_lastFailure = SQLITE_READONLY;
        // Refused for the damage, not for a read-only disk.
        m_lastSystemErrno = EBADMSG;
        reportOnce(QStringLiteral("write refused: the file is damaged and waits for its repair"));
        return true;
    }
    // A test's full disk, for the statements that would write as for the file helper's writes.
    if (FaultPoints::writeFails(m_path)) {
        m_lastFailure = SQLITE_FULL;
        m_lastSystemErrno = ENOSPC;
        reportOnce(QStringLiteral("write failed: database or disk is full"));
        return true;
    }
    return false;
}

bool SQLiteConnection::execOneByOne(const char *sql)
{
    const char *rest = sql;
    while (rest && *rest) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail) != SQLITE_OK) {
            sqlite3_finalize(statement);
            reportFailure("exec");
            return false;
        }
        rest = tail;
        if (!statement)
            continue; // a comment or white space
        if (writeStopped(statement)) {
            sqlite3_finalize(statement);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) { }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            reportFailure("exec");
            return false;
        }
    }
    return true;
}

bool SQLiteConnection::exec(const char *sql)
{
    if (!m_db) {
        reportFailure("statement");
        return false;
    }
    if ((m_stopped && m_stopped->load()) || FaultPoints::writeFails(m_path))
        return execOneByOne(sql);
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        reportFailure("exec");
        return false;
    }
    return true;
}

bool SQLiteConnection::run(const char *sql, const QList<SQLiteBind> &binds)
{
    Statement statement(*this, sql);
    if (!statement.get() || writeStopped(statement.get()) || !bindAll(statement.get(), binds))
        return false;
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        reportFailure("step");
    return false;
}

bool SQLiteConnection::query(
    const char *sql, const QList<SQLiteBind> &binds, const std::function<void(const SQLiteRow &)> &row)
{
    return queryWhile(sql, binds, [&row](const SQLiteRow &current) {
        row(current);
        return true;
    });
}

bool SQLiteConnection::queryWhile(
    const char *sql, const QList<SQLiteBind> &binds, const std::function<bool(const SQLiteRow &)> &row)
{
    Statement statement(*this, sql);
    if (!statement.get() || writeStopped(statement.get()) || !bindAll(statement.get(), binds))
        return false;
    const SQLiteRow current(statement.get());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!row(current))
            return true;
    }
    if (rc != SQLITE_DONE) {
        reportFailure("query");
        return false;
    }
    return true;
}

std::optional<QString> SQLiteConnection::queryText(const char *sql, const QList<SQLiteBind> &binds)
{
    Statement statement(*this, sql);
    if (!statement.get() || writeStopped(statement.get()) || !bindAll(statement.get(), binds))
        return std::nullopt;
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW)
        return SQLiteRow(statement.get()).optionalText(0);
    if (rc != SQLITE_DONE)
        reportFailure("query");
    return std::nullopt;
}

bool SQLiteConnection::columnExists(const QString &table, const QString &column)
{
    // A table name cannot be bound; the table-valued form of the pragma takes it as a value.
    bool found = false;
    query("SELECT name FROM pragma_table_info(?)", {table}, [&](const SQLiteRow &row) {
        if (row.text(0) == column)
            found = true;
    });
    return found;
}

bool SQLiteConnection::beginRead()
{
    return m_db && sqlite3_get_autocommit(m_db) && run("BEGIN;");
}

void SQLiteConnection::endRead()
{
    // A failed statement may have ended the transaction already.
    if (m_db && !sqlite3_get_autocommit(m_db))
        run("COMMIT;");
}

bool SQLiteConnection::transaction(const std::function<bool()> &body)
{
    if (!m_db) {
        reportFailure("transaction");
        return false;
    }
    if (!sqlite3_get_autocommit(m_db))
        return body();
    // Without the transaction every statement would commit on its own, and a failure halfway
    // would leave part of the write behind.
    if (!exec("BEGIN IMMEDIATE;"))
        return false;
    if (body() && exec("COMMIT;"))
        return true;
    // Some failures (a full disk, a trigger's RAISE(ROLLBACK)) have ended the transaction already.
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK;");
    return false;
}

} // namespace murmela
