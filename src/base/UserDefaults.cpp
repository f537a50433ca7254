#include "base/UserDefaults.h"

#include "base/Paths.h"

namespace murmela {

namespace {

// QSettings treats '/' as a group separator and folds some characters; keys travel as given by
// escaping the separator.
QString storedKey(const QString &key)
{
    QString escaped = key;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%25"));
    escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    escaped.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return escaped;
}

QString originalKey(QString stored)
{
    stored.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    stored.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    stored.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return stored;
}

} // namespace

UserDefaults &UserDefaults::shared()
{
    static UserDefaults instance;
    return instance;
}

QSettings &UserDefaults::settings() const
{
    const QString file = Paths::userDefaultsFile();
    if (!m_settings || m_settings->fileName() != file) {
        if (m_settings)
            m_settings->sync();
        Paths::ensureDir(Paths::configDir());
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return *m_settings;
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    std::lock_guard lock(m_mutex);
    return settings().value(storedKey(key), fallback);
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return settings().contains(storedKey(key));
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    settings().setValue(storedKey(key), value);
}

void UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    settings().remove(storedKey(key));
}

QStringList UserDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    const QStringList stored = settings().allKeys();
    for (const QString &key : stored)
        result.append(originalKey(key));
    return result;
}

void UserDefaults::sync()
{
    std::lock_guard lock(m_mutex);
    settings().sync();
}

QString UserDefaults::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toBool() : fallback;
}

int UserDefaults::intValue(const QString &key, int fallback) const
{
    bool ok = false;
    const int result = value(key).toInt(&ok);
    return ok ? result : fallback;
}

double UserDefaults::doubleValue(const QString &key, double fallback) const
{
    bool ok = false;
    const double result = value(key).toDouble(&ok);
    return ok ? result : fallback;
}

} // namespace murmela
