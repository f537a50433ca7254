#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace murmela {

class DesktopShortcutOffer;
class HotkeyHealthStore;

// The read-only health of global dictation in the shortcut settings: the permissions and capture
// paths it needs, the dictation's phase, when the hotkey was last seen and how often the event
// tap was recovered, with one repair button. While shown it refreshes the store's permission
// flags and its relative times once a second.
class HotkeyHealthSection final : public QWidget
{
    Q_OBJECT

public:
    // How a status row reads; optional wins over ok.
    enum class Status { ok, missing, optional };

    explicit HotkeyHealthSection(
        std::function<void()> onRepair, HotkeyHealthStore *store = nullptr, QWidget *parent = nullptr);
    ~HotkeyHealthSection() override;

    static Status status(bool ok, bool optional);
    // The text for the last hotkey event measured against `now`, in the current UI language.
    static QString lastEventLabel(const std::optional<QDateTime> &lastEvent, const QDateTime &now);

    const QDateTime &now() const { return m_now; }
    bool isTicking() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void refresh();
    QWidget *textRow(const QString &title, const QString &value);
    QWidget *statusRow(const QString &title, bool ok, bool optional);

    std::function<void()> m_onRepair;
    HotkeyHealthStore &m_store;
    // Names the dictation key as it works here, from the same store.
    DesktopShortcutOffer *m_offer;
    QDateTime m_now;
    QTimer *m_timer;
    QLabel *m_header;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_repair;
    QLabel *m_testPrompt;
    QLabel *m_footer;
};

} // namespace murmela
