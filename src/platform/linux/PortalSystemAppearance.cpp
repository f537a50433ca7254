/*
 * Follows two desktop settings, the dark preference and the accent colour, and signals when either
 * changes. Both are read asynchronously at the start and whenever the portal service registers,
 * and SettingChanged brings later changes. Values from either route end in adopt() or
 * adoptAccent(), which unwrap them and compare them with the stored state, so a repeated value
 * stays silent. The two reads are independent of each other, and only the colour scheme falls back
 * to the older Read method.
 */
#include "platform/linux/PortalSystemAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "base/MurmelaLog.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kAppearanceService = DesktopPortal::service();
const QString kAppearancePath = DesktopPortal::objectPath();
const QString kAppearanceInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kAppearanceKey = QStringLiteral("color-scheme");
const QString kAccentKey = QStringLiteral("accent-color");

// The setting's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint kPreferDark = 1;

QDBusMessage settingsCall(const QString &method, const QString &key = kAppearanceKey)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(kAppearanceService, kAppearancePath, kAppearanceInterface, method);
    message << kAppearanceGroup << key;
    return message;
}

// Read answers a variant inside a variant; ReadOne and the signal a single one.
QVariant unwrapped(QVariant value)
{
    // A loop, so the depth does not matter. For dark, Read's answer still holds a variant after
    // the caller's variant() call; one pass here brings out the plain 1.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

PortalSystemAppearance::PortalSystemAppearance(QDBusConnection connection, QObject *parent)
    : SystemAppearance(parent)
    , m_connection(std::move(connection))
{
    if (!m_connection.isConnected())
        return;
    // Subscribed before read(), so that a change made while the reads are under way is not lost.
    DBusSignals::connect(m_connection, kAppearanceService, kAppearancePath, kAppearanceInterface,
        QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // A portal that starts after us (or restarts) is read again.
    m_watcher
        = new QDBusServiceWatcher(kAppearanceService, m_connection, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(); });
    read();
}

void PortalSystemAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal also carries settings of other groups, so group and key are both compared.
    if (group == kAppearanceGroup && key == kAppearanceKey)
        adopt(value.variant());
    else if (group == kAppearanceGroup && key == kAccentKey)
        adoptAccent(value.variant());
}

void PortalSystemAppearance::read()
{
    auto *accent = new QDBusPendingCallWatcher(
        m_connection.asyncCall(settingsCall(QStringLiteral("ReadOne"), kAccentKey)), this);
    connect(accent, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // Deleted later rather than at once, because the watcher is still emitting the signal that
        // called this.
        finished->deleteLater();
        // Desktops without an accent (or portals without ReadOne) keep the palette's highlight.
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // After an error the accent already stored stays; it is not cleared.
        if (!reply.isError())
            adoptAccent(reply.value().variant());
    });
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(settingsCall(QStringLiteral("ReadOne"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (!reply.isError()) {
            adopt(reply.value().variant());
            return;
        }
        // Portals before version 2 of the interface only have Read.
        if (reply.error().type() == QDBusError::UnknownMethod)
            readWithOldMethod();
    });
}

void PortalSystemAppearance::readWithOldMethod()
{
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(settingsCall(QStringLiteral("Read"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // The last step of the fallback: nothing is tried after it, and the preference keeps its
        // current value.
        if (reply.isError()) {
            MurmelaLog::info(QStringLiteral("Desktop colour scheme unknown: ") + reply.error().message());
            return;
        }
        adopt(reply.value().variant());
    });
}

void PortalSystemAppearance::adopt(const QVariant &value)
{
    bool ok = false;
    // 1 gives dark; 0, 2 and a value that is no number give not dark. An unusable value thus
    // resets the preference, whereas a failed read leaves it.
    const uint scheme = unwrapped(value).toUInt(&ok);
    setPrefersDark(ok && scheme == kPreferDark);
}

void PortalSystemAppearance::adoptAccent(const QVariant &value)
{
    // The setting is three doubles (r, g, b) in 0...1; anything outside that means no accent.
    std::optional<DesktopColor> accent;
    const QVariant plain = unwrapped(value);
    // Qt hands over a D-Bus structure it has no registered type for as a QDBusArgument, to be
    // taken apart by hand. Any other type leaves the accent empty.
    if (plain.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = qvariant_cast<QDBusArgument>(plain);
        // Starting at -1 makes a component that was not filled fail the range test. (0.2, 0.5, 1)
        // is accepted, while (1.5, 0, 0) means no accent; NaN fails both comparisons and is
        // rejected too.
        double red = -1, green = -1, blue = -1;
        argument.beginStructure();
        argument >> red >> green >> blue;
        argument.endStructure();
        const auto inRange = [](double c) { return c >= 0 && c <= 1; };
        if (inRange(red) && inRange(green) && inRange(blue))
            accent = DesktopColor {red, green, blue};
    }
    // Two empty optionals are equal, so a desktop without an accent causes no signal, while losing
    // an accent does.
    if (accent == m_accent)
        return;
    m_accent = accent;
    Q_EMIT accentColorChanged();
}

void PortalSystemAppearance::setPrefersDark(bool dark)
{
    if (dark == m_prefersDark)
        return;
    // Stored before the signal, so that a slot reading the preference back gets the new value.
    m_prefersDark = dark;
    Q_EMIT colorSchemeChanged(dark);
}

} // namespace murmela

#include "moc_PortalSystemAppearance.cpp"
