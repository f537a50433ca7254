#include "mind/ui/sources/MindFolderIngestPieces.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/PickedButton.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindIntegrationPieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

struct PolicyTexts
{
    MindDedupPolicy policy;
    const char16_t *label;
    const char16_t *hint;
};

constexpr PolicyTexts kPolicies[] = {
    {MindDedupPolicy::skip, u"mind.dedup.skip", u"mind.dedup.skipHint"},
    {MindDedupPolicy::replace, u"mind.dedup.replace", u"mind.dedup.replaceHint"},
    {MindDedupPolicy::allow, u"mind.dedup.allow", u"mind.dedup.allowHint"},
};

QColor accentOf(const QPalette &palette)
{
    return MindPaneColors::readable(palette.color(QPalette::Highlight), palette);
}

} // namespace

FolderDedupOptionsView::FolderDedupOptionsView(MindDedupPolicy policy, QWidget *parent)
    : QWidget(parent)
    , m_policy(policy)
    , m_choice(new QButtonGroup(this))
    , m_hint(integrationCaption({}, true))
    , m_indexedHint(integrationCaption({}, true))
{
    setObjectName(QStringLiteral("mind-dedup-options-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *title = integrationCaption(integrationText(u"mind.dedup.sectionTitle"));
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    layout->addWidget(title);
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("mind-dedup-policy-picker"));
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const PolicyTexts &entry : kPolicies) {
        auto *button = new QPushButton(integrationText(entry.label));
        button->setObjectName(QStringLiteral("mindDedup_") + toRaw(entry.policy));
        button->setCheckable(true);
        m_choice->addButton(button, int(entry.policy));
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addWidget(segments);
    layout->addWidget(m_hint);
    m_indexedHint->setObjectName(QStringLiteral("mind-dedup-preflight-hint"));
    QPalette marked = m_indexedHint->palette();
    marked.setColor(QPalette::WindowText, accentOf(marked));
    m_indexedHint->setPalette(marked);
    layout->addWidget(m_indexedHint);
    onPicked(m_choice, this, [this](int id) {
        const auto picked = MindDedupPolicy(id);
        if (picked == m_policy)
            return;
        m_policy = picked;
        update();
        Q_EMIT policyChanged(picked);
    });
    update();
}

void FolderDedupOptionsView::setPolicy(MindDedupPolicy policy)
{
    m_policy = policy;
    update();
}

void FolderDedupOptionsView::setIndexedCount(int count)
{
    m_indexed = count;
    update();
}

void FolderDedupOptionsView::update()
{
    m_choice->button(int(m_policy))->setChecked(true);
    markCheckedSegment(m_choice->buttons());
    for (const PolicyTexts &entry : kPolicies) {
        if (entry.policy == m_policy)
            m_hint->setText(integrationText(entry.hint));
    }
    m_indexedHint->setVisible(m_indexed >= 1);
    m_indexedHint->setText(uiCountText(u"mind.dedup.preflightIndexed", m_indexed));
}

IngestSummaryToast::IngestSummaryToast(IngestBatchSummary summary, QWidget *parent)
    : QFrame(parent)
    , m_summary(std::move(summary))
{
    setObjectName(QStringLiteral("mindIngestSummaryToast"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *mark = plainLabel(QStringLiteral("\u2714"));
    QPalette green = mark->palette();
    green.setColor(QPalette::WindowText, MindPaneColors::readable(QColor(0x27, 0xAE, 0x60), green));
    mark->setPalette(green);
    row->addWidget(mark);
    QLabel *counts = integrationCaption(integrationText(u"mind.ingestSummary.toast",
        {integrationNumber(m_summary.created), integrationNumber(m_summary.skipped),
            integrationNumber(m_summary.replaced), integrationNumber(m_summary.failed)}));
    counts->setObjectName(QStringLiteral("mindIngestSummaryCounts"));
    counts->setPalette(palette());
    row->addWidget(counts, 1);
    layout->addLayout(row);
    if (m_summary.skipped < 1 || m_summary.duplicatePairs.isEmpty())
        return;
    m_toggle = new QPushButton;
    m_toggle->setObjectName(QStringLiteral("mindIngestSummaryToggle"));
    m_toggle->setFlat(true);
    QFont small = m_toggle->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_toggle->setFont(small);
    QPalette link = m_toggle->palette();
    link.setColor(QPalette::ButtonText, accentOf(link));
    m_toggle->setPalette(link);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_list = new QWidget;
    auto *lines = new QVBoxLayout(m_list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    QLabel *heading = integrationCaption(integrationText(u"mind.ingestSummary.skippedTitle"), true);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    heading->setPalette(palette());
    lines->addWidget(heading);
    for (const IngestDuplicatePair &pair : std::as_const(m_summary.duplicatePairs))
        lines->addWidget(integrationCaption(
            integrationText(u"mind.ingestSummary.skippedPair", {pair.filename, pair.existingTitle}), true));
    layout->addWidget(m_list);
    connect(m_toggle, &QPushButton::clicked, this, [this] { setShowSkipped(!m_showSkipped); });
    setShowSkipped(false);
}

void IngestSummaryToast::setShowSkipped(bool show)
{
    m_showSkipped = show;
    if (!m_toggle)
        return;
    m_toggle->setText(integrationText(show ? u"mind.ingestSummary.hideSkipped" : u"mind.ingestSummary.showSkipped"));
    m_list->setVisible(show);
}

void IngestSummaryToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(0x27, 0xAE, 0x60);
    fill.setAlphaF(0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace murmela

#include "moc_MindFolderIngestPieces.cpp"
