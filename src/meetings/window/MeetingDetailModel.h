#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "meetings/client/MeetingsRecords.h"

namespace murmela {

// One meeting the service holds, as its detail sheet shows it: the meeting with its summary,
// the transcript, the summary templates and the last answer to a question. Errors stay shown
// while the sheet is open. Main thread.
class MeetingDetailModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingDetailModel)

public:
    MeetingDetailModel(QString meetingID, QString baseURL, QObject *parent = nullptr);

    QString meetingID() const { return m_meetingID; }
    QString baseURL() const { return m_baseURL; }
    std::optional<MeetingsClient::Meeting> meeting() const { return m_meeting; }
    std::optional<MeetingsClient::TranscriptBody> transcript() const { return m_transcript; }
    QList<MeetingsClient::Template> templates() const { return m_templates; }
    QString question() const { return m_question; }
    void setQuestion(const QString &question);
    std::optional<MeetingsClient::AskResponse> answer() const { return m_answer; }
    std::optional<QString> error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    bool canAsk() const { return !m_busy && !m_question.trimmed().isEmpty(); }

    // The meeting's title, or "Meeting".
    QString titleText() const;
    // The summary, or "Summary is still processing.".
    QString summaryText() const;
    // The template the picker shows: the meeting's, or "meeting_default".
    QString selectedTemplateID() const;
    QString speakerName(const std::optional<QString> &speakerID) const;
    // "S2 · 83s — excerpt"
    static QString citationLine(const MeetingsClient::AskCitation &citation);
    std::optional<QUrl> hubURL() const;

    // Meeting, transcript and templates, asked for together and stored in that order; the first
    // failure is shown and what came before it stays.
    QCoro::Task<void> load();
    QCoro::Task<void> ask();
    QCoro::Task<void> selectTemplate(QString templateID);

Q_SIGNALS:
    void changed();

private:
    void fail(const std::exception &error);

    QString m_meetingID;
    QString m_baseURL;
    std::optional<MeetingsClient::Meeting> m_meeting;
    std::optional<MeetingsClient::TranscriptBody> m_transcript;
    QList<MeetingsClient::Template> m_templates;
    QString m_question;
    std::optional<MeetingsClient::AskResponse> m_answer;
    std::optional<QString> m_error;
    // The template whose choice is on its way to the service.
    std::optional<QString> m_templateSending;
    bool m_busy = false;
};

} // namespace murmela
