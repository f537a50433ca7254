/*
 * Watches the pasteboard and passes new text copies from other applications to the clipboard
 * database. start() registers an observer that runs poll(), which filters a change by settings,
 * origin and content and then launches record() without waiting for it. record() awaits the
 * capture and either announces the new entry or tells the user of a failure. m_lastChangeCount
 * remembers the newest change already handled, and the shared flag m_alive tells late callbacks
 * and resumed coroutines whether the monitor still exists.
 */
#include "clipboard/ClipboardHistoryMonitor.h"

#include <algorithm>

#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardDatabase.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"
#include "foundation/config/HistoryRetention.h"
#include "platform/Pasteboard.h"

namespace murmela {

const QString ClipboardHistoryMonitor::kPasswordHintFormat = QStringLiteral("x-kde-passwordManagerHint");

const QSet<QString> &ClipboardHistoryMonitor::passwordManagerClasses()
{
    // Keep these in lower case: isPasswordManager() lowers the class before the lookup, so
    // "KeePassXC" matches "keepassxc". Whole names are compared, not prefixes.
    static const QSet<QString> classes {
        QStringLiteral("keepassxc"),
        QStringLiteral("org.keepassxc.keepassxc"),
        QStringLiteral("keepass2"),
        QStringLiteral("bitwarden"),
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("1password"),
        QStringLiteral("enpass"),
        QStringLiteral("seahorse"),
        QStringLiteral("org.gnome.seahorse.application"),
        QStringLiteral("secrets"),
        QStringLiteral("org.gnome.world.secrets"),
        QStringLiteral("gnome-passwordsafe"),
        QStringLiteral("kwalletmanager5"),
        QStringLiteral("org.kde.kwalletmanager5"),
    };
    return classes;
}

bool ClipboardHistoryMonitor::isCopyOfFiles(const QStringList &formats, const QString &text)
{
    // Without a URI list the copy counts as text, even if it happens to read like a file path.
    if (!formats.contains(QLatin1String("text/uri-list")))
        return false;
    // A URI list with no plain text beside it is taken as files. The prefix test also accepts
    // forms with parameters, such as "text/plain;charset=utf-8".
    if (!std::any_of(formats.cbegin(), formats.cend(),
            [](const QString &format) { return format.startsWith(QLatin1String("text/plain")); }))
        return true;
    const QStringList lines = text.trimmed().split(u'\n', Qt::SkipEmptyParts);
    return std::all_of(lines.cbegin(), lines.cend(),
        [](const QString &line) { return line.trimmed().startsWith(QLatin1String("file://")); });
}

bool ClipboardHistoryMonitor::isPasswordManager(const std::optional<QString> &appClass)
{
    return appClass && passwordManagerClasses().contains(appClass->toLower());
}

ClipboardHistoryMonitor::ClipboardHistoryMonitor(Pasteboard &pasteboard, ClipboardDatabase &database, QObject *parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_database(database)
{
    m_lastChangeCount = m_pasteboard.changeCount();
}

// Captures under way are not cancelled here; they see the cleared flag when they resume and leave
// the members alone.
ClipboardHistoryMonitor::~ClipboardHistoryMonitor()
{
    *m_alive = false;
}

void ClipboardHistoryMonitor::setConfigProvider(ConfigProvider provider)
{
    m_config = std::move(provider);
}

void ClipboardHistoryMonitor::start()
{
    // A second call would register a second observer.
    if (m_started)
        return;
    m_started = true;
    // Counts from now on, so what was copied before the start is not taken into the history.
    m_lastChangeCount = m_pasteboard.changeCount();
    // The pasteboard may outlive the monitor.
    m_pasteboard.observeChanges([this, alive = std::weak_ptr<bool>(m_alive)] {
        // An expired pointer is not the only sign of a destroyed monitor: a suspended record()
        // holds the flag strongly, so lock() can still succeed and the value has to be read too.
        if (const std::shared_ptr<bool> held = alive.lock(); held && *held)
            poll();
    });
}

bool ClipboardHistoryMonitor::marksSecret()
{
    if (!m_pasteboard.formats().contains(kPasswordHintFormat))
        return false;
    // Only the value "secret" counts; the mere presence of the hint does not.
    return m_pasteboard.data(kPasswordHintFormat).trimmed() == "secret";
}

void ClipboardHistoryMonitor::poll()
{
    if (!m_config)
        return;
    // Fetched anew for each poll, so changed switches, limits and retention apply from the next
    // copy.
    const AppConfig config = m_config();
    if (!config.clipboardEnabled || config.privacyMode == PrivacyMode::Private)
        return;
    const qint64 change = m_pasteboard.changeCount();
    if (change == m_lastChangeCount)
        return;
    // Marked as handled before the remaining checks, so a change turned down below is not examined
    // again.
    m_lastChangeCount = change;
    // Only the latest change is on the clipboard: when it is our own write there is nothing to take.
    if (m_pasteboard.isOwnChange(change))
        return;
    const QString text = m_pasteboard.text();
    if (text.trimmed().isEmpty())
        return;
    if (isCopyOfFiles(m_pasteboard.formats(), text))
        return;
    // The application that owns the copy, not the one that has the focus: another client may
    // have made it.
    const std::optional<SourceApplication> source = m_pasteboard.owner();
    const std::optional<QString> bundle = source ? source->bundle : std::nullopt;
    const std::optional<QString> name = source ? source->name : std::nullopt;
    // An unknown owner leaves `bundle` absent, and then the hint alone can mark the copy as
    // secret.
    const bool secret = marksSecret() || isPasswordManager(bundle);
    // With the exclusion switched off, a secret copy goes on to the database with its sensitive
    // flag set.
    if (secret && config.clipboardExcludePasswordManagers) {
        MurmelaLog::info(QStringLiteral("Clipboard history: a password manager's copy was left out"));
        return;
    }
    detach(record(text, bundle, name, secret, int(config.clipboardMaxItems), days(config.clipboardRetention)),
        QStringLiteral("clipboard capture"));
}

// The texts come by value because the coroutine outlives the locals of poll() that they were made
// from.
QCoro::Task<void> ClipboardHistoryMonitor::record(QString text, std::optional<QString> bundle,
    std::optional<QString> name, bool sensitive, int maxItems, int retentionDays)
{
    // A copy in the coroutine's own frame, so that the flag can be read after the wait without
    // touching a destroyed monitor.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_capturesInFlight;
    // Lives in the coroutine frame too, which keeps the pointer given to captureAsync() valid
    // across the wait.
    int failure = 0;
    auto task = m_database.captureAsync(std::move(text), std::move(bundle), std::move(name), sensitive,
        ClipboardDatabase::kDedupeWindowSeconds, maxItems, retentionDays, &failure);
    const std::optional<ClipboardEntry> entry = co_await std::move(task);
    // No member may be used between the wait and this check.
    if (!*alive)
        co_return;
    --m_capturesInFlight;
    // No entry with `failure` at 0 ends silently and leaves m_failureTold as it was. With an
    // error, exchange() sets the flag and returns its former value: the first failure in a row
    // gets false and notifies, the second gets true and stays quiet.
    if (!entry) {
        // The copy is still on the clipboard; the history did not take it, and the user hears so
        // once until it takes one again.
        if (failure != 0 && !std::exchange(m_failureTold, true)) {
            const AppLanguageStore &language = AppLanguageStore::shared();
            MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"notify.clipboardNotSaved.title"),
                AppLanguageStore::fillPlaceholders(
                    language.t(u"notify.clipboardNotSaved.body"), {WriteFailureReason::ofErrno(failure)}));
        }
        co_return;
    }
    // A stored copy ends the run of failures, so the next one is told again.
    m_failureTold = false;
    // The notification carries only its name; the signal after it hands over the entry itself.
    NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
    Q_EMIT captured(*entry);
}

} // namespace murmela

#include "moc_ClipboardHistoryMonitor.cpp"
