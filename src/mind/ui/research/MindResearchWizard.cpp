/*
 * Builds the form for planning, checking, searching and ingesting research, and keeps it in step
 * with its model. User input goes to the model, whose longer operations are started through
 * detach() and not waited for. The model's changed() signal leads to refresh(), which copies the
 * whole state back into the widgets and rebuilds the plan, coverage and result rows from scratch.
 * Row widgets are therefore short-lived and hold no state of their own: what must survive a
 * refresh has to be in the model.
 */
#include "mind/ui/research/MindResearchWizard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Returns a container without a parent, which the caller's layout adopts, and hands back its inner
// layout through `rows`. The rebuild methods fill that layout and can hide the heading and rows
// together through the container.
QWidget *section(QVBoxLayout *&rows, int spacing)
{
    auto *widget = new QWidget;
    rows = new QVBoxLayout(widget);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return widget;
}

void clear(QVBoxLayout *rows)
{
    // A row may be the sender of the click that led here: it goes once the event is done.
    while (QLayoutItem *item = rows->takeAt(0)) {
        // takeAt() gives up the layout item but not its widget, so both need their own disposal.
        // Hiding comes first, as the widget lives on until the event loop runs and would otherwise
        // be seen among the new rows. Only widgets are added directly to these layouts, so nested
        // layouts need no handling at this level.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel *caption(const QString &text, const QPalette &palette, bool semibold, bool muted = true)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Each flag adds its own declaration or an empty string. With semibold false and muted true
    // the sheet is "font-size: 11px;" followed by the muted colour; with muted false the label
    // keeps its inherited colour.
    label->setStyleSheet(
        QStringLiteral("font-size: 11px;%1%2")
            .arg(semibold ? QStringLiteral(" font-weight: 600;") : QString(),
                muted ? QStringLiteral(" color: %1;").arg(MindPaneColors::muted(palette).name()) : QString()));
    return label;
}

} // namespace

MindResearchWizard::MindResearchWizard(MindResearchWizardModel::Host host, QWidget *parent)
    : QWidget(parent)
    , m_model(new MindResearchWizardModel(std::move(host), this))
    , m_goal(new QPlainTextEdit)
    , m_plan(new QPushButton(mindText(u"mind.researchWizard.plan")))
    , m_gap(new QPushButton(mindText(u"mind.researchWizard.coverageGap")))
    , m_ingest(new QPushButton(mindText(u"mind.researchWizard.ingest")))
    , m_error(plainLabel())
    , m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("mind-research-wizard-view"));
    setMinimumSize(480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = plainLabel(mindText(u"mind.researchWizard.title"));
    title->setObjectName(QStringLiteral("mind-research-wizard"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    // Without an onClose callback there is neither a cancel button nor an Escape shortcut. Escape
    // clicks the button instead of calling the host itself, so both ways of closing take the same
    // path.
    if (m_model->host().onClose) {
        auto *cancel = new QPushButton(mindText(u"mind.library.cancel"));
        cancel->setObjectName(QStringLiteral("mind-research-wizard-cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { m_model->host().onClose(); });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
        header->addWidget(cancel);
    }
    layout->addLayout(header);

    m_goal->setObjectName(QStringLiteral("mind-research-wizard-goal"));
    m_goal->setPlaceholderText(mindText(u"mind.researchWizard.goalPlaceholder"));
    const int line = m_goal->fontMetrics().lineSpacing();
    // Room for two to four lines of text plus 12 pixels for the frame and margins: with a line
    // spacing of 16 the field is between 44 and 76 pixels high.
    m_goal->setMinimumHeight(line * 2 + 12);
    m_goal->setMaximumHeight(line * 4 + 12);
    connect(m_goal, &QPlainTextEdit::textChanged, this, [this] { m_model->setGoal(m_goal->toPlainText()); });
    layout->addWidget(m_goal);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_plan->setObjectName(QStringLiteral("mind-research-wizard-plan"));
    // The click returns at once. Whatever the plan run changes reaches the widgets through the
    // model's changed() signal, not through a result here.
    connect(m_plan, &QPushButton::clicked, this,
        [this] { detach(m_model->runPlan(), QStringLiteral("Mind research plan")); });
    m_gap->setObjectName(QStringLiteral("mind-research-wizard-gap"));
    connect(m_gap, &QPushButton::clicked, this,
        [this] { detach(m_model->runGap(), QStringLiteral("Mind coverage check")); });
    actions->addWidget(m_plan);
    actions->addWidget(m_gap);
    actions->addStretch(1);
    layout->addLayout(actions);

    // The three sections are created once and keep their places in the layout; a refresh only
    // swaps their rows and shows or hides them.
    m_planSection = section(m_planRows, 12);
    m_planSection->setObjectName(QStringLiteral("mind-research-wizard-steps"));
    layout->addWidget(m_planSection);
    m_gapSection = section(m_gapRows, 4);
    m_gapSection->setObjectName(QStringLiteral("mind-research-wizard-coverage"));
    layout->addWidget(m_gapSection);
    m_resultsSection = section(m_resultRows, 12);
    m_resultsSection->setObjectName(QStringLiteral("mind-research-wizard-results"));
    layout->addWidget(m_resultsSection);
    m_ingest->setObjectName(QStringLiteral("mind-research-wizard-ingest"));
    m_ingest->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                           " padding: 6px 12px; font-weight: 600; }"
                                           " QPushButton:disabled { background: %3; }")
                                .arg(MindPaneColors::cta().name(), MindPaneColors::ctaForeground().name(),
                                    MindPaneColors::cta().darker(150).name()));
    connect(m_ingest, &QPushButton::clicked, this,
        [this] { detach(m_model->runIngest(), QStringLiteral("Mind research ingest")); });
    layout->addWidget(m_ingest, 0, Qt::AlignLeft);
    m_error->setObjectName(QStringLiteral("mind-research-wizard-error"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                               .arg(MindPaneColors::readable(QColor(255, 69, 58), palette()).name()));
    layout->addWidget(m_error);
    m_progress->setObjectName(QStringLiteral("mind-research-wizard-progress"));
    // Equal minimum and maximum turn the bar into a busy indicator, as the model offers only busy
    // or not busy and no fraction done.
    m_progress->setRange(0, 0);
    m_progress->setFixedSize(60, 6);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    layout->addStretch(1);

    connect(m_model, &MindResearchWizardModel::changed, this, &MindResearchWizard::refresh);
    // The first refresh sets visibility and enabled states from the model before the form is
    // shown; without it the empty sections, the error label and the progress bar would all start
    // visible.
    refresh();
}

void MindResearchWizard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, for example after being hidden. The
    // flag lets appear() run for the first one only.
    if (m_appeared)
        return;
    m_appeared = true;
    detach(m_model->appear(), QStringLiteral("Mind research saved plan"));
    refresh();
}

void MindResearchWizard::refresh()
{
    // Writing the text back resets the cursor and the undo history, so it is done only when the
    // model holds a different goal. While the user types, textChanged has already passed the text
    // on and the field is left alone. A goal set by the model is written once, and the textChanged
    // that follows finds both sides equal.
    if (m_goal->toPlainText() != m_model->goal())
        m_goal->setPlainText(m_model->goal());
    m_plan->setEnabled(m_model->canAsk());
    m_gap->setEnabled(m_model->canAsk());
    rebuildPlan();
    rebuildGap();
    rebuildResults();
    // Visibility and enabling answer different questions: the button appears as soon as there are
    // results, and canIngest() decides whether it can be pressed.
    m_ingest->setVisible(!m_model->hits().isEmpty());
    m_ingest->setEnabled(m_model->canIngest());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    m_progress->setVisible(m_model->busy());
}

void MindResearchWizard::rebuildPlan()
{
    clear(m_planRows);
    const auto &plan = m_model->plan();
    // `plan` is optional: without one the section disappears, rather than leaving a heading with
    // no steps. A plan with an empty step list still shows its heading.
    m_planSection->setVisible(plan.has_value());
    if (!plan)
        return;
    // An empty summary is an empty heading; none is the steps' heading.
    m_planRows->addWidget(caption(plan->summary.value_or(mindText(u"mind.researchWizard.steps")), palette(), false));
    // The row's background is the text colour at 6 percent opacity, so it tints a light and a dark
    // window alike. The style sheet below needs the HexArgb form, because the plain colour name
    // drops the alpha and would paint the row solid.
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.06f);
    for (const MindClient::ResearchPlanStep &step : plan->steps) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("mind-research-step"));
        row->setProperty("stepID", step.id);
        // The name selector keeps the background on the row itself; a bare declaration would also
        // apply to the labels and the button inside it.
        row->setStyleSheet(QStringLiteral("#mind-research-step { background: %1; border-radius: 8px; }")
                               .arg(tint.name(QColor::HexArgb)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 6, 6, 6);
        const bool active = m_model->activeStepID() == step.id;
        auto *mark = plainLabel(active ? QStringLiteral("●") : QStringLiteral("○"));
        mark->setObjectName(QStringLiteral("mind-research-step-mark"));
        mark->setProperty("active", active);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *query = plainLabel(step.query);
        query->setTextFormat(Qt::PlainText);
        query->setWordWrap(true);
        texts->addWidget(query);
        // A rationale may be absent or empty; either way no label is added, so the row has no
        // blank line under the query.
        if (step.rationale && !step.rationale->isEmpty())
            texts->addWidget(caption(*step.rationale, palette(), false));
        line->addLayout(texts, 1);
        auto *search = new QPushButton(mindText(u"mind.researchWizard.searchStep"));
        search->setObjectName(QStringLiteral("mind-research-step-search"));
        // The enabled state is fixed when the row is built. It stays right because each refresh
        // builds the rows anew with the current busy().
        search->setEnabled(!m_model->busy());
        // The query and id are captured as copies: the loop variable refers into the model's plan,
        // which may be replaced while the button still exists.
        connect(search, &QPushButton::clicked, this, [this, query = step.query, id = step.id] {
            detach(m_model->runSearch(query, id), QStringLiteral("Mind research search"));
        });
        line->addWidget(search, 0, Qt::AlignTop);
        m_planRows->addWidget(row);
    }
}

void MindResearchWizard::rebuildGap()
{
    clear(m_gapRows);
    const auto &gap = m_model->gap();
    // A finished check that found no gap looks the same as no check at all: the section stays
    // hidden in both cases, even if suggestions came with it.
    const bool shown = gap && gap->detected;
    m_gapSection->setVisible(shown);
    if (!shown)
        return;
    m_gapRows->addWidget(caption(mindText(u"mind.researchWizard.gapFound"), palette(), true, false));
    // Missing suggestions count as an empty list, which leaves only the heading that a gap was
    // found.
    for (const QString &suggestion : gap->suggestions.value_or(QStringList {})) {
        auto *button = new QPushButton(suggestion);
        button->setObjectName(QStringLiteral("mind-research-suggestion"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-size: 11px; }"));
        connect(button, &QPushButton::clicked, this, [this, suggestion] {
            detach(m_model->searchSuggestion(suggestion), QStringLiteral("Mind research suggestion"));
        });
        m_gapRows->addWidget(button, 0, Qt::AlignLeft);
    }
}

void MindResearchWizard::rebuildResults()
{
    clear(m_resultRows);
    const auto &hits = m_model->hits();
    m_resultsSection->setVisible(!hits.isEmpty());
    if (hits.isEmpty())
        return;
    m_resultRows->addWidget(caption(mindText(u"mind.researchWizard.results"), palette(), true, false));
    for (const MindClient::ResearchHit &hit : hits) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *tick = new QCheckBox;
        tick->setObjectName(QStringLiteral("mind-research-hit"));
        tick->setProperty("url", hit.url);
        // Ticks are looked up by address in the model's selection, so they survive the rebuild.
        // Two results with the same address share one selection entry. The state is set before
        // toggled() is connected below; the other way round, restoring a tick would call
        // setSelected() in the middle of the rebuild.
        tick->setChecked(m_model->selected().contains(hit.url));
        tick->setAccessibleName(hit.title);
        connect(tick, &QCheckBox::toggled, this, [this, url = hit.url](bool on) { m_model->setSelected(url, on); });
        line->addWidget(tick, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = plainLabel(hit.title);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        // Caps a long title at two lines: with a line spacing of 16 the label is at most 34 pixels
        // high, and further lines are clipped.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(title);
        QLabel *url = caption(hit.url, palette(), false);
        url->setWordWrap(false);
        // The address is kept to one line by cutting its end at 420 pixels. The checkbox carries
        // the full address in its "url" property, and its handler uses that full form too, never
        // the shortened text.
        url->setText(url->fontMetrics().elidedText(hit.url, Qt::ElideRight, 420));
        texts->addWidget(url);
        line->addLayout(texts, 1);
        m_resultRows->addWidget(row);
    }
}

} // namespace murmela

#include "moc_MindResearchWizard.cpp"
