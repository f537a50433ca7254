#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "mind/records/ImportRecords.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace murmela {

// One page of the user's Notion workspace into the notebook: the integration token is typed,
// the pages it reaches are listed, one is picked and imported. The token stays in this pane's
// masked field; it goes only into the two requests' bodies.
class MindNotionImportView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    MindNotionImportView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    QList<MindClient::NotionPage> pages() const { return m_pages; }
    std::optional<QString> selectedPageID() const { return m_selected; }
    void setSelectedPageID(const std::optional<QString> &id);

    QCoro::Task<void> loadPages();
    QCoro::Task<void> importPage(QString pageID);

private:
    void update();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    QList<MindClient::NotionPage> m_pages;
    std::optional<QString> m_selected;
    QLineEdit *m_token;
    QPushButton *m_list;
    QPushButton *m_import;
    QComboBox *m_picker;
};

} // namespace murmela
