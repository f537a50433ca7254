#pragma once

#include <QHash>
#include <QSet>

#include "platform/KeyEventSource.h"

namespace murmela::test {

// A scripted keyboard: the test decides whether it opens, sends the events, loses capture and
// says what is held; what monitors declare and ask to consume is kept for the test to read.
class FakeKeyEventSource final : public KeyEventSource
{
    Q_OBJECT

public:
    QString name() const override { return QStringLiteral("fake"); }
    bool isListening() const override { return m_listening; }
    HeldKeys heldKeys() const override
    {
        ++m_heldQueries;
        return m_held;
    }
    void setConsumedChords(const void *owner, const QList<ConsumedChord> &chords) override
    {
        if (chords.isEmpty())
            m_consumed.remove(owner);
        else
            m_consumed.insert(owner, chords);
    }
    void declareShortcuts(const void *owner, const QList<DeclaredShortcut> &shortcuts) override
    {
        if (shortcuts.isEmpty())
            m_declared.remove(owner);
        else
            m_declared.insert(owner, shortcuts);
    }
    QList<DeclaredShortcut> unapprovedShortcuts() const override { return m_unapproved; }
    bool offersNoShortcuts() const override { return m_offersNone; }
    bool leavesToOtherApplications(const DeclaredShortcut &shortcut) const override
    {
        return m_leftToOthers.contains(shortcut.id);
    }
    bool endsHoldAtOtherKeys() const override { return m_endsHolds; }

    // Whether open() succeeds from now on.
    void setCanOpen(bool canOpen) { m_canOpen = canOpen; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }
    // How often heldKeys() was asked, so that a test can wait for reconciler ticks.
    int heldQueries() const { return m_heldQueries; }
    void setHeld(HeldKeys held) { m_held = std::move(held); }
    // The ids of shortcuts this source would not bind.
    void setLeftToOthers(QSet<QString> ids) { m_leftToOthers = std::move(ids); }
    void setEndsHoldAtOtherKeys(bool ends) { m_endsHolds = ends; }
    void setOffersNoShortcuts(bool none)
    {
        m_offersNone = none;
        Q_EMIT approvalChanged();
    }
    void setUnapproved(QList<DeclaredShortcut> unapproved)
    {
        m_unapproved = std::move(unapproved);
        Q_EMIT approvalChanged();
    }
    QList<ConsumedChord> consumed() const
    {
        QList<ConsumedChord> all;
        for (const auto &chords : m_consumed)
            all += chords;
        return all;
    }
    QList<DeclaredShortcut> declared() const
    {
        QList<DeclaredShortcut> all;
        for (const auto &shortcuts : m_declared)
            all += shortcuts;
        return all;
    }

    // Delivers one event, as a listening source would.
    void send(KeyEvent::Type type, quint16 keyCode, quint64 flags, bool isRepeat = false)
    {
        if (m_listening)
            deliver(KeyEvent {type, keyCode, flags, isRepeat});
    }
    // Stops listening unasked, as when the display connection breaks.
    void loseCapture(const QString &reason)
    {
        m_listening = false;
        Q_EMIT captureLost(reason);
    }
    // Stops listening without telling anyone.
    void dropSilently() { m_listening = false; }

protected:
    bool open() override
    {
        ++m_opens;
        m_listening = m_canOpen;
        return m_listening;
    }
    void close() override
    {
        ++m_closes;
        m_listening = false;
    }

private:
    bool m_canOpen = true;
    bool m_listening = false;
    int m_opens = 0;
    int m_closes = 0;
    mutable int m_heldQueries = 0;
    HeldKeys m_held;
    QList<DeclaredShortcut> m_unapproved;
    bool m_offersNone = false;
    QSet<QString> m_leftToOthers;
    bool m_endsHolds = false;
    QHash<const void *, QList<ConsumedChord>> m_consumed;
    QHash<const void *, QList<DeclaredShortcut>> m_declared;
};

} // namespace murmela::test
