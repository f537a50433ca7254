#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "mind/ui/sources/MindIntegrationPieces.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindAppleNotesImportView;
class MindNotebookACLView;
class MindNotionImportView;
class MindObsidianExportView;
class MindObsidianImportView;
class MindPodcastSubscribeView;
class MindRSSSubscribeView;
class MindWatchFolderView;
class MindYouTubeTranscriptView;
class MindSourcePickerView;
class MindWindowModel;

// The add-sources sheet's last block: a group, collapsed at first, of the panes through which
// content comes from other places, and the notebook's access list. It keeps nothing itself: the
// panes share the window's busy flag, report into one error line and, after an import, reload the
// open notebook and the notebook list. While the notebook is shown offline the group stays shut.
class MindIntegrationsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit MindIntegrationsSection(MindWindowModel &model, QWidget *parent = nullptr);
    ~MindIntegrationsSection() override;

    MindIntegrationBindings &bindings() { return m_bindings; }
    bool expanded() const;
    void setExpanded(bool expanded);
    // Inside the add-sources sheet, whose own group and error line stand for the section's header
    // and error line: both are left out and the panes always shown.
    void setEmbedded(bool embedded);
    // Asks for the vault folder of the export; none: the desktop's chooser.
    void setVaultFolderChooser(std::function<std::optional<QString>(QWidget *parent)> chooser);
    // The notebook the panes were made for; none while no notebook is open.
    std::optional<QString> notebookID() const { return m_notebookID; }

    MindSourcePickerView *folderPane() const;
    MindNotionImportView *notionPane() const;
    MindObsidianImportView *vaultPane() const;
    MindObsidianExportView *exportPane() const;
    MindAppleNotesImportView *notesPane() const;
    MindPodcastSubscribeView *podcastPane() const;
    MindNotebookACLView *accessPane() const;
    MindWatchFolderView *watchedFoldersPane() const;
    MindRSSSubscribeView *rssPane() const;
    MindYouTubeTranscriptView *youTubePane() const;

private:
    void rebuild();
    void update();

    MindWindowModel &m_model;
    MindIntegrationBindings m_bindings;
    std::optional<QString> m_notebookID;
    bool m_embedded = false;
    std::function<std::optional<QString>(QWidget *parent)> m_vaultChooser;
    QToolButton *m_header;
    QWidget *m_content;
    QLabel *m_error;
    QVBoxLayout *m_panes;
    QPointer<MindSourcePickerView> m_folder;
    QPointer<MindNotionImportView> m_notion;
    QPointer<MindObsidianImportView> m_vault;
    QPointer<MindObsidianExportView> m_export;
    QPointer<MindAppleNotesImportView> m_notes;
    QPointer<MindPodcastSubscribeView> m_podcasts;
    QPointer<MindNotebookACLView> m_access;
    QPointer<MindWatchFolderView> m_watches;
    QPointer<MindRSSSubscribeView> m_rss;
    QPointer<MindYouTubeTranscriptView> m_youTube;
};

} // namespace murmela
