#pragma once

#include <QCoro/QCoroTask>

#include "mind/records/ImportRecords.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace murmela {

// A YouTube video's timed transcript, previewed as the service extracts it, and the video added to
// the notebook by its address (the transcript shown is never sent).
class MindYouTubeTranscriptView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    MindYouTubeTranscriptView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    QList<MindClient::YouTubeSegment> segments() const { return m_segments; }

    QCoro::Task<void> fetchTranscript();
    QCoro::Task<void> addSource();

    // Minutes without folding into hours, a colon and two-digit seconds: 65.9 gives "1:05".
    static QString formatTime(double seconds);

private:
    void update();
    void showSegments();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    QList<MindClient::YouTubeSegment> m_segments;
    QLineEdit *m_address;
    QPushButton *m_fetch;
    QPlainTextEdit *m_transcript;
    QPushButton *m_add;
};

} // namespace murmela
