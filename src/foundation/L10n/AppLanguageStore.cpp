/*
 * Loads the JSON string table of one UI language at a time and answers key lookups from it,
 * falling back to English and then to the key itself. The constructor, attach() and setLanguage()
 * set m_current and reload m_strings through loadStrings(), so the two change together. Signals go
 * out after both are updated, so a slot that calls t() reads the new table. The displayName()
 * functions go through shared(), so their texts follow whichever store is installed.
 */
#include "foundation/L10n/AppLanguageStore.h"

#include <QFile>
#include <QJsonObject>
#include <QLocale>

#include "base/JsonCodec.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// Not owned: whoever installs a store has to call setShared(nullptr) or install another before
// destroying it, or shared() would return a dangling reference.
AppLanguageStore *g_installed = nullptr;

const QString kEnglish = QStringLiteral("en");

} // namespace

const QString AppLanguageStore::kBundledTables = QStringLiteral(":/l10n");

AppLanguageStore::AppLanguageStore(
    QString tablesDirectory, std::optional<QStringList> preferredLanguages, QObject *parent)
    : QObject(parent)
    , m_tablesDirectory(std::move(tablesDirectory))
    , m_preferredLanguages(preferredLanguages.value_or(QLocale::system().uiLanguages()))
{
    // The language derived from the system holds until attach() or setLanguage() brings another.
    // No signal is sent, as nothing can be connected yet.
    m_current = appLanguageFromSystem(m_preferredLanguages);
    loadStrings(m_current);
}

AppLanguageStore &AppLanguageStore::shared()
{
    if (g_installed)
        return *g_installed;
    // Made by the first call that finds no installed store. A reference taken from here keeps
    // pointing at the fallback after setShared(), so callers should ask again rather than keep it.
    static AppLanguageStore fallback;
    return fallback;
}

void AppLanguageStore::setShared(AppLanguageStore *store)
{
    g_installed = store;
}

QHash<QString, QString> AppLanguageStore::readTable(const QString &tablesDirectory, const QString &code)
{
    QFile file(tablesDirectory + u'/' + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto object = json::parseObject(file.readAll());
    if (!object)
        return {};
    QHash<QString, QString> table;
    for (auto it = object->begin(); it != object->end(); ++it) {
        // A table with any value that is not a text is not a table.
        if (!it.value().isString())
            return {};
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

void AppLanguageStore::loadStrings(AppLanguage language)
{
    QHash<QString, QString> table = readTable(m_tablesDirectory, toRaw(language));
    // An empty result means a failed read or a file without entries; both fall back to English.
    // When that is empty too, m_strings stays empty, which setLanguage() takes as a reason to load
    // again.
    if (table.isEmpty())
        table = readTable(m_tablesDirectory, kEnglish);
    m_strings = std::move(table);
}

void AppLanguageStore::attach(ConfigStore *configStore)
{
    m_configStore = configStore;
    if (!m_configStore)
        return;
    if (const auto configured = fromRaw<AppLanguage>(m_configStore->config().uiLanguage)) {
        // The value came from the configuration, so there is nothing to write back. The revision
        // still rises, even when this language is already the current one.
        setLanguage(*configured, false);
        return;
    }
    // Not one of the codes: derive it from the system and write it back, without a revision.
    const AppLanguage derived = appLanguageFromSystem(m_preferredLanguages);
    // Compared before m_current is overwritten; the signal itself waits until the table and the
    // configuration hold the new language.
    const bool changed = derived != m_current;
    m_current = derived;
    loadStrings(derived);
    m_configStore->config().uiLanguage = toRaw(derived);
    m_configStore->persist();
    if (changed)
        Q_EMIT currentChanged(m_current);
}

void AppLanguageStore::setLanguage(AppLanguage language, bool persist)
{
    // The current language with a loaded table needs no reload and goes straight to the revision.
    // With an empty table the load is tried again, but currentChanged stays silent because the
    // language is the same.
    if (language != m_current || m_strings.isEmpty()) {
        const bool changed = language != m_current;
        m_current = language;
        loadStrings(language);
        if (persist && m_configStore) {
            m_configStore->config().uiLanguage = toRaw(language);
            m_configStore->persist();
        }
        if (changed)
            Q_EMIT currentChanged(m_current);
    }
    ++m_revision;
    Q_EMIT revisionChanged(m_revision);
}

QString AppLanguageStore::fillPlaceholders(const QString &format, const QStringList &arguments)
{
    QString result;
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        // The search runs over `format`, never over `result`, which is why inserted text is not
        // scanned. For example "%@ of %@" with the one argument "3" gives "3 of %@": the loop ends
        // and the rest is appended. Surplus arguments are dropped.
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        result += format.mid(from, at - from) + argument;
        from = at + 2;
    }
    return result + format.mid(from);
}

QString AppLanguageStore::t(QStringView key) const
{
    const QString text = key.toString();
    // Finding the entry, rather than testing its text, lets a key with an empty text count as
    // translated.
    if (const auto it = m_strings.constFind(text); it != m_strings.cend())
        return it.value();
    // The English table is read again for each miss rather than kept beside the current one.
    const QHash<QString, QString> english = readTable(m_tablesDirectory, kEnglish);
    if (const auto it = english.constFind(text); it != english.cend())
        return it.value();
    return text;
}

QString displayName(AutoCleanupLevel level)
{
    return AppLanguageStore::shared().t(labelKey(level));
}

QString displayName(HistoryRetention retention)
{
    return AppLanguageStore::shared().t(labelKey(retention));
}

QString displayName(WritingStyleTone tone)
{
    const AppLanguageStore &store = AppLanguageStore::shared();
    switch (tone) {
    case WritingStyleTone::Formal:
        return store.t(u"settings.style.toneFormal");
    case WritingStyleTone::Casual:
        return store.t(u"settings.style.toneCasual");
    case WritingStyleTone::VeryCasual:
        return store.t(u"settings.style.toneVeryCasual");
    case WritingStyleTone::Excited:
        return store.t(u"settings.style.toneExcited");
    }
    return {};
}

} // namespace murmela

#include "moc_AppLanguageStore.cpp"
