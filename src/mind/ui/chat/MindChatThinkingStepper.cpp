/*
 * Shows the progress of an answer as rows of chips that are thrown away and rebuilt after each
 * change. The setters store a pipeline, a list of steps or the active or expanded flag, then call
 * rebuild, which derives colours, texts, chips and visibility from those fields alone. The header
 * button goes the same way through setExpanded. Stage chips, reasoning chips and the collapsed
 * line share stepLabel for their wording, and rebuild records the chip texts in two lists that the
 * accessors return.
 */
#include "mind/ui/chat/MindChatThinkingStepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Maps a step id to its translation key through a table built once, on the first call. An id
// outside the table gives nullopt, which sends stepLabel on to the step's own label or the bare
// id.
std::optional<QString> knownKey(const QString &id)
{
    static const QHash<QString, QString> keys {
        {QStringLiteral("retrieving"), QStringLiteral("mind.chat.stepRetrieving")},
        {QStringLiteral("grounding"), QStringLiteral("mind.chat.stepGrounding")},
        {QStringLiteral("drafting"), QStringLiteral("mind.chat.stepDrafting")},
        {QStringLiteral("done"), QStringLiteral("mind.chat.stepDone")},
        {QStringLiteral("thinking_step"), QStringLiteral("mind.chat.stepThinking")},
        {QStringLiteral("hint"), QStringLiteral("mind.chat.stepHint")}};
    const auto found = keys.constFind(id);
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

void clear(QHBoxLayout *row)
{
    // takeAt hands over ownership of the item but not of its widget, so both are deleted here. A
    // stretch has no widget, and deleting the null pointer does nothing. The loop ends when takeAt
    // returns null on the empty row.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QLabel *chip(const QString &label, const QColor &fill, const QColor &ink)
{
    auto *chip = plainLabel(label);
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(MindChatStyle::font(10, QFont::DemiBold));
    chip->setContentsMargins(8, 3, 8, 3);
    // HexArgb writes the alpha into the style sheet, so the translucent fills of reached and
    // pending chips survive; a plain colour name would drop it.
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; }")
                            .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    return chip;
}

} // namespace

// The widgets are made without a parent and get one when a layout takes them in. Each row layout
// is built on its container, so m_stages and m_reasoning must stay declared before m_stagesRow and
// m_reasoningRow in the class.
MindChatThinkingStepper::MindChatThinkingStepper(QWidget *parent)
    : MindChatCard(parent)
    , m_pipeline(defaultPipeline())
    , m_header(new QToolButton)
    , m_title(plainLabel())
    , m_toggle(plainLabel())
    , m_stages(new QWidget)
    , m_stagesRow(new QHBoxLayout(m_stages))
    , m_reasoning(new QWidget)
    , m_reasoningRow(new QHBoxLayout(m_reasoning))
    , m_collapsed(plainLabel())
{
    setObjectName(QStringLiteral("mind-chat-thinking-panel"));
    m_header->setObjectName(QStringLiteral("mind-chat-thinking-toggle"));
    m_reasoning->setObjectName(QStringLiteral("mind-chat-learning-steps"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // The whole header row is the button: the title on the left, show or hide on the right.
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(2, 2, 2, 2);
    // The labels lie on top of the button, so they let the mouse through; otherwise a click on the
    // text would not reach the button.
    for (QLabel *label : {m_title, m_toggle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_toggle);
    layout->addWidget(m_header);
    for (QHBoxLayout *row : {m_stagesRow, m_reasoningRow}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
    }
    layout->addWidget(m_stages);
    layout->addWidget(m_reasoning);
    m_collapsed->setTextFormat(Qt::PlainText);
    m_collapsed->setFont(MindChatStyle::font(10));
    layout->addWidget(m_collapsed);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    rebuild();
}

QStringList MindChatThinkingStepper::defaultPipeline()
{
    return {
        QStringLiteral("retrieving"), QStringLiteral("grounding"), QStringLiteral("drafting"), QStringLiteral("done")};
}

QString MindChatThinkingStepper::stepLabel(
    const QString &id, const std::optional<MindClient::ChatStep> &known, const QList<MindClient::ChatStep> &steps)
{
    QString base;
    // The translation of a known id wins over a label that came with the step.
    if (const auto key = knownKey(id))
        base = MindChatStyle::t(*key);
    else if (known && known->label)
        base = *known->label;
    else
        base = id;
    // The detail belongs to work in progress, so it is added only while the last step has the same
    // id. A retrieving step with a detail loses it from its chip once a grounding step follows.
    if (known && known->detail && !known->detail->isEmpty() && !steps.isEmpty() && steps.last().id == known->id)
        return base + QStringLiteral(" · ") + *known->detail;
    return base;
}

void MindChatThinkingStepper::setPipeline(const QStringList &pipeline)
{
    m_pipeline = pipeline;
    rebuild();
}

void MindChatThinkingStepper::setSteps(const QList<MindClient::ChatStep> &steps)
{
    // Equal lists stop here, so a repeated update does not delete and recreate the chips.
    if (steps == m_steps)
        return;
    m_steps = steps;
    rebuild();
}

void MindChatThinkingStepper::setActive(bool active)
{
    // Only a real change moves the fold, so a panel the user has closed stays closed while further
    // calls repeat the same state. An answer that ends without steps leaves the panel as it was,
    // since the collapsed line would have nothing to show.
    if (active == m_active)
        return;
    m_active = active;
    // The end of an answer folds the panel to its latest step; the next one opens it again.
    if (active)
        m_expanded = true;
    else if (!m_steps.isEmpty())
        m_expanded = false;
    rebuild();
}

void MindChatThinkingStepper::setExpanded(bool expanded)
{
    m_expanded = expanded;
    rebuild();
}

QStringList MindChatThinkingStepper::stageChips() const
{
    return m_stageTexts;
}

QStringList MindChatThinkingStepper::reasoningChips() const
{
    return m_reasoningTexts;
}

QString MindChatThinkingStepper::collapsedLine() const
{
    // isHidden tells whether the label itself was hidden, so the answer also holds before the
    // panel is on screen, when isVisible would be false.
    return m_collapsed->isHidden() ? QString() : m_collapsed->text();
}

void MindChatThinkingStepper::rebuild()
{
    const MindChatColors colors = MindChatColors::current();
    setColors(colors.panel, [&] {
        QColor border = colors.accent;
        border.setAlphaF(0.25f);
        return border;
    }());
    QFont title = MindChatStyle::font(11, QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_title->setFont(title);
    m_title->setText(MindChatStyle::t(u"mind.chat.thinking").toUpper());
    MindChatStyle::tint(m_title, colors.secondary);
    m_toggle->setFont(MindChatStyle::font(10));
    m_toggle->setText(MindChatStyle::t(m_expanded ? u"mind.chat.thinkingHide" : u"mind.chat.thinkingShow"));
    MindChatStyle::tint(m_toggle, colors.secondary);

    const std::optional<MindClient::ChatStep> latest
        = m_steps.isEmpty() ? std::nullopt : std::optional<MindClient::ChatStep>(m_steps.last());
    // The place of the latest step in the pipeline. With the default pipeline and a latest step of
    // drafting it is 2. With no steps, or with a latest step such as hint that is no stage,
    // indexOf gives -1 and the first stage is taken instead.
    qsizetype activePosition = latest ? m_pipeline.indexOf(latest->id) : -1;
    if (activePosition < 0)
        activePosition = 0;
    auto firstStep = [this](const QString &id) -> std::optional<MindClient::ChatStep> {
        for (const MindClient::ChatStep &step : m_steps) {
            if (step.id == id)
                return step;
        }
        return std::nullopt;
    };
    QColor soft = colors.accentSoft;
    soft.setAlphaF(0.72f);
    QColor pendingFill = colors.secondary;
    pendingFill.setAlphaF(0.10f);
    const QColor onAccent = MindColorContrast::readable({colors.accent}, Qt::white, 4.5);

    clear(m_stagesRow);
    m_stageTexts.clear();
    QStringList shown;
    // The done stage stays out of the row until it is the latest step. Positions in shown are
    // compared with activePosition, which counts in m_pipeline; the two agree when done comes
    // last, as in the default pipeline.
    for (const QString &stage : m_pipeline) {
        if (stage != u"done" || (latest && latest->id == u"done"))
            shown.append(stage);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            auto *arrow = plainLabel(QStringLiteral("→"));
            arrow->setFont(MindChatStyle::font(10));
            MindChatStyle::tint(arrow, colors.secondary);
            m_stagesRow->addWidget(arrow);
        }
        const std::optional<MindClient::ChatStep> known = firstStep(shown.at(i));
        const bool current = latest && latest->id == shown.at(i);
        // A stage counts as reached when it lies at or before the active one, even if no step
        // reported it, or when it has a step of its own. With drafting latest, grounding is
        // reached although it may have been skipped; with hint latest, a stage that reported
        // earlier stays reached.
        const bool reached = i <= activePosition || known.has_value();
        const QString label = stepLabel(shown.at(i), known, m_steps);
        if (current)
            m_stagesRow->addWidget(chip(label, colors.accent, onAccent));
        else if (reached)
            m_stagesRow->addWidget(chip(label, soft, colors.accentInk));
        else
            m_stagesRow->addWidget(chip(label, pendingFill, colors.secondary));
        m_stageTexts.append(label
            + (current        ? QStringLiteral(":current")
                    : reached ? QStringLiteral(":reached")
                              : QStringLiteral(":pending")));
    }
    m_stagesRow->addStretch(1);

    clear(m_reasoningRow);
    m_reasoningTexts.clear();
    // Each reasoning step gets its own chip, repeated ids included. Two thinking_step entries both
    // show their details while the last step is a thinking_step, and both lose them when drafting
    // arrives.
    for (const MindClient::ChatStep &step : m_steps) {
        if (step.id != u"thinking_step" && step.id != u"hint")
            continue;
        const QString label = stepLabel(step.id, step, m_steps);
        m_reasoningRow->addWidget(chip(label, soft, colors.accentInk));
        m_reasoningTexts.append(label);
    }
    m_reasoningRow->addStretch(1);

    m_stages->setVisible(m_expanded);
    m_reasoning->setVisible(m_expanded && !m_reasoningTexts.isEmpty());
    // Without steps the collapsed panel is the header alone.
    m_collapsed->setVisible(!m_expanded && latest.has_value());
    if (latest)
        m_collapsed->setText(stepLabel(latest->id, latest, m_steps));
    MindChatStyle::tint(m_collapsed, colors.secondary);
}

} // namespace murmela

#include "moc_MindChatThinkingStepper.cpp"
