#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

namespace murmela::test {

// A stand-in for the desktop portal's Settings interface that serves "color-scheme" of
// org.freedesktop.appearance. Put it on a private bus (DBusSession) with registerOn().
class FakeAppearancePortal final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // 0 no preference, 1 prefer dark, 2 prefer light. Without ReadOne it acts as an older portal.
    explicit FakeAppearancePortal(uint colorScheme = 0, bool hasReadOne = true);

    // Owns the portal's service name and object path on `connection`; false when either is taken.
    bool registerOn(QDBusConnection connection);
    // Changes the setting and announces it with SettingChanged.
    void setColorScheme(uint colorScheme);

    // Gives the desktop an accent colour (r, g, b in 0...1) and announces it.
    void setAccentColor(double red, double green, double blue);
    // Gives the desktop an "enable-animations" setting (org.gnome.desktop.interface) and announces it.
    void setAnimationsEnabled(bool enabled);
    // How often the colour scheme was read.
    int reads() const { return m_reads; }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key);
    QDBusVariant Read(const QString &group, const QString &key);

private:
    std::optional<QVariant> value(const QString &group, const QString &key);

    uint m_colorScheme;
    std::optional<QVariant> m_accent;
    std::optional<bool> m_animations;
    bool m_hasReadOne;
    int m_reads = 0;
    QDBusConnection m_connection {QString()};
};

} // namespace murmela::test
