#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace murmela {

// Small preferences and view state by key ("murmela.window.main"), kept in a JSON file at
// Paths::userDefaultsFile() that records each value's type, so that a bool, number, text, text
// list or byte array reads back as what was stored after a restart. Keys are used as given.
// Readers see a change at once; it reaches the file on sync(), after the event loop's next turn
// and when the instance ends, written in order by a thread of its own, so that no caller waits
// for the disk. A write takes in what another process wrote meanwhile. Safe to call from any
// thread. The file
// is re-resolved when the configuration folder moves (tests point $XDG_CONFIG_HOME elsewhere).
// The INI file of earlier versions is taken over on first open; its values stay texts, which the
// typed readers convert as those versions did.
class UserDefaults final
{
public:
    // A second instance reads the file afresh, as the next launch does.
    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    static UserDefaults &shared();

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    // Writes pending changes to disk; false when they could not be (they stay pending, and the
    // file keeps what it held).
    bool sync();
    // Waits at most `timeoutMs` for the writes asked for so far and for every change made until
    // now; false when they failed or the time ran out. The end of the instance waits so, for
    // kQuitWaitMs.
    bool flush(int timeoutMs = kQuitWaitMs);
    static constexpr int kQuitWaitMs = 10'000;
    // Asks the writer for every change made until now and returns at once: the future turns true
    // once they are on disk (at once when none is pending), false when the write was refused (told
    // as any refused write is; the changes stay pending). For a step that must not run before its
    // data is on disk, without its caller waiting.
    QFuture<bool> written();

    // Called on the writing thread before each file is replaced, with its path.
    static void setWriteHookForTesting(std::function<void(const QString &path)> hook);
    // Called by flush() just before it waits.
    static void setFlushWaitHookForTesting(std::function<void()> hook);

    // The stored value when it has the reader's type (any integer for doubleValue), else
    // `fallback`; absent keys give `fallback` too.
    QString stringValue(const QString &key, const QString &fallback = {}) const;
    bool boolValue(const QString &key, bool fallback = false) const;
    int intValue(const QString &key, int fallback = 0) const;
    double doubleValue(const QString &key, double fallback = 0) const;

    // What the bytes of a defaults file hold: every value that decodes, also from a damaged
    // (cut short, partly overwritten) file; `undecoded` names the members of a kind this version
    // cannot read, which are written back unchanged; `damaged` when the text was not one whole
    // JSON object. A damaged file is kept as defaults.json.unreadable before anything is written
    // over it, and one that cannot be read or kept is never written over.
    struct Decoded
    {
        QVariantMap values;
        QStringList undecoded;
        bool damaged = false;
    };
    static Decoded decodeFile(const QByteArray &bytes);

    // The file of earlier versions beside Paths::userDefaultsFile(), read once when the JSON file
    // does not exist yet.
    static QString legacyIniFile();

private:
    struct Store;
    std::shared_ptr<Store> m_store;
};

} // namespace murmela
