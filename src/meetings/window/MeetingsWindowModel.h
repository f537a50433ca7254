#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "meetings/capture/MeetingCapture.h"
#include "meetings/client/MeetingsRecords.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/store/LocalMeetingSession.h"

namespace murmela {

class ApplicationWorkspace;
class MeetingRecorderController;
class SystemAudioSources;

// The Meetings window's state: its recorder, the month's usage, the new meeting's choices (mode,
// keep-local, transcription language, the meeting-app prompt setting), the consent and prompt
// flags, and the upload of a saved recording to the service. Views draw it and call its
// operations; tasks it starts write nothing once it is gone. Main thread.
class MeetingsWindowModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingsWindowModel)

public:
    static constexpr const char *kStartCommand = "murmela.meetings.command.start";
    static constexpr const char *kSystemAudioPrefKey = "meetings_system_audio_pref";
    static constexpr const char *kKeepLocalKey = "meetings_keep_local_v1";
    static constexpr const char *kSttLanguageKey = "meetings_stt_language_v1";
    static constexpr double kMaxDurationSeconds = 10800;

    // What the window uses of the desktop; null ones are left out (no detection, no probe).
    struct Services
    {
        ApplicationWorkspace *workspace = nullptr;
        SystemAudioSources *audioSources = nullptr;
        std::unique_ptr<MeetingAudioSource> audio; // null: the default input
    };

    explicit MeetingsWindowModel(Services services, QObject *parent = nullptr);
    ~MeetingsWindowModel() override;

    MeetingRecorderController &recorder() { return *m_recorder; }

    std::optional<MeetingsClient::Usage> usage() const { return m_usage; }
    std::optional<QString> usageError() const { return m_usageError; }
    std::optional<QString> uploadingID() const { return m_uploadingID; }
    double uploadProgress() const { return m_uploadProgress; }
    double plannedMinutes() const { return m_plannedMinutes; }
    void setPlannedMinutes(double minutes);
    MeetingCaptureMode captureMode() const { return m_captureMode; }
    void setCaptureMode(MeetingCaptureMode mode);
    QString systemAudioPref() const { return m_systemAudioPref; }
    bool isConsentShown() const { return m_showConsent; }
    bool isZoomPromptShown() const { return m_showZoomPrompt; }
    QString detectedAppName() const { return m_detectedAppName; }
    bool isStartPendingConsent() const { return m_pendingStartAfterConsent; }
    std::optional<QString> detailMeetingID() const { return m_detailMeetingID; }
    void setDetailMeetingID(const std::optional<QString> &id);
    bool keepLocal() const { return m_keepLocal; }
    void setKeepLocal(bool on);
    QString sttLanguage() const { return m_sttLanguage; }
    void setSttLanguage(const QString &code);

    // The window was shown: guard, sessions, stored choices, then usage, the account's prompt
    // setting and (set to "ask") a look for a meeting application, in that order.
    void appear();
    // The window was hidden: the guard lets the section go.
    void disappear();

    QCoro::Task<void> refreshUsage();
    QCoro::Task<void> loadSystemAudioPref();
    // Stores the prompt setting here at once and in the account when signed in.
    QCoro::Task<void> setSystemAudioPref(QString value);

    // Starts a recording, through the consent sheet when the mode has no consent yet.
    void requestStart();
    void acceptConsent();
    void declineConsent();
    void beginRecording();

    // Raises the meeting-app prompt for a running Zoom or Teams client (never while recording).
    void detectMeetingApp(bool manual);
    enum class PromptAnswer { systemAudio, mic, never };
    void answerZoomPrompt(PromptAnswer answer);

    // Sends a saved recording to the service: create (or go on with the meeting an earlier try
    // created), presign, upload, complete, markers; a failure is kept in the outbox.
    QCoro::Task<void> upload(LocalMeetingSession session);

    // Minutes left this month (limit − used, never below 0); none without usage.
    std::optional<double> remainingMinutes() const;
    // 30 → "30", 12.5 → "12.5".
    static QString formatNum(double minutes);

Q_SIGNALS:
    void changed();
    void consentRequested();
    void zoomPromptRequested();
    void detailRequested(const QString &meetingID);

private:
    QCoro::Task<void> startSystemAudio();

    std::unique_ptr<MeetingRecorderController> m_recorder;
    ApplicationWorkspace *m_workspace = nullptr;
    SystemAudioSources *m_audioSources = nullptr;

    std::optional<MeetingsClient::Usage> m_usage;
    std::optional<QString> m_usageError;
    std::optional<QString> m_uploadingID;
    double m_uploadProgress = 0;
    double m_plannedMinutes = 30;
    MeetingCaptureMode m_captureMode = MeetingCaptureMode::mic;
    QString m_systemAudioPref = QStringLiteral("never");
    bool m_showConsent = false;
    bool m_showZoomPrompt = false;
    QString m_detectedAppName;
    bool m_pendingStartAfterConsent = false;
    std::optional<QString> m_detailMeetingID;
    bool m_keepLocal = false;
    QString m_sttLanguage;
};

} // namespace murmela
