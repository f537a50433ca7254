#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "mind/chat/MindChatExport.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/NotebookRecords.h"
#include "mind/records/SourceRecords.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QLabel;
class QListWidget;
class QStackedWidget;

namespace murmela {

class MindChatColumn;
class MindWindowModel;

// The Mind window's shell: the outbox and offline banners, the library and the open notebook's
// panes. It only shows the model; a pane not built yet shows its name in its place.
class MindView final : public QWidget
{
    Q_OBJECT

public:
    // Takes `model` as its child; starts it when shown first.
    explicit MindView(MindWindowModel *model, QWidget *parent = nullptr);

    MindWindowModel *model() const { return m_model; }
    // The text of the outbox banner; empty while nothing waits.
    QString outboxBannerText() const;
    // The name of the pane on screen: "library", "locked" or "notebook".
    QString currentPane() const;
    MindChatColumn *chatColumn() const { return m_chat; }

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

Q_SIGNALS:
    // The composer's send and voice buttons; the window's operations answer them.
    void sendRequested();
    void voiceToggleRequested();
    void deepSearchRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void presentFileImporter();
    void refreshChat();
    void openCitation(const MindChatCitation &citation);

    MindWindowModel *m_model;
    bool m_started = false;
    QLabel *m_outboxBanner;
    QLabel *m_offlineBanner;
    QLabel *m_errorBanner;
    QStackedWidget *m_panes;
    QListWidget *m_library;
    QWidget *m_lockedPane;
    QWidget *m_workspace;
    QLabel *m_notebookTitle;
    QListWidget *m_sourceList;
    QLabel *m_uploadProgress;
    FileChooser m_chooseFiles;
    bool m_importerOpen = false;
    MindChatColumn *m_chat;
    // What the lists show now, to draw them again only when the model's lists changed.
    QList<MindClient::Notebook> m_shownNotebooks;
    QList<MindClient::Source> m_shownSources;
    QList<MindClient::ChatMessage> m_shownChat;
    bool m_listsShown = false;
};

} // namespace murmela
