/*
 * Offers the duplicate policies as a row of segments, with a hint for the chosen one and a count
 * of files already indexed. A user's pick runs through setPolicy() and is then announced by
 * policyPicked(). A call to setPolicy() from outside updates the same widgets without the signal,
 * so a holder can push its own state in without hearing it back.
 */
#include "mind/ui/sources/DedupOptionsView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/PickedButton.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindSheetStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString dedupHintKey(MindDedupPolicy policy)
{
    switch (policy) {
    case MindDedupPolicy::skip:
        return QStringLiteral("mind.dedup.skipHint");
    case MindDedupPolicy::replace:
        return QStringLiteral("mind.dedup.replaceHint");
    case MindDedupPolicy::allow:
        return QStringLiteral("mind.dedup.allowHint");
    }
    // Reached only for a value that matches none of the named policies; those return above.
    return {};
}

} // namespace

DedupOptionsView::DedupOptionsView(QWidget *parent)
    : QWidget(parent)
    , m_choice(new QButtonGroup(this))
    , m_hint(plainLabel())
    , m_indexed(plainLabel())
{
    setObjectName(QStringLiteral("mind-dedup-options-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *title = plainLabel(mindText(u"mind.dedup.sectionTitle"));
    title->setStyleSheet(MindSheetStyle::mutedStyle(12) + QStringLiteral(" font-weight: 600;"));
    layout->addWidget(title);

    auto *picker = new QWidget;
    picker->setObjectName(QStringLiteral("mind-dedup-policy-picker"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const std::pair<MindDedupPolicy, const char16_t *> cases[] = {{MindDedupPolicy::skip, u"mind.dedup.skip"},
        {MindDedupPolicy::replace, u"mind.dedup.replace"}, {MindDedupPolicy::allow, u"mind.dedup.allow"}};
    for (const auto &[policy, key] : cases) {
        auto *segment = new QPushButton(mindText(key));
        segment->setObjectName(QStringLiteral("mind-dedup-policy-") + toRaw(policy));
        segment->setCheckable(true);
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255,255,255,26);"
                           " padding: 4px 12px; }"
                           " QPushButton:checked { background: %2; color: white; }")
                .arg(MindSheetStyle::insetChrome().name(), MindSheetStyle::accent().darker(140).name()));
        // The policy's integer value serves as the button id. The pick handler casts it back, and
        // setPolicy() finds the button by it, so each policy needs a distinct value. The group is
        // exclusive by default: checking one segment unchecks the others.
        m_choice->addButton(segment, int(policy));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    // The default choice is checked before the handler is connected, so building the view
    // announces no pick.
    m_choice->button(int(m_policy))->setChecked(true);
    onPicked(m_choice, this, [this](int id) {
        const auto picked = static_cast<MindDedupPolicy>(id);
        // setPolicy() checks the button too: only a new choice is the user's pick.
        if (picked == m_policy)
            return;
        setPolicy(picked);
        Q_EMIT policyPicked(picked);
    });
    layout->addWidget(picker);

    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(MindSheetStyle::mutedStyle(11));
    layout->addWidget(m_hint);
    m_indexed->setObjectName(QStringLiteral("mind-dedup-preflight-hint"));
    m_indexed->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(MindSheetStyle::accent().name()));
    m_indexed->hide();
    layout->addWidget(m_indexed);
    m_hint->setText(hintText());
}

void DedupOptionsView::setPolicy(MindDedupPolicy policy)
{
    // Stored before the button is checked, because checking it runs the pick handler. That handler
    // then finds the policy unchanged and stops; with the opposite order a call from code would be
    // announced as the user's pick.
    m_policy = policy;
    // After a click the segment is already checked and only the hint has to change. A policy
    // without a segment leaves the buttons as they are.
    if (QAbstractButton *button = m_choice->button(int(policy)); button && !button->isChecked())
        button->setChecked(true);
    m_hint->setText(hintText());
}

void DedupOptionsView::setIndexedCount(int count)
{
    m_indexed->setVisible(count >= 1);
    // Below 1 the label keeps its previous text, which is not seen while it is hidden.
    if (count >= 1)
        m_indexed->setText(uiCountText(u"mind.dedup.preflightIndexed", count));
}

QString DedupOptionsView::hintText() const
{
    return mindText(dedupHintKey(m_policy));
}

} // namespace murmela

#include "moc_DedupOptionsView.cpp"
