#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include <QByteArrayView>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace murmela {

// One value bound to a statement parameter. Every value reaches SQL this way, never by text.
// std::monostate binds NULL; a double binds a REAL.
using SQLiteBind = std::variant<qint64, QString, std::monostate, double>;

// The current row of a statement, as handed to a row callback.
class SQLiteRow final
{
public:
    explicit SQLiteRow(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }

    qint64 int64(int column) const;
    double real(int column) const;
    // NULL reads as empty text.
    QString text(int column) const;
    // NULL reads as no value.
    std::optional<QString> optionalText(int column) const;
    // The column's UTF-8 bytes, valid until the next step; NULL reads as empty.
    QByteArrayView bytes(int column) const;
    // Each column's text into its string, as text() reads it, all in one allocation they share:
    // a listing makes one a row, not one a column. The block lives while any of them does.
    void texts(std::initializer_list<std::pair<int, QString *>> columns) const;
    bool isNull(int column) const;
    // The text of a column's bytes, as text() makes it.
    static QString textOf(QByteArrayView utf8);

private:
    sqlite3_stmt *m_statement;
};

// A connection to one SQLite file with a cache of prepared statements. Not thread-safe, and the
// SQLite connection under it takes no lock of its own either: the stores of the shared file use it
// only inside gate bodies, any other user from one thread. Failures never throw; they show as a
// false result or no rows, and the first one of each open connection is logged once.
class SQLiteConnection final
{
public:
    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

    enum class Mode { ReadWriteCreate, ReadOnly };

    // Why no store may write a file, as the first store to open it found: every later open of
    // that file for writing honours it, so one store's verdict holds for all of them.
    enum class Refusal {
        none,
        leftAsItIs, // damaged, or written by a newer version: opened read-only
        inUse, // held by another process: not opened at all
        newerLayout, // one store's tables are a newer version's: opened read-only
    };
    static void refuse(const QString &path, Refusal refusal);
    static Refusal refusal(const QString &path);
    // Stops every writer of `path` at once, connections already open included: each statement of
    // theirs that would write fails until the writers are let go again. For a file found damaged
    // while it is open, until its repair.
    static void stopWriters(const QString &path, bool stopped);
    static bool writersStopped(const QString &path);

    // `label` names the connection in the log ("dictation database").
    explicit SQLiteConnection(QString label);
    ~SQLiteConnection();

    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;

    // Opens `path` (closing any previous connection) with the busy timeout set; read-only, or not
    // at all, when the file is refused (refuse()). False when it was not opened; the connection is
    // then closed.
    bool open(const QString &path, Mode mode = Mode::ReadWriteCreate);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The opens that succeeded so far: what was read through one may not hold for the file the
    // next one finds (a restore swaps it).
    quint64 opens() const { return m_opens; }
    sqlite3 *handle() const { return m_db; }
    // True when the main database accepts no writes (a read-only file or folder).
    bool isReadOnly() const;

    // Runs one or several statements without parameters; false on the first failure.
    bool exec(const char *sql);
    // Runs one statement; true only when it ran to completion (a statement that yields a row
    // reports false).
    bool run(const char *sql, const QList<SQLiteBind> &binds = {});
    // Calls `row` for each row until the rows end or a step fails; false when the statement
    // failed to prepare or ended with an error (rows delivered before stay delivered).
    bool query(const char *sql, const QList<SQLiteBind> &binds, const std::function<void(const SQLiteRow &)> &row);
    // The same, until `row` returns false: the rows after it are never stepped to.
    bool queryWhile(const char *sql, const QList<SQLiteBind> &binds, const std::function<bool(const SQLiteRow &)> &row);
    // The first column of the first row as text; no value when there is no row or it is NULL.
    std::optional<QString> queryText(const char *sql, const QList<SQLiteBind> &binds = {});
    bool columnExists(const QString &table, const QString &column);

    // Runs `body` inside one write transaction, committed when it returns true and rolled back
    // otherwise; `body` returns false on its first failed statement. Inside a transaction already
    // open, `body` joins it. When the transaction cannot begin, `body` does not run. True only
    // when the transaction committed (or the joined body succeeded).
    bool transaction(const std::function<bool()> &body);

    // Holds one read transaction while it lives: the statements run meanwhile share one snapshot
    // and one read lock instead of taking and dropping it each. Inside a transaction already open
    // it joins that one; when the transaction cannot begin, the statements run without it.
    class Reading final
    {
    public:
        explicit Reading(SQLiteConnection &connection)
            : m_connection(connection)
            , m_began(connection.beginRead())
        {
        }
        ~Reading()
        {
            if (m_began)
                m_connection.endRead();
        }
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        SQLiteConnection &m_connection;
        bool m_began;
    };

    // The last error text of the connection.
    QString lastError() const;
    // True when another connection holds the write lock past the busy timeout (a reader of a
    // write-ahead-log file is let through while it does). Takes and ends one empty write
    // transaction; logs nothing.
    bool isHeldByAnotherWriter();
    // The extended result code of the last statement that failed since clearLastFailure(); 0 when
    // none did.
    int lastFailureCode() const { return m_lastFailure; }
    // The errno that failure stands for (WriteFailureReason::errnoOfSqlite): 0 when none failed.
    int lastFailureErrno() const;
    void clearLastFailure()
    {
        m_lastFailure = 0;
        m_lastSystemErrno = 0;
    }
    // True for a code that says the store cannot take writes now (busy, locked, read-only, full,
    // damaged, unreadable), whatever was written: not a refusal of the statement's values.
    static bool isStoreFailure(int code);
    // Logs "SQLite: <label>: <message>" unless a failure was logged since resetReports().
    void reportOnce(const QString &message);
    void resetReports() { m_reported = false; }

private:
    class Statement;
    friend class Statement;
    sqlite3_stmt *acquire(const char *sql, bool *cached);
    void release(sqlite3_stmt *statement, bool cached);
    bool bindAll(sqlite3_stmt *statement, const QList<SQLiteBind> &binds);
    // True, and the failure reported, when `statement` would write while the writers are stopped
    // or while a test fails the file's writes (FaultPoints::writeFails).
    bool writeStopped(sqlite3_stmt *statement);
    bool execOneByOne(const char *sql);
    // True when it began a transaction, which endRead() then ends.
    bool beginRead();
    void endRead();
    void reportFailure(const char *what);
    void clearCache();

    QString m_label;
    sqlite3 *m_db = nullptr;
    QString m_path;
    quint64 m_opens = 0;
    // Whether the writers of this connection's file are stopped; shared by its connections.
    std::shared_ptr<std::atomic_bool> m_stopped;
    struct CachedStatement
    {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, CachedStatement> m_cache;
    bool m_reported = false;
    int m_lastFailure = 0;
    int m_lastSystemErrno = 0;
};

} // namespace murmela
