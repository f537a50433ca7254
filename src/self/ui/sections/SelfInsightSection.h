#pragma once

#include <functional>
#include <optional>

#include <QGroupBox>

#include "self/records/SelfLifeRecords.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The weekly insight of the setup column: the summary of the week, the episodes it rests on, how
// the first four goals fared and a button that carries it into the chat. Loads each time it
// comes on screen and hands each summary to the tray's insight glance.
class SelfInsightSection final : public QGroupBox
{
    Q_OBJECT

public:
    // `onDiscuss` receives the prepared chat message (none: no button); `onGlanceChanged` runs
    // when the tray's glance changed.
    SelfInsightSection(SelfSessionProvider session, std::function<void(const QString &)> onDiscuss,
        std::function<void()> onGlanceChanged, QWidget *parent = nullptr);

    static QString signalLabel(const QString &signal);
    static QString discussPrefill(const SelfClient::WeeklyInsight &insight);

    QCoro::Task<void> load();
    std::optional<SelfClient::WeeklyInsight> insight() const { return m_insight; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SelfSessionProvider m_session;
    std::function<void(const QString &)> m_onDiscuss;
    std::function<void()> m_onGlanceChanged;
    std::optional<SelfClient::WeeklyInsight> m_insight;
    std::optional<QString> m_error;
    bool m_loading = true;
    quint64 m_loads = 0;
    QProgressBar *m_progress;
    QLabel *m_errorLine;
    QLabel *m_summary;
    QLabel *m_episodes;
    QWidget *m_goals;
    QVBoxLayout *m_goalRows;
    QPushButton *m_discuss;
};

} // namespace murmela
