#include "meetings/window/MeetingDetailModel.h"

#include <QPointer>

#include "account/UrlError.h"
#include "meetings/client/MeetingsClient.h"
#include "meetings/window/MeetingsNavigation.h"
#include "mind/MindHost.h"

namespace murmela {

MeetingDetailModel::MeetingDetailModel(QString meetingID, QString baseURL, QObject *parent)
    : QObject(parent)
    , m_meetingID(std::move(meetingID))
    , m_baseURL(std::move(baseURL))
{
}

void MeetingDetailModel::setQuestion(const QString &question)
{
    m_question = question;
    Q_EMIT changed();
}

QString MeetingDetailModel::titleText() const
{
    return m_meeting && m_meeting->title ? *m_meeting->title : QStringLiteral("Meeting");
}

QString MeetingDetailModel::summaryText() const
{
    return m_meeting && m_meeting->summary_md ? *m_meeting->summary_md : QStringLiteral("Summary is still processing.");
}

QString MeetingDetailModel::selectedTemplateID() const
{
    return m_meeting && m_meeting->template_id ? *m_meeting->template_id : QStringLiteral("meeting_default");
}

QString MeetingDetailModel::speakerName(const std::optional<QString> &speakerID) const
{
    if (!speakerID || !m_transcript)
        return QStringLiteral("Speaker");
    for (const MeetingsClient::TranscriptSpeaker &speaker : m_transcript->speakers) {
        if (speaker.id == *speakerID)
            return speaker.display_name.isEmpty() ? speaker.label : speaker.display_name;
    }
    return QStringLiteral("Speaker");
}

QString MeetingDetailModel::citationLine(const MeetingsClient::AskCitation &citation)
{
    return citation.speaker.value_or(QStringLiteral("Speaker")) + QStringLiteral(" \u00b7 ")
        + QString::number(citation.start_ms / 1000) + QStringLiteral("s \u2014 ") + citation.excerpt;
}

std::optional<QUrl> MeetingDetailModel::hubURL() const
{
    return MeetingsHubLinks::detailURL(m_baseURL, m_meetingID);
}

void MeetingDetailModel::fail(const std::exception &error)
{
    // The service's own "error" text is no sentence for the user: the kind of failure is.
    m_error = requestFailureText(error);
    Q_EMIT changed();
}

QCoro::Task<void> MeetingDetailModel::load()
{
    QPointer<MeetingDetailModel> self(this);
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!self)
        co_return;
    if (!session) {
        m_error = QStringLiteral("Sign in to view this meeting.");
        Q_EMIT changed();
        co_return;
    }
    const QString base = m_baseURL.isEmpty() ? session->baseURL : m_baseURL;
    // All three go out at once; their answers are taken in this order.
    auto meeting = MeetingsClient::meeting(base, session->token, m_meetingID);
    auto transcript = MeetingsClient::transcript(base, session->token, m_meetingID);
    auto templates = MeetingsClient::templates(base, session->token);
    bool failed = false;
    try {
        MeetingsClient::Meeting got = co_await meeting;
        if (self) {
            m_meeting = std::move(got);
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        failed = true;
        if (self)
            fail(error);
    }
    // After a failure the later answers are still awaited, so no request outlives its frame,
    // and dropped.
    try {
        MeetingsClient::TranscriptBody got = co_await transcript;
        if (self && !failed) {
            m_transcript = std::move(got);
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        if (self && !failed)
            fail(error);
        failed = true;
    }
    try {
        MeetingsClient::TemplatesResponse got = co_await templates;
        if (self && !failed) {
            m_templates = std::move(got.items);
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        if (self && !failed)
            fail(error);
    }
}

QCoro::Task<void> MeetingDetailModel::ask()
{
    QPointer<MeetingDetailModel> self(this);
    if (m_busy)
        co_return;
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!self || !session)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    try {
        auto sending = MeetingsClient::ask(
            m_baseURL.isEmpty() ? session->baseURL : m_baseURL, session->token, m_meetingID, {m_question});
        MeetingsClient::AskResponse answer = co_await sending;
        if (!self)
            co_return;
        m_answer = std::move(answer);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        fail(error);
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> MeetingDetailModel::selectTemplate(QString templateID)
{
    // One choice, one request: the picker may report a choice twice (Return in its list), and the
    // template the meeting has or the one on its way is not sent again.
    if (templateID == m_templateSending.value_or(selectedTemplateID()))
        co_return;
    QPointer<MeetingDetailModel> self(this);
    m_templateSending = templateID;
    auto asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await asking;
    if (!self)
        co_return;
    if (!session) {
        m_templateSending.reset();
        co_return;
    }
    try {
        auto sending = MeetingsClient::setSummaryTemplate(
            m_baseURL.isEmpty() ? session->baseURL : m_baseURL, session->token, m_meetingID, {templateID});
        MeetingsClient::SetTemplateResponse changedMeeting = co_await sending;
        if (!self)
            co_return;
        m_templateSending.reset();
        m_meeting = std::move(changedMeeting.meeting);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_templateSending.reset();
        fail(error);
        co_return;
    }
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MeetingDetailModel.cpp"
