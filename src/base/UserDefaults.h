#pragma once

#include <memory>
#include <mutex>

#include <QSettings>
#include <QString>
#include <QVariant>

namespace murmela {

// Small preferences and view state by key ("murmela.window.main"), kept in an INI file at
// Paths::userDefaultsFile(). Keys are used as given. Safe to call from any thread. The file is
// re-resolved when the configuration folder moves (tests point $XDG_CONFIG_HOME elsewhere).
class UserDefaults final
{
public:
    static UserDefaults &shared();

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    // Writes pending changes to disk.
    void sync();

    QString stringValue(const QString &key, const QString &fallback = {}) const;
    bool boolValue(const QString &key, bool fallback = false) const;
    int intValue(const QString &key, int fallback = 0) const;
    double doubleValue(const QString &key, double fallback = 0) const;

private:
    UserDefaults() = default;
    QSettings &settings() const;

    mutable std::recursive_mutex m_mutex;
    mutable std::unique_ptr<QSettings> m_settings;
};

} // namespace murmela
