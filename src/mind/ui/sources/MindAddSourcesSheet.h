#pragma once

#include <functional>

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include "mind/ingest/MindAddSourcesSheetModel.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class DedupOptionsView;
class MindSourceChecklist;
class MindUploadQueueStrip;

// The sheet through which the user brings content into one open notebook: the header, the
// offline, error and busy rows, the upload strip, the discovery field, the selected channel's pane
// (files, websites, folder, paste, research), the channel grid and the integrations group. It
// shows its model; the model outlives it while an upload batch still runs.
class MindAddSourcesSheet final : public QDialog
{
    Q_OBJECT

public:
    using Channel = MindAddSourcesChannel;
    // Asks the user for files and hands the choice (empty when cancelled) to `done`.
    using FileChooser = std::function<void(QWidget *parent, std::function<void(QStringList)> done)>;

    MindAddSourcesSheet(MindAddSourcesSetup setup, MindAddSourcesBindings bindings, QWidget *parent = nullptr);
    ~MindAddSourcesSheet() override;

    // The system's open dialog: several files at once, the accepted types' filters, "All files" chosen.
    static void systemFileChooser(QWidget *parent, std::function<void(QStringList)> done);

    MindAddSourcesSheetModel *model() const { return m_model; }
    // The system's open dialog (several files, the accepted types) unless replaced.
    void setFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }
    // Puts the integrations section into its place in the collapsible group (taken as a child); until
    // then the place is empty.
    void setIntegrationsSection(QWidget *section);
    QWidget *integrationsSection() const { return m_integrationsSection; }
    // Puts the folder picker into the drive channel's place (taken as a child).
    void setDrivePane(QWidget *pane);

    // Opens the file chooser; the choice is staged.
    void openFileChooser();
    // Closes the sheet for good; the presenter's dismissal calls it.
    void finishPresentation();
    // Escape and the close button ask the presenter to dismiss.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildContent();
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildDiscoverField();
    QWidget *buildGrid();
    QWidget *buildIntegrations();
    QWidget *channelTile(Channel channel, const QString &icon, int fallback);
    QWidget *filesPane();
    QWidget *websitesPane();
    QWidget *pastePane();
    QWidget *researchSection();
    void refresh();
    void refreshFiles();
    void refreshWebsites();
    void refreshPaste();
    void refreshResearch();
    void run(QCoro::Task<void> task, const char *what);

    MindAddSourcesSheetModel *m_model;
    FileChooser m_chooseFiles;
    bool m_chooserOpen = false;
    bool m_finished = false;

    QLabel *m_offline = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_busyRow = nullptr;
    QLabel *m_busyText = nullptr;
    MindUploadQueueStrip *m_strip = nullptr;
    QWidget *m_discover = nullptr;
    QLineEdit *m_discoverField = nullptr;
    QPushButton *m_discoverSearch = nullptr;
    // The channels' panes in channel order; only the selected one is shown, so the sheet takes its height.
    QList<QWidget *> m_panes;
    QWidget *m_grid = nullptr;
    QHash<int, QPushButton *> m_tiles;
    QWidget *m_integrations = nullptr;
    QToolButton *m_integrationsToggle = nullptr;
    QWidget *m_integrationsBody = nullptr;
    QVBoxLayout *m_integrationsPlace = nullptr;
    QPointer<QWidget> m_integrationsSection;
    QWidget *m_drivePlace = nullptr;
    QPointer<QWidget> m_drivePane;
    QScrollArea *m_scroll = nullptr;

    // Files.
    QPushButton *m_dropZone = nullptr;
    QWidget *m_staged = nullptr;
    QLabel *m_stagedSummary = nullptr;
    DedupOptionsView *m_dedup = nullptr;
    QWidget *m_stagedList = nullptr;
    QVBoxLayout *m_stagedRows = nullptr;
    QStringList m_shownStaged;
    QSet<QString> m_shownIndexed;
    QPushButton *m_uploadStaged = nullptr;
    // Websites.
    QLineEdit *m_websiteURL = nullptr;
    QPushButton *m_siteAnalyze = nullptr;
    QPushButton *m_websiteAdd = nullptr;
    QWidget *m_sitePages = nullptr;
    QLabel *m_sitePagesCaption = nullptr;
    MindSourceChecklist *m_siteList = nullptr;
    QPushButton *m_siteIngest = nullptr;
    // Paste.
    QPlainTextEdit *m_pasteText = nullptr;
    QPushButton *m_pasteAdd = nullptr;
    // Research.
    QLineEdit *m_researchQuery = nullptr;
    QPushButton *m_researchSearch = nullptr;
    QPushButton *m_hubLink = nullptr;
    QWidget *m_researchHits = nullptr;
    MindSourceChecklist *m_researchList = nullptr;
    QPushButton *m_researchIngest = nullptr;
};

} // namespace murmela
