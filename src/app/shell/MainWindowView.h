#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QScrollArea;
class QVBoxLayout;

namespace murmela {

class AuthStore;
class ConfigStore;
class MainWindowState;
class ModelManager;

// What the dashboard's buttons ask of the application. An empty entry leaves its button disabled.
struct MainWindowCallbacks
{
    std::function<void()> onOpenHub;
    std::function<void()> onOpenDictionary;
    std::function<void()> onOpenSnippets;
    std::function<void()> onOpenHistory;
    std::function<void()> onOpenVoiceLibrary;
    std::function<void()> onOpenInsights;
    std::function<void()> onOpenNotes;
    std::function<void()> onOpenMind;
    std::function<void()> onOpenMeetings;
    std::function<void()> onOpenSelf;
    std::function<void()> onRecordNoteStart;
    std::function<void()> onRecordNoteStop;
    std::function<void()> onShowLogin;
    std::function<void()> onOpenAccessibility;
    std::function<void()> onOpenSettings;
    std::function<void()> onRefreshRuntime;
    // Starts a test dictation; `onFailed` hears the error when it cannot run or fails.
    std::function<void(std::function<void(const QString &error)> onFailed)> onTestRecordStart;
    // Stops it; `onResult` hears the transcript, or nothing when no speech was recognised.
    std::function<void(std::function<void(const std::optional<QString> &transcript)> onResult)> onTestRecordStop;
    std::function<void()> onRebindPermissions;
    // The microphone row's action (ask for the device, or open the sound settings).
    std::function<void()> onMicrophoneAction;
    // The update banner: the newer version when it should be offered, its download and dismissal.
    std::function<std::optional<QString>()> updateOffer;
    std::function<void()> onOpenUpdate;
    std::function<void()> onDismissUpdate;
    // A forced update check, after the service check of every "murmela.mainWindow.refresh".
    std::function<void()> onCheckForUpdates;
    // The microphone and hotkey health sections, when they exist.
    std::function<void()> onOpenCaptureHealth;
};

// The dashboard (the main window's content): the update banner, the sign-in card, the status
// header, the accessibility guide, the how-to-dictate, notes, test and permission boxes, the
// account row and the quick-open row. Rebuilt from the state whenever it changes. Main thread.
class MainWindowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowView)

public:
    MainWindowView(AuthStore &authStore, ConfigStore &configStore, ModelManager &models, MainWindowState &state,
        MainWindowCallbacks callbacks, QWidget *parent = nullptr);
    ~MainWindowView() override;

    MainWindowState &state() { return m_state; }
    // Runs every refresh of appearing: defaults, permissions, runtime, service, model, session.
    void refreshAll();
    // Builds the content again now (otherwise it follows changes on the next turn of the loop);
    // only the rows that changed replace the ones shown.
    void rebuildNow();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showContentAfterFirstFrame();
    void showContent();
    void scheduleRebuild();
    QCoro::Task<void> refreshOnNotification();
    void build(QVBoxLayout &column);
    // Puts the rows of `fresh` that differ from the shown ones in their places; false when the
    // rows do not pair up (the whole content is then replaced).
    bool keepUnchangedRows(QWidget &fresh);
    void toggleTest();
    void toggleNote();

    AuthStore &m_authStore;
    ConfigStore &m_configStore;
    ModelManager &m_models;
    MainWindowState &m_state;
    MainWindowCallbacks m_callbacks;
    QScrollArea *m_scroll = nullptr;
    bool m_rebuildPending = false;
    bool m_appeared = false;
    bool m_contentWaitsForFrame = false;
};

} // namespace murmela
