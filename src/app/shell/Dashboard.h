#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class ConfigStore;
class ModelManager;

// How the dashboard reads the permissions; the defaults ask the microphone and accessibility
// layers, tests hand in fakes.
struct DashboardPermissions
{
    // The microphone may be used: granted by the system, else the functional probe succeeded.
    std::function<bool()> microphone;
    std::function<bool()> accessibility;
    // Remembers the grants of the moment (called after every reading).
    std::function<void()> record;
    // A grant given before must be given again (the guide then says so); none when empty.
    std::function<bool()> retoggle;

    static DashboardPermissions system();
};

// The dashboard's state and checks: permissions, the service's /health line with its host
// label, the on-device model, and the test dictation's status. Main thread.
class MainWindowState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowState)

public:
    // The symbol and message key of the status header.
    enum class Status { Ready, AccessibilityMissing, PermissionsMissing };

    MainWindowState(
        ConfigStore &configStore, ModelManager &models, DashboardPermissions readings, QObject *parent = nullptr);
    ~MainWindowState() override;

    bool micOK() const { return m_micOK; }
    bool axOK() const { return m_axOK; }
    bool needsRetoggle() const { return m_retoggle; }
    const QString &apiStatus() const { return m_apiStatus; }
    bool isTestRecording() const { return m_isTestRecording; }
    bool isNoteRecording() const { return m_isNoteRecording; }
    const std::optional<QString> &testResult() const { return m_testResult; }
    const QString &testStatus() const { return m_testStatus; }
    Status status() const;
    // The localisation key of the header's status message.
    static const char16_t *statusMessageKey(Status status);

    // Re-reads the microphone and accessibility; announces a change only when a reading changed.
    void refreshPermissions();
    // The texts shown before any result: the test status, and "checking" in place of the
    // placeholder; announces a change only when a text changed.
    void resetLocalizedDefaults();
    // Probes the service and sets apiStatus; never throws.
    QCoro::Task<void> checkAPI();
    // checkAPI, then (unless the engine is cloud only) the on-device model's state.
    QCoro::Task<void> refreshServiceAndModel();

    // The host of `apiBase`, or the whole text when it is no address with a host.
    static QString hostLabel(const QString &apiBase);
    // An error text that says the session is gone (never applied to a transcript).
    static bool isAuthErrorMessage(const std::optional<QString> &message);
    // The status line for a failed test from its error text.
    void applyTestErrorMessage(const std::optional<QString> &message);

    // The test toggle's steps (the layout calls these around the delegate's callbacks).
    void testStarted();
    void testStopped();
    // A finished test: a transcript, or nothing when no speech was recognised.
    void testFinished(const std::optional<QString> &transcript);
    // The test could not start or the dictation failed: `message` is the error.
    void testFailed(const QString &message);
    void setTestStatus(const QString &status);
    void setNoteRecording(bool recording);

Q_SIGNALS:
    void changed();

private:
    // Reads the grants; true when a reading differs from the one held.
    bool readPermissions();
    void setApiStatus(const QString &status);
    void persistFallback(const QString &alternateBase);

    ConfigStore &m_configStore;
    ModelManager &m_models;
    DashboardPermissions m_readings;
    bool m_micOK = false;
    bool m_axOK = false;
    bool m_retoggle = false;
    QString m_apiStatus;
    bool m_isTestRecording = false;
    bool m_isNoteRecording = false;
    std::optional<QString> m_testResult;
    QString m_testStatus;
};

} // namespace murmela
