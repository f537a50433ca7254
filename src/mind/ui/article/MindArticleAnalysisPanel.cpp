/*
 * Builds a fixed-width panel around one source's analysis and keeps it in step with two requests,
 * one that reads the stored analysis and one that has it made. The constructor creates the
 * widgets, the first show starts the read, and the run button starts the other request. Both are
 * coroutines that wait for the session, then for the answer, store the result in the members and
 * call refreshView(). What is visible is worked out there from m_analysis, m_busy and
 * m_errorMessage, so a change to any of these needs a refresh afterwards. m_runNumber links the
 * two: a read that finds it changed drops its answer.
 */
#include "mind/ui/article/MindArticleAnalysisPanel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/window/MindCallOutcome.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Plain text keeps markup in a title or summary from being interpreted: "<b>" shows as typed. The
// colour is written with its alpha (#AARRGGBB), so a translucent secondary colour stays
// translucent in the style sheet.
QLabel *articleText(const QString &text, const QFont &font, const QColor &colour)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    return label;
}

} // namespace

MindArticleAnalysisPanel::MindArticleAnalysisPanel(
    MindClient::Source source, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("mind-article-analysis-panel"));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    const MindChatColors colors = MindChatColors::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    layout->addWidget(
        articleText(mindText(u"mind.articleAnalysis.title"), MindChatStyle::font(13, QFont::Bold), colors.text));
    QLabel *title = articleText(m_source.title, MindChatStyle::font(13), colors.secondary);
    title->setObjectName(QStringLiteral("mind-article-analysis-source"));
    // Room for two lines; a longer title is cut off there instead of pushing the analysis down.
    title->setMaximumHeight(2 * QFontMetrics(title->font()).lineSpacing());
    layout->addWidget(title);
    m_error = articleText(
        QString(), MindChatStyle::font(10), MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)));
    m_error->setObjectName(QStringLiteral("mind-article-analysis-error"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_error);

    // A long summary scrolls inside the panel instead of growing it past the screen.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("mind-article-analysis-content"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    m_engine = articleText(QString(), MindChatStyle::font(10), colors.secondary);
    m_engine->setObjectName(QStringLiteral("mind-article-analysis-engine"));
    content->addWidget(m_engine);
    content->addWidget(
        articleText(mindText(u"mind.articleAnalysis.summary"), MindChatStyle::font(11, QFont::DemiBold), colors.text));
    m_summary = articleText(QString(), MindChatStyle::font(13), colors.text);
    m_summary->setObjectName(QStringLiteral("mind-article-analysis-summary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    content->addWidget(m_summary);
    m_outlineHeading
        = articleText(mindText(u"mind.articleAnalysis.outline"), MindChatStyle::font(11, QFont::DemiBold), colors.text);
    m_outlineHeading->setObjectName(QStringLiteral("mind-article-analysis-outline-heading"));
    content->addWidget(m_outlineHeading);
    m_outline = articleText(QString(), MindChatStyle::font(10), colors.text);
    m_outline->setObjectName(QStringLiteral("mind-article-analysis-outline"));
    content->addWidget(m_outline);
    content->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("mind-article-analysis-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the labels wrap. With the horizontal bar off,
    // text that did not wrap could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns background filling on for the widget it takes.
    // Turned off here and on the viewport, it lets the panel's own background show through.
    m_content->setAutoFillBackground(false);
    m_analysisArea = scroll;
    layout->addWidget(scroll, 1);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("mind-article-analysis-progress"));
    // An empty range makes the bar a busy indicator, since the request reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    layout->addWidget(m_progress);
    m_empty = articleText(mindText(u"mind.articleAnalysis.empty"), MindChatStyle::font(10), colors.secondary);
    m_empty->setObjectName(QStringLiteral("mind-article-analysis-empty"));
    layout->addWidget(m_empty);
    // Takes up the spare height while the analysis area is hidden, so that the buttons stay at the
    // bottom.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(mindText(u"mind.articleAnalysis.run"));
    m_run->setObjectName(QStringLiteral("mind-article-analysis-run"));
    connect(
        m_run, &QPushButton::clicked, this, [this] { detach(runAnalysis(), QStringLiteral("Mind article analysis")); });
    buttons->addWidget(m_run);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(mindText(u"mind.library.cancel"));
    cancel->setObjectName(QStringLiteral("mind-article-analysis-cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The callback may be empty; the button then does nothing. The panel does not hide or
        // delete itself.
        if (m_onClose)
            m_onClose();
    });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    // Escape counts only while the focus is in the panel or one of its children, and it goes
    // through the cancel button, so both ways of closing run the same code.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);

    // Comes last because refreshView() uses nearly all the widget pointers, which have no value
    // until the lines above set them.
    refreshView();
}

void MindArticleAnalysisPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange() sets the flag and returns its old value, so only the first show reads. Hiding the
    // panel and showing it again keeps what it has.
    if (!std::exchange(m_shownOnce, true))
        detach(loadExisting(), QStringLiteral("Mind article analysis load"));
}

QCoro::Task<void> MindArticleAnalysisPanel::loadExisting()
{
    // The panel can be destroyed during either wait. The guard is therefore checked after each
    // one, before a member is touched.
    QPointer guard(this);
    // Taken before the first wait, to be compared after the last. If the read starts at 0 and a
    // run raises the number to 1 meanwhile, 0 != 1 and the read's answer is dropped.
    const int runs = m_runNumber;
    auto pendingMindHostSession = mindHostSession();
    const auto session = co_await std::move(pendingMindHostSession);
    if (!guard || !session)
        co_return;
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::fetchArticleAnalysis(session->baseURL, session->token, m_source.id); });
    auto loaded = co_await std::move(pendingOutcomeOf);
    // A run started meanwhile has the newer word, whatever this read gave.
    if (!guard || runs != m_runNumber)
        co_return;
    // The failure is not looked at: without a value the panel falls back to its empty state, and
    // m_errorMessage stays as it was.
    m_analysis = std::move(loaded.value);
    refreshView();
}

QCoro::Task<void> MindArticleAnalysisPanel::runAnalysis()
{
    // The run button is disabled under the same conditions, but this method is public and can be
    // called without it.
    if (m_busy || m_source.status != u"ready")
        co_return;
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto session = co_await std::move(pendingMindHostSession);
    // m_busy is checked again because two calls can both pass the first check while they wait for
    // the session. The first to resume sets it below, with no wait in between, and the second ends
    // here.
    if (!guard || !session || m_busy)
        co_return;
    ++m_runNumber;
    m_busy = true;
    // Only the old message goes. An earlier analysis stays on screen during the new run, and the
    // progress bar shows only when there is none.
    m_errorMessage.reset();
    refreshView();
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::postArticleAnalysis(session->baseURL, session->token, m_source.id); });
    auto ran = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    // A failed run leaves m_analysis alone, so the message appears above the earlier result.
    if (ran)
        m_analysis = std::move(ran.value);
    else
        m_errorMessage = ran.failure;
    // Reset after success and failure alike, and before the refresh, which would otherwise leave
    // the run button disabled.
    m_busy = false;
    refreshView();
}

QString MindArticleAnalysisPanel::engineLine(const MindClient::ArticleAnalysis &analysis)
{
    // A missing engine and one made only of spaces both become a dash, as in "Engine: — · 87%".
    // Any other name is shown untrimmed.
    const QString engine
        = analysis.engine && !analysis.engine->trimmed().isEmpty() ? *analysis.engine : QStringLiteral("\u2014");
    return mindText(u"mind.articleAnalysis.engine") + QStringLiteral(": ") + engine + QStringLiteral(" \u00B7 ")
        + QString::number(analysis.confidencePercent()) + QStringLiteral("%");
}

MindArticleAnalysisPanel::Content MindArticleAnalysisPanel::content() const
{
    // An analysis takes precedence over a running request, so a repeated run does not replace the
    // text with the progress bar.
    if (m_analysis)
        return Content::Analysis;
    return m_busy ? Content::Progress : Content::Empty;
}

void MindArticleAnalysisPanel::refreshView()
{
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    const Content shown = content();
    m_analysisArea->setVisible(shown == Content::Analysis);
    m_progress->setVisible(shown == Content::Progress);
    m_empty->setVisible(shown == Content::Empty);
    // Without an analysis the labels keep their old texts, which is harmless because the area
    // around them is hidden.
    if (m_analysis) {
        m_engine->setText(engineLine(*m_analysis));
        m_summary->setText(m_analysis->summary);
        // A missing outline and an empty one are treated alike: heading and list both disappear.
        const bool outline = m_analysis->outline && !m_analysis->outline->isEmpty();
        m_outlineHeading->setVisible(outline);
        m_outline->setVisible(outline);
        QStringList lines;
        if (outline) {
            for (const MindClient::ArticleOutlineSection &section : *m_analysis->outline)
                lines.append(QStringLiteral("\u2022 ") + section.heading);
        }
        m_outline->setText(lines.join(QLatin1Char('\n')));
        // As tall as the analysis, up to a limit past which it scrolls.
        const int width = kWidth - 40 - m_analysisArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The width is the panel's 420 less its two side margins of 20 and a scroll bar: with a 14
        // pixel bar, 366. Measured only after the texts and the outline's visibility are set,
        // since both change the height. A content height of 300 gives an area of 300; one of 900
        // gives 420 and scrolls.
        m_analysisArea->setFixedHeight(std::min(m_content->heightForWidth(width), kMaximumAnalysisHeight));
    }
    m_run->setEnabled(!m_busy && m_source.status == u"ready");
}

} // namespace murmela

#include "moc_MindArticleAnalysisPanel.cpp"
