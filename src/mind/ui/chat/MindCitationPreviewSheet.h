#pragma once

#include <QDialog>

#include "mind/chat/MindChatHighlights.h"

class QLabel;
class QPushButton;

namespace murmela {

// The sheet of one cited chunk: loads it from the service, shows its text with its page, and
// keeps that text as a highlight of the notebook. A failed load leaves the citation's snippet.
class MindCitationPreviewSheet final : public QDialog
{
    Q_OBJECT

public:
    MindCitationPreviewSheet(const QString &notebookID, const MindChatCitation &citation, QWidget *parent = nullptr);

    MindCitationPreviewModel *model() const { return m_model; }
    QLabel *contentLabel() const { return m_content; }
    QLabel *pageLabel() const { return m_page; }
    QPushButton *saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    MindCitationPreviewModel *m_model;
    bool m_loadStarted = false;
    QLabel *m_loading;
    QLabel *m_content;
    QLabel *m_page;
    QPushButton *m_save;
};

} // namespace murmela
