#pragma once

#include <optional>

#include <QTimer>

#include "mind/ingest/MindFolderSourcePicker.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;

namespace murmela {

class FolderDedupOptionsView;
class FolderImportPreviewView;
class IngestSummaryToast;

// A local or synced folder into the notebook: provider and folder, the preview of its files with
// their marks, the duplicate policy, the upload with its progress and its summary. Scans and
// hashing run off the main thread; what the picker has to say goes to the host's error line.
class MindSourcePickerView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    static constexpr int kPreviewHeight = 220;

    MindSourcePickerView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    MindFolderSourcePicker &picker() { return m_picker; }
    FolderImportPreviewView *preview() const { return m_preview; }
    void setFolderChooser(MindFolderChooser chooser) { m_choose = std::move(chooser); }
    QString uploadButtonTitle() const;
    // The hub's cloud picker of the notebook, when the provider is not the local one.
    std::optional<QUrl> hubLink() const;

    void chooseFolder();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void pushStatus();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    MindFolderSourcePicker m_picker;
    MindFolderChooser m_choose = &mindChooseFolder;
    bool m_shownOnce = false;
    bool m_pushedBusy = false;
    std::optional<QString> m_pushedError;
    std::optional<CloudIngestResult> m_toastOf;
    const FolderImportItem *m_shownRows = nullptr;
    qsizetype m_shownRowCount = 0;
    QTimer m_scanTicker;
    QButtonGroup *m_providers;
    QLabel *m_connectHint;
    QLabel *m_hubLink;
    QPushButton *m_chooseButton;
    QLabel *m_folderPath;
    QWidget *m_scanning;
    QLabel *m_scanText;
    FolderDedupOptionsView *m_dedup;
    FolderImportPreviewView *m_preview;
    QWidget *m_progress;
    QProgressBar *m_progressBar;
    QLabel *m_progressText;
    QWidget *m_toastPlace;
    IngestSummaryToast *m_toast = nullptr;
    QPushButton *m_upload;
};

} // namespace murmela
