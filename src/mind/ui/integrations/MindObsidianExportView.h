#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "mind/ui/integrations/MindIntegrationPieces.h"

class QLabel;
class QPushButton;

namespace murmela {

// Exports the notebook into a folder of the user's Markdown vault, below "Murmela Mind", with its
// attachments; a success says how many notes and links were written and where.
class MindObsidianExportView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *kSubfolder = "Murmela Mind";

    MindObsidianExportView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    void setFolderChooser(MindFolderChooser chooser) { m_choose = std::move(chooser); }
    std::optional<QString> exportSummary() const { return m_summary; }

    void chooseAndExport();
    QCoro::Task<void> exportToVault(QString vaultFolder);

private:
    void update();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    MindFolderChooser m_choose = &mindChooseFolder;
    std::optional<QString> m_summary;
    QPushButton *m_export;
    QLabel *m_summaryLabel;
};

} // namespace murmela
