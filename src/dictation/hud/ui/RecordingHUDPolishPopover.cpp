/*
 * Builds a popup whose controls keep no state of their own. A toggle or pick goes to the model's
 * callback, and syncFromModel() then writes the model's values back into the controls, so a choice
 * stays only if the model took it on. The same method runs on model changes and before each
 * showing, which also refreshes the texts. The model's presented flag is cleared on closing,
 * whichever way the popup is closed.
 */
#include "dictation/hud/ui/RecordingHUDPolishPopover.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudPopoverFrame.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The index is also the button's id in m_levels and the row's position, so the loops over 3 and
// levelButton() depend on this order and length. `None` has no row.
constexpr AutoCleanupLevel kLevels[]
    = {AutoCleanupLevel::Light, AutoCleanupLevel::Standard, AutoCleanupLevel::Aggressive};

// `None` needs a hint although it has no row, since the section stays visible with no level
// selected. The last return covers a value outside the enumeration.
QString hintKey(AutoCleanupLevel level)
{
    switch (level) {
    case AutoCleanupLevel::None:
        return QStringLiteral("settings.style.cleanupNoneHint");
    case AutoCleanupLevel::Light:
        return QStringLiteral("settings.style.cleanupLightHint");
    case AutoCleanupLevel::Standard:
        return QStringLiteral("settings.style.cleanupStandardHint");
    case AutoCleanupLevel::Aggressive:
        return QStringLiteral("settings.style.cleanupAggressiveHint");
    }
    return QStringLiteral("settings.style.cleanupStandardHint");
}

constexpr int kArrow = 7;

} // namespace

RecordingHUDPolishPopover::RecordingHUDPolishPopover(RecordingHUDModel &model, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(280);
    auto *layout = new QVBoxLayout(this);
    // The bottom margin is 14 + 7 = 21, against 14 at the top, and leaves room for the arrow
    // painted below the sheet.
    layout->setContentsMargins(14, 6 + 8, 14, 6 + 8 + kArrow);
    layout->setSpacing(10);

    m_switch = new QCheckBox(this);
    layout->addWidget(m_switch);
    // However it is toggled (a click, the keyboard, an assistive technology's toggle).
    onCheckedByUser(
        m_switch, this, [this] { return m_model.autoPolishEnabled.get(); },
        [this](bool on) {
            if (m_model.actions.onAutoPolishChange)
                m_model.actions.onAutoPolishChange(on);
            syncFromModel();
        });

    m_cleanup = new QWidget(this);
    auto *section = new QVBoxLayout(m_cleanup);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(4);
    m_header = plainLabel(m_cleanup);
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    section->addWidget(m_header);
    m_levels = new QButtonGroup(m_cleanup);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(m_cleanup);
        m_levels->addButton(button, i);
        section->addWidget(button);
    }
    onPicked(m_levels, this, [this](int id) {
        // syncFromModel() checks the model's level: only another level is the user's pick.
        if (kLevels[id] == m_model.autoCleanupLevel)
            return;
        if (m_model.actions.onCleanupLevelChange)
            m_model.actions.onCleanupLevelChange(kLevels[id]);
        syncFromModel();
    });
    m_hint = plainLabel(m_cleanup);
    m_hint->setWordWrap(true);
    QFont hintFont = m_hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.85);
    m_hint->setFont(hintFont);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    section->addWidget(m_hint);
    layout->addWidget(m_cleanup);

    m_style = new QPushButton(this);
    layout->addWidget(m_style);
    connect(m_style, &QPushButton::clicked, this, [this] {
        // Cleared before hide(), so hideEvent() finds nothing left to write; the settings callback
        // runs once the popup is out of the way.
        m_model.isPolishPopoverPresented = false;
        hide();
        if (m_model.actions.onOpenStyleSettings)
            m_model.actions.onOpenStyleSettings();
    });

    connect(&m_model, &RecordingHUDModel::changed, this, &RecordingHUDPolishPopover::syncFromModel);
    syncFromModel();
}

// Null for an index outside 0 to 2, as the group has no button with that id.
QRadioButton *RecordingHUDPolishPopover::levelButton(int index) const
{
    return qobject_cast<QRadioButton *>(m_levels->button(index));
}

void RecordingHUDPolishPopover::syncFromModel()
{
    m_switch->setText(hudText(QStringLiteral("hud.autoPolish")));
    m_switch->setChecked(m_model.autoPolishEnabled);
    m_cleanup->setVisible(m_model.autoPolishEnabled);
    m_header->setText(hudText(QStringLiteral("hud.cleanupLevel")));
    for (int i = 0; i < 3; ++i) {
        levelButton(i)->setText(displayName(kLevels[i]));
        // The group is still exclusive here, and an exclusive group refuses to uncheck its checked
        // button. Going from Standard to `None`, this pass leaves Standard checked and the pass
        // below, with exclusivity off, clears it.
        levelButton(i)->setChecked(m_model.autoCleanupLevel == kLevels[i]);
    }
    // With `none` chosen no row is selected; the group would otherwise keep one checked.
    m_levels->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        levelButton(i)->setChecked(m_model.autoCleanupLevel == kLevels[i]);
    m_levels->setExclusive(true);
    m_hint->setText(hudText(hintKey(m_model.autoCleanupLevel)));
    m_style->setText(hudText(QStringLiteral("hud.configureStyle")));
    // The width is fixed at 280, so only the height follows the section's visibility and the
    // hint's wrapping; it has to come after the texts are set. While the popup is open,
    // RecordingHUDView::syncPopovers() presents it again after each batch of model writes, at its
    // anchor.
    adjustSize();
}

void RecordingHUDPolishPopover::presentAbove(const QRect &anchor)
{
    // Brings texts and size up to date before the popup is placed, as its place above the anchor
    // depends on its height.
    syncFromModel();
    HudPopoverFrame::presentAbove(*this, anchor);
}

void RecordingHUDPolishPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed by a click outside or Escape: the model learns it, as a bound popover would.
    if (m_model.isPolishPopoverPresented)
        m_model.isPolishPopoverPresented = false;
}

void RecordingHUDPolishPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    HudPopoverFrame::paintSheet(painter, *this, kArrow);
}

} // namespace murmela

#include "moc_RecordingHUDPolishPopover.cpp"
