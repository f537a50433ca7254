#include "dictation/hotkeys/DesktopShortcutOffer.h"

#include <QPointer>
#include <QUuid>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/MurmelaNotifier.h"

namespace murmela {

DesktopShortcutOffer &DesktopShortcutOffer::shared()
{
    static DesktopShortcutOffer offer;
    return offer;
}

DesktopShortcutOffer::DesktopShortcutOffer(HotkeyHealthStore *health, QObject *parent)
    : QObject(parent)
    , m_health(health)
{
    connect(&this->health(), &HotkeyHealthStore::shortcutsUnavailableChanged, this, &DesktopShortcutOffer::changed);
}

HotkeyHealthStore &DesktopShortcutOffer::health() const
{
    return m_health ? *m_health : HotkeyHealthStore::shared();
}

DesktopShortcutOffer::~DesktopShortcutOffer()
{
    if (m_shortcuts)
        m_shortcuts->setChangedHandler({});
}

void DesktopShortcutOffer::setShortcuts(std::shared_ptr<DesktopShortcuts> shortcuts)
{
    if (m_shortcuts)
        m_shortcuts->setChangedHandler({});
    m_shortcuts = std::move(shortcuts);
    m_outcome = Outcome::none;
    m_canAdd = m_shortcuts && m_shortcuts->canAdd();
    // A shortcut made or removed in the desktop's own settings shows here too.
    if (m_canAdd)
        m_shortcuts->setChangedHandler([self = QPointer(this)] {
            if (self)
                self->reread();
        });
    reread();
}

bool DesktopShortcutOffer::offered() const
{
    return m_canAdd && (health().shortcutsUnavailable() || !m_boundKey.isEmpty());
}

void DesktopShortcutOffer::add()
{
    if (!m_canAdd)
        return;
    const DesktopShortcuts::Added added = m_shortcuts->add();
    switch (added.failure) {
    case DesktopShortcuts::Failure::none:
        m_outcome = Outcome::added;
        break;
    case DesktopShortcuts::Failure::everyKeyTaken:
        m_outcome = Outcome::everyKeyTaken;
        break;
    case DesktopShortcuts::Failure::unsupported:
    case DesktopShortcuts::Failure::notKept:
        m_outcome = Outcome::notKept;
        break;
    }
    reread();
    Q_EMIT changed();
}

void DesktopShortcutOffer::remove()
{
    if (!m_canAdd)
        return;
    m_outcome = m_shortcuts->remove() ? Outcome::removed : Outcome::notRemoved;
    reread();
    Q_EMIT changed();
}

UserNotificationRequest DesktopShortcutOffer::notice(const QString &title, const QString &body)
{
    UserNotificationRequest request {QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, {}, true, {}};
    if (!offered() || !m_boundKey.isEmpty())
        return request;
    const AppLanguageStore &language = AppLanguageStore::shared();
    request.actions.append(
        {QStringLiteral("add-desktop-shortcut"), language.t(u"shortcuts.gnome.add"), [self = QPointer(this)] {
             if (!self)
                 return;
             self->add();
             // Pressed in a notice, answered in one: no window of ours need be open.
             const AppLanguageStore &text = AppLanguageStore::shared();
             const bool added = self->m_outcome == Outcome::added;
             const QString body = added
                 ? AppLanguageStore::fillPlaceholders(text.t(u"shortcuts.gnome.bound"), {self->m_boundKey})
                 : self->m_outcome == Outcome::everyKeyTaken ? text.t(u"shortcuts.gnome.taken")
                                                             : text.t(u"shortcuts.gnome.notKept");
             MurmelaNotifier::post(MurmelaNotificationCategory::DictationIssues,
                 text.t(added ? u"shortcuts.gnome.addedTitle" : u"shortcuts.gnome.failedTitle"), body);
         }});
    return request;
}

UserNotificationRequest DesktopShortcutOffer::unavailableNotice()
{
    return notice(uitext::t(u"shortcuts.unavailable.title"), unavailableBody());
}

QString DesktopShortcutOffer::unavailableBody() const
{
    if (!m_canAdd)
        return uitext::t(u"shortcuts.unavailable.body");
    if (!m_boundKey.isEmpty())
        return AppLanguageStore::fillPlaceholders(uitext::t(u"shortcuts.unavailable.gnomeBoundBody"), {m_boundKey});
    return uitext::t(u"shortcuts.unavailable.gnomeBody");
}

QString DesktopShortcutOffer::howToDictate(const QString &hotkey, const QString &holdText) const
{
    if (health().shortcutsUnavailable())
        return unavailableBody();
    if (health().unapprovedShortcuts().contains(hotkey))
        return AppLanguageStore::fillPlaceholders(uitext::t(u"notify.dictationKeyUnbound.body"), {hotkey});
    return AppLanguageStore::fillPlaceholders(holdText, {hotkey});
}

QString DesktopShortcutOffer::keyNote(const QString &key) const
{
    if (health().shortcutsUnavailable())
        return uitext::t(u"settings.shortcuts.unboundHere");
    if (health().unapprovedShortcuts().contains(key))
        return AppLanguageStore::fillPlaceholders(uitext::t(u"settings.shortcuts.unboundByDesktop"), {key});
    return {};
}

void DesktopShortcutOffer::reread()
{
    const QString key = m_canAdd ? m_shortcuts->boundKey() : QString();
    if (key == m_boundKey)
        return;
    m_boundKey = key;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_DesktopShortcutOffer.cpp"
