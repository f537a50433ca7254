/*
 * Serves desktop appearance settings over D-Bus from values the test sets. Both read slots go
 * through value(), which returns the stored setting or itself sends a NotFound error. The setters
 * store the value before they send SettingChanged, so a client that reads again on the signal gets
 * the new one. registerOn() comes first, because the signals go out on the connection it keeps.
 */
#include "support/FakeAppearancePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include "platform/linux/DesktopPortal.h"

namespace murmela::test {

namespace {

const QString kService = DesktopPortal::service();
const QString kPath = DesktopPortal::objectPath();
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kAccentKey = QStringLiteral("accent-color");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

} // namespace

FakeAppearancePortal::FakeAppearancePortal(uint colorScheme, bool hasReadOne)
    : m_colorScheme(colorScheme)
    , m_hasReadOne(hasReadOne)
{
}

bool FakeAppearancePortal::registerOn(QDBusConnection connection)
{
    m_connection = connection;
    // The object goes up before the name is claimed, so a client that sees the name appear can
    // call it at once.
    return connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && connection.registerService(kService);
}

void FakeAppearancePortal::setColorScheme(uint colorScheme)
{
    m_colorScheme = colorScheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    // The QDBusVariant makes the third argument a D-Bus variant; a bare uint would change the
    // signal's signature.
    signal << kGroup << kKey << QVariant::fromValue(QDBusVariant(colorScheme));
    m_connection.send(signal);
}

void FakeAppearancePortal::setAccentColor(double red, double green, double blue)
{
    // Builds one structure of three doubles, signature (ddd): pure red goes out as (1.0, 0.0,
    // 0.0).
    QDBusArgument rgb;
    rgb.beginStructure();
    rgb << red << green << blue;
    rgb.endStructure();
    m_accent = QVariant::fromValue(rgb);
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << kGroup << kAccentKey << QVariant::fromValue(QDBusVariant(*m_accent));
    m_connection.send(signal);
}

void FakeAppearancePortal::setAnimationsEnabled(bool enabled)
{
    m_animations = enabled;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << kInterfaceGroup << kAnimationsKey << QVariant::fromValue(QDBusVariant(enabled));
    m_connection.send(signal);
}

QDBusVariant FakeAppearancePortal::ReadOne(const QString &group, const QString &key)
{
    if (!m_hasReadOne) {
        // Once an error reply is sent, Qt drops the slot's return value, so the empty variant
        // never reaches the caller.
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
        return {};
    }
    const auto found = value(group, key);
    return found ? QDBusVariant(*found) : QDBusVariant();
}

QDBusVariant FakeAppearancePortal::Read(const QString &group, const QString &key)
{
    // With colour scheme 1, Read answers a variant holding a variant holding 1, where ReadOne
    // answers a variant holding 1.
    const auto found = value(group, key);
    // The old method wraps the value in one more variant.
    return found ? QDBusVariant(QVariant::fromValue(QDBusVariant(*found))) : QDBusVariant();
}

std::optional<QVariant> FakeAppearancePortal::value(const QString &group, const QString &key)
{
    if (group == kGroup && key == kAccentKey && m_accent)
        return m_accent;
    // Tests whether the setting was given, not whether it is true: animations switched off are
    // served as false, not as NotFound.
    if (group == kInterfaceGroup && key == kAnimationsKey && m_animations)
        return QVariant(*m_animations);
    // Until an accent is given only the colour scheme is there; only its reads count.
    if (group != kGroup || key != kKey) {
        sendErrorReply(
            QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return std::nullopt;
    }
    ++m_reads;
    return QVariant(m_colorScheme);
}

} // namespace murmela::test
