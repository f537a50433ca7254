#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "mind/ingest/MindVaultWatch.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QLabel;
class QPushButton;

namespace murmela {

// A Markdown vault kept flowing into the notebook: once chosen it is synced every two minutes
// while the pane is on screen, and on demand.
class MindObsidianImportView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval {120'000};

    MindObsidianImportView(
        QString notebookID, QString notebookTitle, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    void setFolderChooser(MindFolderChooser chooser) { m_choose = std::move(chooser); }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::optional<QString> vaultPath() const { return m_vault; }
    MindObsidianVaultWatch &watcher() { return m_watch; }

    void chooseVault();
    // Starts watching `vault`; nothing is sent until the first sync.
    void useVault(const QString &vault);
    QCoro::Task<void> syncVault();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startWatch();
    void update();

    QString m_notebookID;
    QString m_notebookTitle;
    MindIntegrationBindings &m_bindings;
    MindObsidianVaultWatch m_watch;
    std::optional<QString> m_vault;
    std::chrono::milliseconds m_interval = kInterval;
    MindFolderChooser m_choose = &mindChooseFolder;
    QPushButton *m_chooseButton;
    QPushButton *m_sync;
    QLabel *m_path;
    QLabel *m_lastSync;
};

} // namespace murmela
