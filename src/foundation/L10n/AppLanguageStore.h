#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/HistoryRetention.h"
#include "foundation/config/WritingStylePreferences.h"

namespace murmela {

class ConfigStore;

// The UI language and its string table. Every visible text is looked up here by a dotted key;
// views redraw when `revision` changes. Main thread only.
class AppLanguageStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLanguageStore)

public:
    // The folder of the tables shipped with the application.
    static const QString kBundledTables;

    // Tables `<code>.json` are read from `tablesDirectory`; the first language is derived from
    // `preferredLanguages` (the system's list when not given).
    explicit AppLanguageStore(QString tablesDirectory = kBundledTables,
        std::optional<QStringList> preferredLanguages = std::nullopt, QObject *parent = nullptr);

    // The process-wide store: the installed one, else one made on first use.
    static AppLanguageStore &shared();
    // Installs `store` as the process-wide one (not owned; nullptr goes back to the default).
    static void setShared(AppLanguageStore *store);

    AppLanguage current() const { return m_current; }
    int revision() const { return m_revision; }
    const QHash<QString, QString> &strings() const { return m_strings; }

    // Follows the configured language from now on; `configStore` outlives the store's use of it.
    void attach(ConfigStore *configStore);
    // Switches the language; with `persist`, also writes it to the attached configuration.
    void setLanguage(AppLanguage language, bool persist);
    // The text of `key`: from the current table, else from English, else the key itself.
    QString t(QStringView key) const;
    // `format` with each "%@" in turn taken by the next of `arguments`, in one pass, so that an
    // argument holding "%@" itself stays as it is; placeholders past the arguments stay too.
    static QString fillPlaceholders(const QString &format, const QStringList &arguments);

    // The table of `code` from `tablesDirectory`; empty when missing or not a map of texts.
    static QHash<QString, QString> readTable(const QString &tablesDirectory, const QString &code);

Q_SIGNALS:
    void currentChanged(murmela::AppLanguage language);
    void revisionChanged(int revision);

private:
    void loadStrings(AppLanguage language);

    QString m_tablesDirectory;
    QStringList m_preferredLanguages;
    AppLanguage m_current = AppLanguage::En;
    int m_revision = 0;
    QHash<QString, QString> m_strings;
    ConfigStore *m_configStore = nullptr;
};

// Display names of configuration choices, in the current UI language.
QString displayName(AutoCleanupLevel level);
QString displayName(HistoryRetention retention);
QString displayName(WritingStyleTone tone);

} // namespace murmela
