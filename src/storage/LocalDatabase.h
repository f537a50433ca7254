#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "storage/DictionaryEntry.h"
#include "storage/HistoryEntry.h"
#include "storage/InsightsRecords.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"
#include "storage/SnippetEntry.h"
#include "storage/SyncRecords.h"

namespace murmela {

struct LocalDatabaseTestAccess;

// The dictation side's store in the shared file: history, dictionary, snippets, insight events
// and sync cursors. Every call is synchronous, may come from any thread, runs its statements on
// the SQLite gate and never throws: a failure reads as an empty list, false, 0 or no value.
class LocalDatabase final : public SQLiteGateClient
{
public:
    static constexpr const char *kHistoryDidChange = "murmela.historyDidChange";
    static constexpr const char *kInsightsDidChange = "murmela.insightsDidChange";
    static constexpr int kHistoryLimit = 500;
    static constexpr int kMergedHistoryLimit = 100;
    static constexpr int kInsightsLimit = 5000;

    // The account the sync cursors are kept for; empty when signed out.
    using AccountProvider = std::function<QString()>;

    // Opens "murmela.sqlite" in `dataFolder` (default ~/.murmela, created when missing) after
    // the once-per-version backup for `appVersion` (default: the application's), creates the
    // schema and runs the quick check.
    explicit LocalDatabase(const QString &dataFolder = {}, const QString &appVersion = {});
    ~LocalDatabase() override;

    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    // The process-wide store, opened on first use.
    static LocalDatabase &shared();
    // The same, or none while the start's copy of the file is being made (the store's open
    // waits for it): for work that goes on without the store rather than wait.
    static LocalDatabase *sharedIfOpen();
    // Runs `work` on the process-wide store on the gate's queue, the caller going on at once: now,
    // or once the start's copy is made; also when the application quits before, so that nothing
    // queued is lost. MurmelaSQLiteGate::drain() waits for it.
    static void whenOpen(std::function<void(LocalDatabase &)> work);
    // Makes `instance` the process-wide store and hands back the previous one (the app at start,
    // tests). Callers must not hold a reference to the previous one past this call.
    static std::unique_ptr<LocalDatabase> replaceShared(std::unique_ptr<LocalDatabase> instance);

    // The schema this build creates; a file that records a higher version is never altered.
    static constexpr qint64 kSchemaVersion = 1;
    // Whether this version's open would change the layout of the file `db` is connected to: its
    // schema steps run on `db`, inside the caller's transaction, which the caller rolls back.
    static bool layoutWouldChange(SQLiteConnection &db);

    // Why the store is not available.
    enum class Problem {
        none,
        unopened, // the file could not be opened or created
        damaged, // it failed its quick check
        readOnly,
        inUse, // another process held it locked past the busy timeout
        newerSchema, // written by a newer version: read, never altered
    };

    // True when the file opened writable, its schema was set up and it passed the quick check.
    bool isAvailable() const { return m_available.load(); }
    Problem problem() const { return m_problem.load(); }
    const QString &databasePath() const { return m_path; }

    // Where the signed-in account comes from; until set, every caller counts as one account.
    void setSyncAccountProvider(AccountProvider provider);
    // The same for the process-wide store, without opening it: the store made later takes it up.
    // The database is opened only once the start-up migration has checked and repaired it.
    static void setSharedAccountProvider(AccountProvider provider);

    // History.
    // Writes one row unless `polishedText` is empty, keeps the newest 500 rows and posts
    // "murmela.historyDidChange" after a successful write.
    void insertHistory(
        const QString &engine, const QString &appName, const QString &rawText, const QString &polishedText);
    // Newest first.
    QList<HistoryEntry> recentHistory(int limit);
    // Polished texts of the newest rows, trimmed, without the empty ones.
    QStringList polishedSamplesForVoice(int limit);
    bool deleteHistory(qint64 id);
    // Deletes rows older than `days` calendar days (none for 0 or less), then keeps 500 rows.
    void applyRetentionPolicy(int days);
    // Rows not yet uploaded, newest first.
    QList<HistoryEntry> unsyncedHistory(int limit);
    bool markHistorySynced(qint64 id, const QString &cloudId);
    // Adds the items whose cloud id is not present yet, then keeps the newest 100 rows by their
    // time, without deleting any row not yet uploaded. An item that would not be among those 100
    // is not inserted, so the same service rows are not written and deleted again at every pass.
    // An item naming a row not yet marked uploaded ("hist_mac_" and its id, with its texts) is that
    // row, uploaded by a push whose answer was lost: the row is marked, not added again. All items
    // or none: false when the merge failed.
    bool mergeCloudHistory(const QList<SyncService::RemoteHistoryItem> &items);

    // Dictionary and snippets, in case-insensitive order of word or trigger.
    QList<DictionaryEntry> dictionaryEntries();
    // The entries as shown and used: texts cleaned as added ones are (those from sync may carry
    // hidden characters), an entry left empty skipped. Sync keeps reading dictionaryEntries().
    QList<DictionaryEntry> shownDictionaryEntries();
    // The replacement of every shown entry, in dictionaryEntries() order.
    QStringList dictionaryWords();
    // The shared store's, none while the start's copy is made: a dictation then goes on without.
    static QStringList dictionaryWordsIfOpen();
    // Upserts by word after trimming both texts; false when either is empty or the write failed.
    bool addDictionary(const QString &word, const QString &replacement);
    bool deleteDictionaryEntry(qint64 id);
    // Replaces the whole list in one transaction: readers see the old list or the new one. Entries
    // with an empty word or replacement are skipped. False (logged) when the write failed; the old
    // list then stays whole.
    bool replaceDictionary(const QList<DictionaryEntry> &entries);
    QList<SnippetEntry> snippetEntries();
    QList<std::pair<QString, QString>> snippetPairs();
    bool addSnippet(const QString &trigger, const QString &expansion);
    bool deleteSnippet(qint64 id);
    bool replaceSnippets(const QList<SnippetEntry> &entries);

    // The two lists the user edits and the sync exchanges whole.
    enum class RuleList { dictionary, snippets };
    // Grows with every add or delete the user makes in `list` and is 0 when the list is unchanged
    // since the sync last settled it. A replacement by the sync does not count.
    qint64 localChanges(RuleList list);
    // Back to 0, unless the list changed again after `seen` was read. False when it did or the
    // write failed.
    bool settleLocalChanges(RuleList list, qint64 seen);

    // Insight events.
    // Writes one event, keeps the newest 5,000 and posts "murmela.insightsDidChange".
    void insertInsightsEvent(qint64 durationMS, int wordCount, int rawWordCount, const InsightsFixCounts &fixes,
        const QString &appBundleId, const QString &appName, const QString &insightsCategory, const QString &engine);
    // The newest `limit` events, oldest first.
    QList<InsightsSessionEvent> insightsEvents(int limit);
    // The oldest events not yet uploaded, oldest first.
    QList<InsightsSessionEvent> unsyncedInsights(int limit);
    bool markInsightSynced(qint64 id, const QString &cloudId);
    void clearInsights();
    // Deletes the events when they belong to another account, then records `email` as their
    // owner. Events recorded while no owner was known become the new owner's.
    void claimInsightsOwner(const QString &email);

    // Sync cursors: versions of the service's data that this device last saw. They belong to the
    // account that wrote them; for any other account they read as 0, and writing one for a new
    // account first drops the old account's cursors.
    qint64 syncVersion();
    void setSyncVersion(qint64 version);
    qint64 snippetSyncVersion();
    void setSnippetSyncVersion(qint64 version);
    qint64 historyCloudVersion();
    void setHistoryCloudVersion(qint64 version);
    qint64 voiceCloudVersion();
    void setVoiceCloudVersion(qint64 version);

    // SQLiteGateClient
    void closeConnection() override;
    void reopenConnection() override;

private:
    friend struct LocalDatabaseTestAccess;

    struct TextRuleTable;
    static const TextRuleTable &dictionaryTable();
    static const TextRuleTable &snippetsTable();

    void openOnGate();
    Problem openProblem();
    bool migrate();
    static bool migrateLayout(SQLiteConnection &db);
    static QString nowText();
    static QDateTime readDate(const QString &text);
    static HistoryEntry readHistory(const SQLiteRow &row);
    static InsightsSessionEvent readInsight(const SQLiteRow &row);
    QList<HistoryEntry> historyRows(const char *sql, int limit);
    QList<InsightsSessionEvent> insightRows(const char *sql, int limit);
    // Keeps the newest `max` rows of the table of `sql` (kTrimHistory, kTrimInsights).
    bool trimToNewest(const char *sql, int max);
    std::optional<QString> syncMeta(const QString &key);
    bool setSyncMeta(const QString &key, const QString &value);
    QString currentAccount() const;
    qint64 cursor(const char *key);
    void setCursor(const char *key, qint64 value);

    template <typename Entry> QList<Entry> textRules(const TextRuleTable &table);
    template <typename Entry> std::optional<QList<Entry>> &keptRules();
    // On the gate: the table's rows, none when the read failed.
    template <typename Entry> std::optional<QList<Entry>> readRulesOnGate(const TextRuleTable &table);
    // On the gate: reads the table's rows into their kept copy (none when the read failed or the
    // store is not available).
    template <typename Entry> void keepRulesOnGate(const TextRuleTable &table);
    void keepRulesOnGate(const TextRuleTable &table);
    // On the gate, `body` in one transaction, then the table's kept copy read again: every write of
    // the two lists goes through here.
    bool writeRules(const TextRuleTable &table, const std::function<bool()> &body);
    bool addTextRule(const TextRuleTable &table, const QString &key, const QString &value);
    bool deleteTextRule(const TextRuleTable &table, qint64 id);
    // On the gate, inside the caller's transaction.
    bool markChanged(const TextRuleTable &table);
    template <typename Entry> bool replaceTextRules(const TextRuleTable &table, const QList<Entry> &entries);

    const QString m_folder;
    const QString m_path;
    SQLiteConnection m_db;
    std::atomic<bool> m_available {false};
    std::atomic<Problem> m_problem {Problem::unopened};
    mutable std::mutex m_accountMutex;
    AccountProvider m_accountProvider;
    // The rows of the two lists as last read or written on the gate. A dictation reads them on the
    // main thread at its press and its release, which must never wait for the gate behind another
    // store's long write (an index build's step, a sync); every write of the lists goes through
    // this store and refreshes them in the same hold.
    std::mutex m_rulesMutex;
    std::optional<QList<DictionaryEntry>> m_keptDictionary;
    std::optional<QList<SnippetEntry>> m_keptSnippets;
    // Tests only: runs on the gate, inside the transaction, after a replacement wrote its first rule.
    std::function<void()> m_afterFirstReplacedRule;
};

} // namespace murmela
