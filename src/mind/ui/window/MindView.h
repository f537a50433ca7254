#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "foundation/navigation/StepwiseView.h"
#include "mind/chat/MindChatExport.h"
#include "mind/records/ChatRecords.h"
#include "mind/ui/library/MindMemorySearch.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QDialog;
class QLabel;

namespace murmela {

class CaptureOutboxBanner;

class MindAddSourcesSheet;
class MindSourceDiffView;
class MindChatColumn;
class MindEnvironmentBackdrop;
class MindPersonaStore;
class MindWindowDarkAppearance;
class MindDetailPaneRouter;
class MindEnvironmentPanel;
class MindLibraryHomePane;
class MindNotebookWorkspacePane;
class MindPaneLayoutPreferences;
class MindWindowModel;

// The Mind window's shell: the outbox banner over the pane router. It only shows the model.
class MindView final : public QWidget, public StepwiseView
{
    Q_OBJECT

public:
    // Whole: every pane a start shows is made with the view. InSteps: the library home is a part
    // made later (by its window, on a turn of its own), or as it shows or is asked for.
    enum class Making { Whole, InSteps };

    // Takes `model` as its child; starts it when shown first.
    explicit MindView(MindWindowModel *model, QWidget *parent = nullptr, Making making = Making::Whole);
    ~MindView() override;

    int partsLeft() const override;
    void makeNextPart() override;

    MindWindowModel *model() const { return m_model; }
    // The text of the outbox banner; empty while nothing waits.
    QString outboxBannerText() const;
    // The name of the pane on screen: "library", "locked" or "notebook".
    QString currentPane() const;
    // The message list and composer, in the body of the workspace's chat column.
    // Made, with the notebook's workspace, on first need.
    MindChatColumn *chatColumn() const;
    // The animated backdrop beneath the panes, the window's chat personas and its dark appearance.
    MindEnvironmentBackdrop *backdrop() const { return m_backdrop; }
    MindPersonaStore *personaStore() const { return m_personas; }
    MindWindowDarkAppearance *darkAppearance() const { return m_dark; }

    // Exports the open notebook's chat in `format` and offers it in the save panel; the export's
    // private folder is removed afterwards. Answers the error shown, or nothing when the file was
    // saved or the user cancelled.
    std::optional<QString> exportChat(MindChatExportFormat format);
    // The model's record for the panes, with the export that needs this view's save panel.
    MindDetailPaneCallbacks mindDetailCallbacks();

    // Asks the user for files and hands the choice (empty when cancelled) to `done`; the
    // default is the system's open dialog, several files at once.
    using FileChooser = std::function<void(QWidget *parent, std::function<void(QStringList)> done)>;
    void setFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }
    // Asks for the vault folder of the add-sources sheet's export; none: the desktop's chooser.
    void setVaultFolderChooser(std::function<std::optional<QString>(QWidget *parent)> chooser)
    {
        m_vaultFolderChooser = std::move(chooser);
    }
    // What the library banner's sign-in button does.
    void setSignInHandler(std::function<void()> signIn);
    // Makes the view of the library's memory search; the stand-in, which finds nothing, by default.
    void setMemorySearchFactory(const MindMemorySearchFactory &factory);
    MindDetailPaneRouter *router() const { return m_router; }
    // The add-sources sheet on screen, made by presentAddSources(); null when none is.
    MindAddSourcesSheet *addSourcesSheet() const;
    // The look panel (style pickers, customise and rules), made on first use.
    MindEnvironmentPanel *environmentPanel();
    // Opens the look panel under the toolbar's Look button of the pane on screen.
    void openEnvironmentPanel();
    // The source diff sheet on screen; null when none is.
    MindSourceDiffView *sourceDiffSheet() const;

Q_SIGNALS:
    // The composer's send and voice buttons; the window's operations answer them.
    void sendRequested();
    void voiceToggleRequested();
    void deepSearchRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Puts the look button, the search and the sign-in in the library home just made.
    void fitLibraryHome(MindLibraryHomePane *home);
    // Puts the chat column and the look button in the workspace just made, and wires them.
    void fitWorkspace(MindNotebookWorkspacePane *workspace);
    void holdBackdropWhileScrolling(QWidget *panes);
    // The palette of the style in force and the environment, for the panes to draw from.
    void followLook();
    void adoptLook();
    // The outbox banner takes the window's palette, its texts the window's ink.
    void inkOutboxBanner();
    void presentFileImporter();
    void presentAddSources();
    void presentSourceDiff();
    void refreshChat();
    void openCitation(const MindChatCitation &citation);
    // Focus and presentation mode follow the environment's layout record.
    void followLayoutModes();

    MindWindowModel *m_model;
    bool m_started = false;
    CaptureOutboxBanner *m_outboxBanner;
    MindPaneLayoutPreferences *m_layout;
    MindDetailPaneRouter *m_router;
    QPointer<MindAddSourcesSheet> m_addSources;
    QPointer<MindSourceDiffView> m_diff;
    FileChooser m_chooseFiles;
    std::function<std::optional<QString>(QWidget *parent)> m_vaultFolderChooser;
    bool m_importerOpen = false;
    MindChatColumn *m_chat = nullptr;
    bool m_adoptPending = false;
    bool m_lookAdopted = false; // the panes made so far took the window's palette
    // Handed to the library home, also when it is made later.
    std::optional<MindMemorySearchFactory> m_memorySearchFactory;
    std::function<void()> m_signIn;
    QColor m_lookAccent; // the accent the chat's bubbles were made with
    MindEnvironmentPanel *m_environmentPanel = nullptr;
    QList<QWidget *> m_lookButtons;
    MindEnvironmentBackdrop *m_backdrop;
    MindPersonaStore *m_personas;
    MindWindowDarkAppearance *m_dark;
    // The messages the chat shows now, to draw its bubbles again only when the model's list changed.
    QList<MindClient::ChatMessage> m_shownChat;
};

} // namespace murmela
