/*
 * Offers a keyboard shortcut in the desktop's own settings that runs the toggle command, and words
 * every text on how to start a dictation. The bound key is cached from the desktop's shortcuts and
 * reread after each press and whenever the desktop reports a change; the rest is read from the
 * health store at each call. dictationKey() reduces both to one way of dictating, and the tray
 * line, notices, tips and command line note pick their text by it. Listeners need only changed(),
 * which also relays the health store's signals.
 */
#include "dictation/hotkeys/DesktopShortcutOffer.h"

#include <array>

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
    // The texts and offered() are computed from these values at each call, so a change in one of
    // them must reach listeners as a change of the offer.
    for (const auto signal : {&HotkeyHealthStore::shortcutsUnavailableChanged, &HotkeyHealthStore::dictationKeyChanged,
             &HotkeyHealthStore::desktopTriggerChanged, &HotkeyHealthStore::captureAnsweredChanged})
        connect(&this->health(), signal, this, &DesktopShortcutOffer::changed);
}

HotkeyHealthStore &DesktopShortcutOffer::health() const
{
    return m_health ? *m_health : HotkeyHealthStore::shared();
}

DesktopShortcutOffer::~DesktopShortcutOffer()
{
    // The shortcuts are shared and may live on after this offer, so they must not keep its
    // handler.
    if (m_shortcuts)
        m_shortcuts->setChangedHandler({});
}

void DesktopShortcutOffer::setShortcuts(std::shared_ptr<DesktopShortcuts> shortcuts)
{
    // The old shortcuts let go of the handler first; otherwise their changes would still trigger a
    // reread here.
    if (m_shortcuts)
        m_shortcuts->setChangedHandler({});
    m_shortcuts = std::move(shortcuts);
    // The last outcome told of the previous shortcuts, so it does not carry over.
    m_outcome = Outcome::none;
    // Asked once and kept. True implies that m_shortcuts is set, which add(), remove() and
    // reread() rely on when they use the pointer.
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
    // A bound key keeps the offer up even when the desktop binds shortcuts for us, because
    // remove() is reached through it.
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
    // Both failures leave the user with no shortcut for a reason other than taken keys, so they
    // share one outcome.
    case DesktopShortcuts::Failure::unsupported:
    case DesktopShortcuts::Failure::notKept:
        m_outcome = Outcome::notKept;
        break;
    }
    // Reread before announcing, so that listeners find the new key and outcome together. The
    // signal below is still needed: when every key is taken the key stays empty, reread() is
    // silent, and only the outcome has changed. When the key does change, listeners hear changed()
    // twice.
    reread();
    Q_EMIT changed();
}

void DesktopShortcutOffer::remove()
{
    if (!m_canAdd)
        return;
    // The outcome is set before the reread, whose own signal may already make listeners read it.
    m_outcome = m_shortcuts->remove() ? Outcome::removed : Outcome::notRemoved;
    reread();
    Q_EMIT changed();
}

UserNotificationRequest DesktopShortcutOffer::notice(const QString &title, const QString &body)
{
    UserNotificationRequest request {QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, {}, true, {}};
    // Without an offer, or with a key already bound, the notice goes out without a button.
    if (!offered() || !m_boundKey.isEmpty())
        return request;
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The notice can outlive the offer, so the action holds a guarded pointer and does nothing
    // once the offer is gone.
    request.actions.append(
        {QStringLiteral("add-desktop-shortcut"), language.t(u"shortcuts.gnome.add"), [self = QPointer(this)] {
             if (!self)
                 return;
             self->add();
             // Pressed in a notice, answered in one: no window of ours need be open.
             const AppLanguageStore &text = AppLanguageStore::shared();
             // The outcome is read right after add(), on the same thread, so it belongs to this
             // press. Any outcome other than added or everyKeyTaken is told as not kept.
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

DesktopShortcutOffer::DictationKey DesktopShortcutOffer::dictationKey(const QString &configured) const
{
    using Way = DictationKey::Way;
    const HotkeyHealthStore &store = health();
    // Where the desktop binds nothing, its answers about single keys mean nothing, so this is
    // settled first and the configured key is not used.
    if (store.shortcutsUnavailable())
        return m_canAdd && !m_boundKey.isEmpty() ? DictationKey {Way::desktopShortcut, m_boundKey}
                                                 : DictationKey {Way::none, {}};
    const QString key = store.dictationHotkeyName(configured);
    // Asked before the answers below: with the service gone the key does nothing, whatever was
    // said of it earlier.
    if (store.captureInterrupted())
        return {Way::interrupted, key};
    // Both answers are needed before the key may be called held or unbound; with one missing the
    // way stays pending.
    if (!store.captureAnswered() || !store.dictationKeyAnswered())
        return {Way::pending, key};
    if (store.dictationKeyUnbound())
        return {Way::unbound, key};
    return {Way::held, key};
}

QString DesktopShortcutOffer::commandLineNote(const QString &configured) const
{
    using Way = DictationKey::Way;
    const DictationKey key = dictationKey(configured);
    switch (key.way) {
    case Way::held:
        return {};
    case Way::pending:
        return QStringLiteral("shortcuts=unknown key=%1: the desktop did not say whether it binds this key; its "
                              "shortcut settings show it")
            .arg(key.key);
    case Way::unbound:
        return QStringLiteral("shortcuts=unbound key=%1: the desktop did not bind this key for dictation (another "
                              "application may hold it); assign it in the desktop's shortcut settings, or click the "
                              "Murmela HUD to dictate")
            .arg(key.key);
    case Way::interrupted:
        return QStringLiteral("shortcuts=interrupted key=%1: the desktop's shortcut service is gone; Murmela binds "
                              "the key again when it is back")
            .arg(key.key);
    case Way::desktopShortcut:
        // One arg() call fills both places, since it replaces every occurrence of the
        // lowest-numbered marker.
        return QStringLiteral("shortcuts=desktop key=%1: this desktop binds no global shortcuts; its own shortcut at "
                              "%1 runs \"murmela --toggle-dictation\"")
            .arg(key.key);
    case Way::none:
        break;
    }
    return QStringLiteral("shortcuts=none: this desktop binds no global shortcuts; in its keyboard settings, give "
                          "\"murmela --toggle-dictation\" a custom shortcut");
}

namespace {

// The text of `texts` for the way `key` goes (held, unbound, interrupted, the desktop's shortcut,
// none; a desktop yet to answer as held), filled with the key and then `more`; where no key
// starts a dictation, with `more` alone.
QString filledFor(
    const DesktopShortcutOffer::DictationKey &key, const std::array<QString, 5> &texts, const QStringList &more)
{
    using Way = DesktopShortcutOffer::DictationKey::Way;
    // Pending and held share the first text and the other ways follow in enum order: pending 0 and
    // held 1 both give 0, unbound 2 gives 1, and none 5 gives 4. Reordering Way or the five texts
    // breaks this match.
    const std::size_t index = key.way == Way::pending ? 0 : std::size_t(key.way) - 1;
    // The first placeholder therefore depends on the way: a tray line for a held key is filled
    // with key and engine, the one for no key with the engine alone.
    return AppLanguageStore::fillPlaceholders(
        texts.at(index), key.way == Way::none ? more : QStringList {key.key} + more);
}

} // namespace

QString DesktopShortcutOffer::trayLine(const QString &configured, const QString &engine) const
{
    return filledFor(dictationKey(configured),
        {uitext::t(u"menu.holdHotkey"), uitext::t(u"menu.dictationKeyUnbound"),
            uitext::t(u"menu.dictationKeyInterrupted"), uitext::t(u"menu.pressDesktopShortcut"),
            uitext::t(u"menu.toggleDictation")},
        {engine});
}

QString DesktopShortcutOffer::howToDictate(const QString &configured, const QString &holdText) const
{
    // unavailableBody() itself chooses by whether a key is bound, so the same string serves the
    // last two ways.
    const QString unavailable = unavailableBody();
    return filledFor(dictationKey(configured),
        {holdText, uitext::t(u"notify.dictationKeyUnbound.body"), uitext::t(u"notify.dictationKeyInterrupted.body"),
            unavailable, unavailable},
        {});
}

QString DesktopShortcutOffer::tipText(const QString &configured, const QString &holdText) const
{
    // The desktop's notice of shortcuts it binds none of, or left unbound, has said it once.
    if (health().shortcutsUnavailable() || dictationKey(configured).way == DictationKey::Way::unbound)
        return QString();
    // Reached for a key that is held, pending or interrupted; an interrupted key is still told of
    // in a tip.
    return howToDictate(configured, holdText);
}

QString DesktopShortcutOffer::keyNote(const QString &key) const
{
    if (health().shortcutsUnavailable()) {
        // The desktop's own shortcut at this key is what starts a dictation here.
        if (m_canAdd && !m_boundKey.isEmpty() && m_boundKey == key)
            return AppLanguageStore::fillPlaceholders(uitext::t(u"settings.shortcuts.desktopShortcutHere"), {key});
        return uitext::t(u"settings.shortcuts.unboundHere");
    }
    // The store lists labels, so `key` must be spelled exactly as the label there to be found.
    if (health().unapprovedShortcuts().contains(key))
        return AppLanguageStore::fillPlaceholders(uitext::t(u"settings.shortcuts.unboundByDesktop"), {key});
    return {};
}

void DesktopShortcutOffer::reread()
{
    // The pointer may be null while m_canAdd is false, so the key is then taken as empty without
    // asking.
    const QString key = m_canAdd ? m_shortcuts->boundKey() : QString();
    // Silent when nothing changed; callers with other news to tell emit changed() themselves.
    if (key == m_boundKey)
        return;
    m_boundKey = key;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_DesktopShortcutOffer.cpp"
