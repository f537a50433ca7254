/*
 * Runs a card that previews a video's transcript and adds the video as a source. The two buttons
 * start the coroutines fetchTranscript() and addSource(), which both wait for a session, hold a
 * busy scope, send their request through mindAttempt() and clear the shared error on success. A
 * fetch fills m_segments and showSegments() draws them. update() sets which buttons react, from
 * the shared busy state and the address field, and runs again whenever either reports a change.
 */
#include "mind/ui/sources/MindYouTubeTranscriptView.h"

#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"

namespace murmela {

namespace {

// Spaces and tabs only, as the address field is judged.
bool blankLine(const QString &text)
{
    // An empty text runs no iteration and so counts as blank.
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

// The bindings are kept by reference, so they must outlive the card. The child widgets start
// without a parent and get one when the layouts take them in.
MindYouTubeTranscriptView::MindYouTubeTranscriptView(
    QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent, 6)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_address(new QLineEdit)
    , m_fetch(new QPushButton(integrationText(u"mind.youtube.fetch")))
    , m_transcript(new QPlainTextEdit)
    , m_add(new QPushButton(integrationText(u"mind.youtube.addSource")))
{
    setObjectName(QStringLiteral("mindYouTubeTranscriptView"));
    title()->setText(integrationText(u"mind.youtube.sectionTitle"));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_address->setObjectName(QStringLiteral("mindYouTubeAddress"));
    m_address->setPlaceholderText(integrationText(u"mind.youtube.urlPlaceholder"));
    m_fetch->setObjectName(QStringLiteral("mindYouTubeFetch"));
    row->addWidget(m_address, 1);
    row->addWidget(m_fetch);
    body()->addLayout(row);
    m_transcript->setObjectName(QStringLiteral("mindYouTubeTranscript"));
    m_transcript->setReadOnly(true);
    m_transcript->setMaximumHeight(120);
    QFont caption = m_transcript->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    m_transcript->setFont(caption);
    body()->addWidget(m_transcript);
    m_add->setObjectName(QStringLiteral("mindYouTubeAdd"));
    body()->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_address, &QLineEdit::textChanged, this, &MindYouTubeTranscriptView::update);
    // A slot cannot await, so the task goes to detach() and the click handler returns while the
    // request is still under way.
    connect(m_fetch, &QPushButton::clicked, this,
        [this] { detach(fetchTranscript(), QStringLiteral("Mind YouTube transcript")); });
    connect(m_add, &QPushButton::clicked, this, [this] { detach(addSource(), QStringLiteral("Mind YouTube add")); });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindYouTubeTranscriptView::update);
    // With no segments yet this hides the preview and the add button, and its call to update()
    // sets the first enabled states.
    showSegments();
}

QString MindYouTubeTranscriptView::formatTime(double seconds)
{
    // Outside the range of whole seconds, which the service never sends: a placeholder, not a wrapped number.
    if (!std::isfinite(seconds) || std::abs(seconds) >= double(std::numeric_limits<qint64>::max()))
        return QStringLiteral("-:--");
    // The cast is defined for all that passes the test above: the largest qint64 becomes 2^63 as a
    // double, and >= turns that value away too. 3725.4 becomes 3725, then 62 and 5, shown as
    // "62:05".
    const qint64 whole = qint64(std::trunc(seconds));
    const qint64 rest = whole % 60;
    // The remainder takes the sign of the dividend, so abs() keeps a second minus out: -65.9 gives
    // "-1:05".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(std::abs(rest), 2, 10, QLatin1Char('0'));
}

// Hides QWidget::update(): a plain update() in this class refreshes the buttons and schedules no
// repaint.
void MindYouTubeTranscriptView::update()
{
    const bool busy = m_bindings.busy();
    m_fetch->setEnabled(!busy && !blankLine(m_address->text()));
    m_add->setEnabled(!busy);
}

void MindYouTubeTranscriptView::showSegments()
{
    QStringList lines;
    lines.reserve(m_segments.size());
    for (const MindClient::YouTubeSegment &segment : std::as_const(m_segments))
        lines.append(u'[' + formatTime(segment.start_sec) + QStringLiteral("] ") + segment.text);
    // Set as plain text, so markup in a segment shows literally. A segment "Hello" at 65.9 s
    // becomes "[1:05] Hello".
    m_transcript->setPlainText(lines.join(u'\n'));
    m_transcript->setVisible(!m_segments.isEmpty());
    m_add->setVisible(!m_segments.isEmpty());
    update();
}

QCoro::Task<void> MindYouTubeTranscriptView::fetchTranscript()
{
    // The card can be destroyed while the coroutine is suspended, so the guard is tested after an
    // await before any member is touched.
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    // Read after the session wait, so an edit made during that wait still counts.
    const QString address = m_address->text().trimmed();
    QCoro::Task<MindClient::YouTubeTranscriptResponse> fetching
        = MindClient::fetchYouTubeTranscript(context->baseURL, context->token, address);
    // A failure keeps the earlier preview.
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(fetching));
    const std::optional<MindClient::YouTubeTranscriptResponse> transcript = co_await std::move(pendingMindAttempt);
    if (!transcript || !guard)
        co_return;
    // A successful answer without segments also replaces the old ones, which hides the preview and
    // the add button.
    m_segments = transcript->segments;
    m_bindings.setErrorMessage(std::nullopt);
    showSegments();
}

QCoro::Task<void> MindYouTubeTranscriptView::addSource()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    // What the field holds now, classified as any typed source: a video address goes as "youtube".
    const QString input = m_address->text().trimmed();
    QCoro::Task<MindClient::Source> adding
        = MindClient::addSource(context->baseURL, context->token, m_notebookID, input);
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(adding));
    // The returned source is not used, only whether there is one. On failure the error is not
    // cleared here and complete() is not reached.
    if (!(co_await std::move(pendingMindAttempt)) || !guard)
        co_return;
    m_bindings.setErrorMessage(std::nullopt);
    // Awaited inside the busy scope, which therefore lasts until complete() has finished.
    auto pendingComplete = m_bindings.complete();
    co_await std::move(pendingComplete);
}

} // namespace murmela

#include "moc_MindYouTubeTranscriptView.cpp"
