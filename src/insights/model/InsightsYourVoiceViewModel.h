#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "insights/client/InsightsVoiceService.h"
#include "insights/model/InsightsViewModel.h"

namespace murmela {

// The your-voice tab's state: the words counted toward unlocking (this week's, corrected by the
// service's count when signed in), the threshold, the profile on show and the generation. Main
// thread.
class InsightsYourVoiceViewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightsYourVoiceViewModel)

public:
    struct Environment
    {
        // The newest events; the local database's newest 5,000 by default.
        std::function<QList<InsightsSessionEvent>()> readEvents;
        // Whether an account is signed in; none: signed out.
        std::function<bool()> signedIn;
        // The credentials; none acts as no token.
        std::function<QCoro::Task<std::optional<InsightsSession>>()> session;
        // InsightsVoiceService::fetch and generate by default.
        std::function<QCoro::Task<InsightsVoiceState>(QString, QString)> fetch;
        std::function<QCoro::Task<InsightsVoiceProfile>(QString, QString, InsightsVoiceGenerateInput)> generate;
        // The digest's local sources; the local database by default.
        InsightsVoiceService::Sources sources;
    };

    static constexpr int kEventLimit = 5000;
    static constexpr qint64 kDefaultUnlockWords = 2000;

    explicit InsightsYourVoiceViewModel(Environment environment = {}, QObject *parent = nullptr);
    ~InsightsYourVoiceViewModel() override;

    qint64 totalWords() const { return m_totalWords; }
    qint64 unlockWords() const { return m_unlockWords; }
    bool unlocked() const { return m_unlocked; }
    const std::optional<InsightsVoiceProfile> &profile() const { return m_profile; }
    bool isGenerating() const { return m_generating; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    // totalWords over max(unlockWords, 1), at most 1.
    double progress() const;
    // Whether the newest history row has a polished text (the generate button's condition).
    bool hasSample() const;

    // This week's count, the unlock flag, then the service's state when signed in (not waited for).
    void reload();
    // Asks the service for a new profile; does nothing while locked. The outcome lands in
    // profile() or errorMessage().
    QCoro::Task<void> generate();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetchCloud();
    InsightsSummary weekSummary() const;

    Environment m_environment;
    qint64 m_totalWords = 0;
    qint64 m_unlockWords = kDefaultUnlockWords;
    bool m_unlocked = false;
    std::optional<InsightsVoiceProfile> m_profile;
    bool m_generating = false;
    std::optional<QString> m_error;
};

} // namespace murmela
