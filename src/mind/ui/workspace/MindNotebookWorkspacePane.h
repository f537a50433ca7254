#pragma once

#include <functional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "mind/records/NotebookRecords.h"
#include "mind/ui/MindPaneState.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QDialog;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace murmela {

class MindElidingLabel;
class MindChatColumnPane;
class MindNotebookKeychain;
class MindNotebookPasswordView;
class MindOfflineBanner;
class MindPaneLayoutPreferences;
class MindResearchWizard;
class MindScriptsLiteBanner;
class MindSourcesColumnPane;
class MindStudioView;
class MindWindowModel;

// The workspace of one open notebook: the chrome row, the lock gate, the offline banner, the
// error row, the upload progress and the split of sources, chat and studio in the grid, focus
// or presentation layout. While the notebook's cover is pending it polls it every 5 seconds.
class MindNotebookWorkspacePane final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCoverPollMs = 5000;
    enum class LayoutMode { Grid, Focus, Presentation };

    MindNotebookWorkspacePane(MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneState *state,
        MindPaneLayoutPreferences *layout, QWidget *parent = nullptr);
    ~MindNotebookWorkspacePane() override;

    static LayoutMode layoutMode(const MindPaneState &state);
    // "mind-workspace-grid", "-focus" or "-presentation".
    static QString splitIdentifier(LayoutMode mode);

    void refresh(const MindClient::Notebook &notebook);
    // Asks for a cover image and hands the file to the upload; the system dialog by default.
    using ImageChooser = std::function<void(QWidget *parent, std::function<void(QString)> done)>;
    void setImageChooser(ImageChooser chooser) { m_chooseImage = std::move(chooser); }
    // Where the lock gate's password view keeps unlock tokens; the shared keychain by default. Not owned.
    void setKeychain(MindNotebookKeychain *keychain) { m_keychain = keychain; }
    // The lock gate's password view while a locked notebook is open; null otherwise.
    MindNotebookPasswordView *passwordView() const;
    // Puts `button` at the chrome row's trailing end; the pane takes it.
    void addChromeButton(QWidget *button);
    // Opens the notebook's access list in a sheet, as the chrome's Access button does.
    void openAccessList();
    // The notebook's password sheet: set a first password, or change or remove it.
    void openPasswordSheet();
    // The research wizard in a sheet, starting from `goal`; sources it ingests show once the
    // notebook reloads.
    void openResearchWizard(const QString &goal = {});
    // The wizard of the sheet on screen; null when none is.
    MindResearchWizard *researchWizard() const;
    MindScriptsLiteBanner *scriptsLiteBanner() const { return m_scriptsLite; }

    MindSourcesColumnPane *sourcesColumn() const { return m_sources; }
    MindChatColumnPane *chatColumn() const { return m_chat; }
    // The notebook's studio; null until a later turn of the event loop has made it.
    MindStudioView *studio() const;
    // True while a slice of the open is still to run on a later turn.
    bool refreshPending() const;
    QSplitter *split() const { return m_split; }
    bool coverPollRunning() const { return m_coverPoll.isActive(); }
    // One tick of the cover poll: asks for the cover's state while it is pending.
    void pollCover();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildChrome();
    void recordWidths();
    void showPasswordView(const MindClient::Notebook &notebook);
    void refreshStudio(const QString &notebookID);
    void makeStudioLater();

    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    MindPaneState *m_state;
    MindPaneLayoutPreferences *m_layout;
    MindClient::Notebook m_notebook;
    QWidget *m_chrome;
    QWidget *m_chromeDetails;
    MindElidingLabel *m_title;
    QToolButton *m_coverMenu;
    QPushButton *m_password;
    QPushButton *m_access;
    QStackedWidget *m_gate;
    QWidget *m_locked;
    QWidget *m_lockedText;
    QWidget *m_unavailable;
    QWidget *m_content = nullptr;
    QLabel *m_unavailableText;
    QPushButton *m_unavailableRetry = nullptr;
    MindOfflineBanner *m_offline;
    QWidget *m_errorRow;
    QLabel *m_errorText;
    QProgressBar *m_upload;
    QWidget *m_uploadFailures = nullptr;
    QLabel *m_uploadFailuresText = nullptr;
    QSplitter *m_split;
    MindSourcesColumnPane *m_sources;
    MindChatColumnPane *m_chat;
    QWidget *m_studio;
    QScrollArea *m_studioScroll;
    QPointer<MindStudioView> m_studioView;
    QTimer m_studioLater;
    QTimer m_sourcesLater;
    QTimer m_coverPoll;
    ImageChooser m_chooseImage;
    bool m_applyingWidths = false;
    MindNotebookKeychain *m_keychain;
    QPointer<MindNotebookPasswordView> m_passwordView;
    MindScriptsLiteBanner *m_scriptsLite;
    QPointer<QDialog> m_researchSheet;
};

} // namespace murmela
