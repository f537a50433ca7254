#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/chat/MindChatPieces.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/HighlightRecords.h"

namespace murmela {

// The first `count` characters of `text` as the user sees them (grapheme clusters, not code units).
QString mindFirstGraphemes(const QString &text, int count);

// The highlight that keeps a cited chunk: the loaded preview's source and page (page 1 or more)
// when there is one, else the citation's source; the first 4,096 characters of `excerpt`.
MindClient::HighlightCreateBody mindCitationHighlightBody(const MindChatCitation &citation,
    const std::optional<MindClient::CitationPreview> &preview, const QString &excerpt);
// The highlight that keeps a whole answer as an insight: its trimmed text cut to 4,000
// characters, the first citation's source and the first eight named chunks of its citations.
MindClient::HighlightCreateBody mindInsightHighlightBody(const MindChatMessage &message);
// Stores `message` as an insight of the notebook; false without a request for a blank text or
// without an account, false on any error, true when the service answered with the highlight.
QCoro::Task<bool> mindSaveInsight(QString notebookID, MindChatMessage message);

// The state of one citation's preview: the cited chunk loaded from the service, and its saving
// as a highlight of the notebook.
class MindCitationPreviewModel final : public QObject
{
    Q_OBJECT

public:
    enum class SaveStatus { Idle, Ok, Err };

    MindCitationPreviewModel(QString notebookID, MindChatCitation citation, QObject *parent = nullptr);

    QString notebookID() const { return m_notebookID; }
    MindChatCitation citation() const { return m_citation; }
    bool loading() const { return m_loading; }
    const std::optional<MindClient::CitationPreview> &preview() const { return m_preview; }
    bool saveBusy() const { return m_saveBusy; }
    SaveStatus saveStatus() const { return m_saveStatus; }
    // The loaded excerpt, else the citation's snippet, trimmed.
    QString excerptText() const;
    // The page line's page: the preview's page when it is 1 or more.
    std::optional<qint64> page() const;
    bool canSave() const { return !m_saveBusy && m_saveStatus != SaveStatus::Ok && !excerptText().isEmpty(); }

    // Loads the cited chunk once; any failure leaves the snippet in its place.
    QCoro::Task<void> load();
    QCoro::Task<void> saveAsHighlight();

Q_SIGNALS:
    void changed();

private:
    QString m_notebookID;
    MindChatCitation m_citation;
    bool m_loading = true;
    std::optional<MindClient::CitationPreview> m_preview;
    bool m_saveBusy = false;
    SaveStatus m_saveStatus = SaveStatus::Idle;
};

} // namespace murmela
