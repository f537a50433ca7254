#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "insights/client/InsightsTeamService.h"
#include "insights/model/InsightsViewModel.h"

namespace murmela {

// The leaderboard tab's state: this week or all time, sorted by words, speed or streak, as the
// service ranks the team. Each load is numbered and only the newest one's reply is taken, so the
// table always matches the pickers. Main thread.
class InsightsLeaderboardModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightsLeaderboardModel)

public:
    struct Environment
    {
        // The credentials; none (the default) acts as signed out.
        std::function<QCoro::Task<std::optional<InsightsSession>>()> session;
        // InsightsTeamService::fetchLeaderboard by default.
        std::function<QCoro::Task<InsightsLeaderboardResponse>(QString, QString, QString, QString)> fetch;
    };

    explicit InsightsLeaderboardModel(Environment environment = {}, QObject *parent = nullptr);
    ~InsightsLeaderboardModel() override;

    const QList<InsightsLeaderboardEntry> &entries() const { return m_entries; }
    bool hidden() const { return m_hidden; }
    const QString &range() const { return m_range; } // "week" or "all"
    const QString &sort() const { return m_sort; } // "words", "wpm" or "streak"
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_error; }

    // Each change starts a new load.
    void setRange(const QString &range);
    void setSort(const QString &sort);
    // Starts a load (not waited for); an older one still running is dropped when it answers.
    void reload();

    // The most user-perceived characters of a name shown; a longer one ends in "…".
    static constexpr qsizetype kNameCharacters = 120;

    /// The name, or the e-mail address's part before the first "@" when the name is empty, as
    /// one line of plain text: a line break or tab reads as a space, other control characters and
    /// every format character (bidirectional controls, zero-width spaces and joiners, byte-order
    /// marks) are dropped (the service's text must not reorder, split or pad the screen), and at
    /// most kNameCharacters are kept.
    static QString shortName(const InsightsLeaderboardEntry &entry);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load(quint64 number);
    void finish(quint64 number);

    Environment m_environment;
    QList<InsightsLeaderboardEntry> m_entries;
    bool m_hidden = false;
    QString m_range = QStringLiteral("week");
    QString m_sort = QStringLiteral("words");
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_loads = 0;
};

} // namespace murmela
