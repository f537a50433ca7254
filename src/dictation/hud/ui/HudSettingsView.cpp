/*
 * Builds the HUD's settings screen and keeps a working copy of the HudConfig that its controls
 * edit. Each control adds a lambda to m_syncs that sets it from that copy, with signals blocked
 * where setting it would emit an edit. A user's change goes through write(), which updates the
 * copy, refreshes every control and the preview, and then tells the host. reload() takes the same
 * refresh path but reports nothing back. The switch for showing the HUD is kept apart from the
 * record, with its own field and callback.
 */
#include "dictation/hud/ui/HudSettingsView.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/ui/HUDMenuBlocks.h"
#include "dictation/hud/ui/HudPreview.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/HotkeyBinding.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ModalChoosers.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString t(const char *key)
{
    return hudText(QString::fromLatin1(key));
}

QLabel *caption(const QString &text, QWidget *parent)
{
    // The colour is a palette role rather than a fixed value, so the label follows a change of
    // theme.
    auto *label = plainLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLocale textLocale()
{
    // Numbers are written in the language chosen for the application, which can differ from the
    // system's locale. It is read on each call, so a value formatted after a switch uses the new
    // language.
    return QLocale(toRaw(AppLanguageStore::shared().current()));
}

// A slider's value as its label shows it: a share in whole percent, a delay in milliseconds.
QString percent(double share)
{
    // Rounding matters because shares are binary fractions: 1.15 x 100 comes out just below 115,
    // and truncating it would show 114.
    return formattedText(
        QStringLiteral("settings.hud.valuePercent"), {textLocale().toString(qlonglong(std::lround(share * 100)))});
}

QString milliseconds(double value)
{
    return formattedText(
        QStringLiteral("settings.hud.valueMilliseconds"), {textLocale().toString(qlonglong(std::lround(value)))});
}

// The fixed chord that toggles the quick menu, as the dictation session registers it.
QString quickMenuChord()
{
    HotkeyBinding chord;
    chord.kind = HotkeyHoldKind::Chord;
    chord.keyCode = 4;
    chord.modifiers = HotkeyModifier::Command | HotkeyModifier::Shift;
    chord.trigger = HotkeyTrigger::Tap;
    // Two footers show this text, and both take it from here so that they name the same keys.
    return chord.displayName();
}

// A titled group with a footer under its controls.
QGroupBox *group(const QString &title, QFormLayout *&form, const QString &footer, QWidget *parent)
{
    // The form is handed back through the reference for the caller to fill. Adding it to the
    // column gives it to the box, so the caller does not delete it. An empty footer adds no label,
    // not even a blank line.
    auto *box = new QGroupBox(title, parent);
    auto *column = new QVBoxLayout(box);
    form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    column->addLayout(form);
    if (!footer.isEmpty())
        column->addWidget(caption(footer, box));
    return box;
}

// The preview's card: a faint tint and hairline border around the picture.
class PreviewCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Both tints come from the text colour, so the card stands out from a light and from a
        // dark window alike.
        QColor primary = palette().color(QPalette::WindowText);
        QPainterPath shape;
        // The inset is half the pen's width of 0.5, which keeps the hairline inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
        primary.setAlphaF(0.04f);
        painter.fillPath(shape, primary);
        primary.setAlphaF(0.08f);
        painter.setPen(QPen(primary, 0.5));
        painter.drawPath(shape);
    }
};

} // namespace

// The sections are created first, and each registers its syncs on the way. Accessible names and
// the first syncControls() come last, since both work on controls that must already exist.
HudSettingsView::HudSettingsView(
    HudConfig config, bool showRecordingHUD, Callbacks callbacks, double nudgeStep, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_showRecordingHUD(showRecordingHUD)
    , m_callbacks(std::move(callbacks))
    , m_nudgeStep(nudgeStep)
    , m_accentPickerColor(DesignTokens::recordingActive())
{
    setWindowTitle(t("settings.tab.microphoneHUD"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width, so the wrapped captions reflow instead of asking
    // for a horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not a stop of its own in the Tab order: the controls inside are.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(Grid::page, Grid::page, Grid::page, Grid::page);
    stack->setSpacing(Grid::section);
    auto *heading = plainLabel(windowTitle(), content);
    heading->setObjectName(QStringLiteral("settingsTitle"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    stack->addWidget(heading);
    stack->addWidget(makePreviewSection());
    stack->addWidget(makeSwitchSection());
    stack->addWidget(makePositionSection());
    stack->addWidget(makeBehaviourSection());
    stack->addWidget(makeQuickMenuSection());
    stack->addWidget(makeVisualSection());
    stack->addStretch(1);
    scroll->setWidget(content);
    // A slider is named by its row's label, as a screen reader's user sees the row.
    for (QFormLayout *form : content->findChildren<QFormLayout *>()) {
        // Rows added as a single widget, such as the check boxes, have no label item and are
        // skipped. Sliders are searched for inside the field because makeSlider() returns a row
        // that holds the slider and its value.
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            auto *text = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
            if (!text || !field || !field->widget())
                continue;
            for (QSlider *slider : field->widget()->findChildren<QSlider *>())
                slider->setAccessibleName(text->text());
        }
    }
    // The controls were built without values; this gives them their first ones.
    syncControls();
}

void HudSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs before the colour is read below, so a reload() made by the host in this call is already
    // in m_config when the picker is seeded.
    if (onAppear)
        onAppear();
    // The picker is seeded from the record each time the screen comes into view.
    const HudAccentColor &accent = m_config.accentColor;
    m_accentPickerColor = accent.useSystemAccent
        ? DesignTokens::recordingActive()
        : QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue), 1.0f);
    // Needed even if the record did not change: the accent button's sync reads
    // m_accentPickerColor, which was just set.
    syncControls();
}

// For changes that come from outside. No callback is called, so a host can pass on its stored
// record without getting it back as an edit.
void HudSettingsView::reload(const HudConfig &config, bool showRecordingHUD)
{
    m_config = config;
    m_showRecordingHUD = showRecordingHUD;
    syncControls();
}

// The path for every edit of the record. The controls are refreshed before the host hears of the
// change, so they already agree with the record if the callback looks at or reloads this view. An
// edit may also change more than the control that caused it, and the refresh shows that too.
void HudSettingsView::write(const std::function<void(HudConfig &)> &edit)
{
    HudConfig copy = m_config;
    edit(copy);
    m_config = copy;
    syncControls();
    // The host gets the local copy, which a reload() from inside the callback cannot alter while
    // it is still being read.
    if (m_callbacks.onConfigChange)
        m_callbacks.onConfigChange(copy);
}

void HudSettingsView::syncControls()
{
    // std::as_const keeps the loop from detaching the shared container.
    for (const auto &sync : std::as_const(m_syncs))
        sync();
    // The preview is no control with a sync of its own, so it is handed the whole record after
    // each refresh.
    if (m_preview)
        m_preview->setConfig(m_config);
}

// The chosen state belongs to the preview alone: picking a segment changes neither the record nor
// calls the host, and reload() leaves it as it is.
QWidget *HudSettingsView::makePreviewSection()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Grid::spacing);
    auto *title = plainLabel(t("settings.hud.preview"), section);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    auto *segments = new QWidget(section);
    segments->setObjectName(QStringLiteral("previewState"));
    segments->setAccessibleName(t("settings.hud.preview"));
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Grid::small);
    m_previewStates = new QButtonGroup(segments);
    // The enum value doubles as the button's id in the group, and the handler below casts it back.
    // The object names use the raw string instead.
    const std::pair<HudPreviewState, const char *> states[] = {{HudPreviewState::Idle, "settings.hud.preview.idle"},
        {HudPreviewState::Listening, "settings.hud.preview.listening"},
        {HudPreviewState::Transcribing, "settings.hud.preview.transcribing"}};
    for (const auto &[state, key] : states) {
        auto *segment = new QPushButton(t(key), segments);
        segment->setCheckable(true);
        // One of them is shown: a screen reader hears radio buttons, not check boxes.
        segment->setAutoExclusive(true);
        // HudPreview starts out idle as well, so the checked segment and the picture agree without
        // a first setState().
        segment->setChecked(state == HudPreviewState::Idle);
        segment->setObjectName(QStringLiteral("previewState.") + toRaw(state));
        m_previewStates->addButton(segment, int(state));
        row->addWidget(segment);
    }
    // Segments of one width, so that the gaps between their titles are even.
    int widest = 0;
    // Measured in a second pass, because the widest title is known only once all the segments
    // exist.
    for (const QAbstractButton *segment : m_previewStates->buttons())
        widest = std::max(widest, segment->sizeHint().width());
    // Each segment gets the widest title's width plus one spacing on either side.
    for (QAbstractButton *segment : m_previewStates->buttons())
        segment->setFixedWidth(widest + 2 * Grid::spacing);
    row->addStretch(1);
    column->addWidget(segments);

    auto *card = new PreviewCard(section);
    // Equal to the preview's minimum height; with the layout's margins at 0 the picture fills the
    // card.
    card->setFixedHeight(200);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    m_preview = new HudPreview(card);
    inside->addWidget(m_preview);
    column->addWidget(card);
    // The lambda uses m_preview, which has been created by this point.
    onPicked(m_previewStates, this, [this](int id) { m_preview->setState(HudPreviewState(id)); });
    return section;
}

QWidget *HudSettingsView::makeSwitchSection()
{
    QFormLayout *form = nullptr;
    QGroupBox *box
        = group(QString(), form, formattedText(QStringLiteral("settings.hud.footer"), {quickMenuChord()}), this);
    m_showSwitch = new QCheckBox(t("settings.advanced.recordingHUD"), box);
    m_showSwitch->setObjectName(QStringLiteral("showRecordingHUD"));
    form->addRow(m_showSwitch);
    // This flag is not part of HudConfig, so the handler bypasses write() and reports through its
    // own callback. The comparison drops a signal that brings no change, so the host is told once
    // per real switch.
    connect(m_showSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (on == m_showRecordingHUD)
            return;
        m_showRecordingHUD = on;
        if (m_callbacks.onShowRecordingHUDChange)
            m_callbacks.onShowRecordingHUDChange(on);
    });
    m_syncs.append([this] {
        // setChecked() would emit toggled. Blocking it makes a refresh silent.
        const QSignalBlocker block(m_showSwitch);
        m_showSwitch->setChecked(m_showRecordingHUD);
    });
    return box;
}

// The member pointer names the field for both directions: the handler writes through it and the
// sync reads through it. Ownership passes to the group box when the caller adds the switch to a
// form row; until then this view is the parent.
QCheckBox *HudSettingsView::makeSwitch(const QString &key, bool HudConfig::*field)
{
    auto *box = new QCheckBox(hudText(key), this);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { write([&](HudConfig &c) { c.*field = on; }); });
    m_syncs.append([this, box, field] {
        // Without the blocker, a reload() that flips this field would emit toggled and send the
        // host's own change back to it through write().
        const QSignalBlocker block(box);
        box->setChecked(m_config.*field);
    });
    return box;
}

// Label i belongs to case i of the enum's raw value table, so labelKeys must follow the table's
// order and length. The items carry the raw value as data, which is how a refresh finds the entry
// for the current setting.
template <typename E>
QComboBox *HudSettingsView::makePicker(const QString &key, E HudConfig::*field, const QStringList &labelKeys)
{
    auto *picker = new QComboBox(this);
    picker->setAccessibleName(hudText(key));
    // The empty value just selects the table by its type.
    const auto cases = rawValueTable(E {}).all();
    // value() returns an empty string past the end of the list, so a missing label gives an item
    // without a proper title instead of an invalid access.
    for (std::size_t i = 0; i < cases.size(); ++i)
        picker->addItem(hudText(labelKeys.value(qsizetype(i))), toRaw(cases[i]));
    // activated is emitted for a user's choice and not for setCurrentIndex(), so a refresh does
    // not write. It also fires when the current entry is picked again, and that does go through
    // write().
    connect(picker, &QComboBox::activated, this, [this, field, cases](int index) {
        if (index >= 0 && std::size_t(index) < cases.size())
            write([&](HudConfig &c) { c.*field = cases[std::size_t(index)]; });
    });
    m_syncs.append([this, picker, field] {
        const QSignalBlocker block(picker);
        // A value missing from the table gives index -1, which leaves the picker without a
        // selection.
        picker->setCurrentIndex(picker->findData(toRaw(m_config.*field)));
    });
    return picker;
}

// The slider works in whole positions from 0 to steps, and the callables translate. valueAt and
// positionOf must undo each other: write() refreshes this same slider during a drag, and a
// position that came back different would move the handle under the pointer. For the size,
// position 333 stores 1.133, which must map back to 333.
QWidget *HudSettingsView::makeSlider(const QString &name, int steps, std::function<double(int)> valueAt,
    std::function<int(const HudConfig &)> positionOf, std::function<void(HudConfig &, double)> store,
    std::function<QString(double)> format)
{
    // The slider with its value beside it, which follows it while it is dragged.
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Grid::spacing);
    auto *slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(name);
    // The range comes before any refresh, because setValue() limits its argument to it.
    slider->setRange(0, steps);
    auto *value = plainLabel(row);
    value->setObjectName(name + QStringLiteral("Value"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As wide as the widest value any slider shows, so that no slider moves while it is dragged
    // and all of them end at the same place.
    const QFontMetrics metrics(value->font());
    value->setMinimumWidth(std::max({metrics.horizontalAdvance(format(valueAt(0))),
        metrics.horizontalAdvance(format(valueAt(steps))), metrics.horizontalAdvance(milliseconds(8888))}));
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    // Used by the drag and by the refresh, so both format the number alike. The slider and its
    // label share a parent row and are deleted together.
    const auto show = [value, valueAt, format](int position) { value->setText(format(valueAt(position))); };
    connect(slider, &QSlider::valueChanged, this, [this, valueAt, store, show](int position) {
        show(position);
        write([&](HudConfig &c) { store(c, valueAt(position)); });
    });
    m_syncs.append([this, slider, positionOf, show] {
        const QSignalBlocker block(slider);
        // A stored value outside the range is shown at the nearest end. The record keeps it until
        // the user moves the slider, as the signals are blocked here.
        slider->setValue(positionOf(m_config));
        // Reads the position back from the slider, so the text describes where the handle really
        // stands. The blocked signal would not have updated it.
        show(slider->value());
    });
    return row;
}

QWidget *HudSettingsView::makePositionSection()
{
    QFormLayout *form = nullptr;
    QGroupBox *box = group(t("settings.hud.sizePosition"), form, t("settings.hud.positionFooter"), this);
    form->addRow(caption(t("settings.hud.positionHint"), box));

    // The labels are in the order of the preset's raw value table, as makePicker() requires.
    QComboBox *preset = makePicker(QStringLiteral("settings.hud.anchorPreset"), &HudConfig::anchorPreset,
        {QStringLiteral("settings.hud.anchor.bottomCenter"), QStringLiteral("settings.hud.anchor.bottomLeft"),
            QStringLiteral("settings.hud.anchor.bottomRight"), QStringLiteral("settings.hud.anchor.topCenter"),
            QStringLiteral("settings.hud.anchor.custom")});
    preset->setObjectName(QStringLiteral("anchorPreset"));
    // The record first, then the host is told the preset.
    connect(preset, &QComboBox::activated, this, [this] {
        // Slots run in the order of their connection, and makePicker() connected its own first, so
        // m_config already holds the preset just picked.
        if (m_callbacks.onAnchorPresetChange)
            m_callbacks.onAnchorPresetChange(m_config.anchorPreset);
    });
    form->addRow(t("settings.hud.anchorPreset"), preset);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *reveal = new QPushButton(t("settings.hud.showOnScreen"), buttons);
    reveal->setObjectName(QStringLiteral("showOnScreen"));
    reveal->setDefault(true);
    auto *reset = new QPushButton(t("settings.hud.resetPosition"), buttons);
    reset->setObjectName(QStringLiteral("resetPosition"));
    row->addWidget(reveal);
    row->addWidget(reset);
    row->addStretch(1);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onRevealForPositioning)
            m_callbacks.onRevealForPositioning();
    });
    // The host resets the position before the record changes. Setting the preset here moves the
    // picker with its signals blocked, so onAnchorPresetChange is not called; the host learns of
    // the preset from onConfigChange.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onResetPosition)
            m_callbacks.onResetPosition();
        write([](HudConfig &c) { c.anchorPreset = HudAnchorPreset::BottomCenter; });
    });
    form->addRow(buttons);
    form->addRow(makeNudgePad());

    // The size spans 0.8 to 1.5 and the opacity 0.5 to 1.0, in fine steps of a thousandth.
    form->addRow(t("settings.hud.size"),
        makeSlider(
            QStringLiteral("micScale"), 700, [](int p) { return 0.8 + p / 1000.0; },
            [](const HudConfig &c) { return int(std::lround((c.micScale - 0.8) * 1000)); },
            [](HudConfig &c, double v) { c.micScale = v; }, percent));
    // Position 500 gives 0.5 + 0.5 = 1.0. A stored 0.75 maps to position 250 and is shown as 75
    // percent. The rounding in positionOf is needed since a difference of two fractions can fall
    // just short of a whole step.
    form->addRow(t("settings.hud.opacity"),
        makeSlider(
            QStringLiteral("opacity"), 500, [](int p) { return 0.5 + p / 1000.0; },
            [](const HudConfig &c) { return int(std::lround((c.opacity - 0.5) * 1000)); },
            [](HudConfig &c, double v) { c.opacity = v; }, percent));
    QCheckBox *snap = makeSwitch(QStringLiteral("settings.hud.snapToEdges"), &HudConfig::snapToEdges);
    snap->setObjectName(QStringLiteral("snapToEdges"));
    form->addRow(snap);
    return box;
}

// Each press moves the HUD by one step and turns the preset into the custom one, since the
// position no longer matches a named place.
QWidget *HudSettingsView::makeNudgePad()
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("nudgePad"));
    block->setAccessibleName(t("settings.hud.nudgeFine"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plainLabel(t("settings.hud.nudgeFine"), block));
    // The symbol serves as icon and object name. The step is captured by value, so a button keeps
    // the distance it was built with.
    auto button = [this, block](const char *symbol, const char *name, double dx, double dy) {
        auto *nudge = new QToolButton(block);
        nudge->setObjectName(QStringLiteral("nudge.") + QString::fromLatin1(symbol));
        nudge->setFixedSize(36, 28);
        nudge->setIcon(hudMenuIcon(QString::fromLatin1(symbol)));
        nudge->setToolTip(t("settings.hud.nudgeStepHint"));
        // Named by what it does: the symbol's name means nothing to a screen reader's user.
        nudge->setAccessibleName(t(name));
        connect(nudge, &QToolButton::clicked, this, [this, dx, dy] {
            // The pad thinks y-up (the up button is +step); Qt's y grows downwards.
            if (m_callbacks.onNudgePosition)
                m_callbacks.onNudgePosition(dx, -dy);
            // Comes after the host's move. The refresh in write() switches the preset picker to
            // its custom entry without calling onAnchorPresetChange.
            write([](HudConfig &c) { c.anchorPreset = HudAnchorPreset::Custom; });
        });
        return nudge;
    };
    auto *pad = new QVBoxLayout;
    pad->setSpacing(4);
    // Up stands alone above left, down and right, like the arrow keys on a keyboard. With a step
    // of 4 it passes 0 and 4 here, and the host receives 0 and -4.
    pad->addWidget(button("arrow.up", "settings.hud.nudgeUp", 0, m_nudgeStep), 0, Qt::AlignHCenter);
    auto *lower = new QHBoxLayout;
    lower->setSpacing(4);
    lower->addWidget(button("arrow.left", "settings.hud.nudgeLeft", -m_nudgeStep, 0));
    lower->addWidget(button("arrow.down", "settings.hud.nudgeDown", 0, -m_nudgeStep));
    lower->addWidget(button("arrow.right", "settings.hud.nudgeRight", m_nudgeStep, 0));
    pad->addLayout(lower);
    auto *centred = new QHBoxLayout;
    centred->setSpacing(8);
    // Equal stretches on both sides keep the pad centred at its natural width.
    centred->addStretch(1);
    centred->addLayout(pad);
    centred->addStretch(1);
    column->addLayout(centred);
    return block;
}

QWidget *HudSettingsView::makeBehaviourSection()
{
    QFormLayout *form = nullptr;
    QGroupBox *box = group(t("settings.hud.behavior"), form,
        formattedText(QStringLiteral("settings.hud.behaviorFooter"), {quickMenuChord()}), this);
    // These labels, like those of the two pickers below, follow the raw value tables of their
    // enums.
    QComboBox *theme = makePicker(QStringLiteral("settings.hud.surfaceTheme"), &HudConfig::surfaceTheme,
        {QStringLiteral("settings.hud.surfaceTheme.light"), QStringLiteral("settings.hud.surfaceTheme.dark"),
            QStringLiteral("settings.hud.surfaceTheme.auto")});
    theme->setObjectName(QStringLiteral("surfaceTheme"));
    form->addRow(t("settings.hud.surfaceTheme"), theme);
    QCheckBox *hover = makeSwitch(QStringLiteral("settings.hud.showMenuOnHover"), &HudConfig::showMenuOnHover);
    hover->setObjectName(QStringLiteral("showMenuOnHover"));
    form->addRow(hover);
    QComboBox *activation = makePicker(QStringLiteral("settings.hud.menuActivation"), &HudConfig::menuActivation,
        {QStringLiteral("settings.hud.menuActivation.rightClick"),
            QStringLiteral("settings.hud.menuActivation.leftClick"),
            QStringLiteral("settings.hud.menuActivation.hotkey"),
            QStringLiteral("settings.hud.menuActivation.longPress")});
    activation->setObjectName(QStringLiteral("menuActivation"));
    form->addRow(t("settings.hud.menuActivation"), activation);
    QComboBox *click = makePicker(QStringLiteral("settings.hud.micClickAction"), &HudConfig::micClickAction,
        {QStringLiteral("settings.hud.micClickAction.toggleMenu"),
            QStringLiteral("settings.hud.micClickAction.startDictation")});
    click->setObjectName(QStringLiteral("micClickAction"));
    form->addRow(t("settings.hud.micClickAction"), click);
    // Whole steps of 50 ms from 200 to 2000, and of 20 ms from 100 to 800.
    form->addRow(t("settings.hud.menuOpenDelay"),
        makeSlider(
            QStringLiteral("menuTriggerDelayMs"), 36, [](int p) { return 200.0 + 50 * p; },
            [](const HudConfig &c) { return int(std::lround((c.menuTriggerDelayMs - 200) / 50.0)); },
            [](HudConfig &c, double v) { c.menuTriggerDelayMs = int(std::lround(v)); }, milliseconds));
    // Position 35 gives 100 + 20 x 35 = 800. A stored delay between two steps is shown at the
    // nearest: 250 gives 7.5, rounds to position 8 and reads 260, while the record keeps 250 until
    // the slider is moved.
    form->addRow(t("settings.hud.menuCloseDelay"),
        makeSlider(
            QStringLiteral("menuCloseDelayMs"), 35, [](int p) { return 100.0 + 20 * p; },
            [](const HudConfig &c) { return int(std::lround((c.menuCloseDelayMs - 100) / 20.0)); },
            [](HudConfig &c, double v) { c.menuCloseDelayMs = int(std::lround(v)); }, milliseconds));
    QCheckBox *close = makeSwitch(QStringLiteral("settings.hud.closeMenuOnAction"), &HudConfig::closeMenuOnAction);
    close->setObjectName(QStringLiteral("closeMenuOnAction"));
    form->addRow(close);
    QCheckBox *pulse = makeSwitch(QStringLiteral("settings.hud.menuPulseOnClose"), &HudConfig::menuPulseOnClose);
    pulse->setObjectName(QStringLiteral("menuPulseOnClose"));
    form->addRow(pulse);
    return box;
}

// These flags sit in a nested struct, which the HudConfig member pointer of makeSwitch() cannot
// reach, so the loop below builds the switches with the same pairing of handler and sync.
QWidget *HudSettingsView::makeQuickMenuSection()
{
    QFormLayout *form = nullptr;
    QGroupBox *box = group(t("settings.hud.quickMenuButtons"), form, t("settings.hud.quickMenuButtonsFooter"), this);
    using A = HudQuickMenuActions;
    // Each entry pairs the member with the suffix of its object name and the key of its label.
    const std::tuple<bool A::*, const char *, const char *> flags[] = {
        {&A::dictate, "dictate", "menu.dictate"},
        {&A::pasteLast, "pasteLast", "hud.hover.pasteLast"},
        {&A::voiceNote, "voiceNote", "hud.hover.voiceNote"},
        {&A::clipboard, "clipboard", "hud.hover.clipboard"},
        {&A::notes, "notes", "hud.hover.openNotes"},
        {&A::scratchpad, "scratchpad", "hud.hover.scratchpad"},
        {&A::mind, "mind", "hud.hover.mind"},
        {&A::voiceLibrary, "voiceLibrary", "hud.hover.voiceLibrary"},
        {&A::insights, "insights", "hud.hover.insights"},
        {&A::meetings, "meetings", "hud.hover.meetings"},
        {&A::settings, "settings", "hud.hover.openSettings"},
    };
    for (const auto &[flag, name, key] : flags) {
        auto *toggle = new QCheckBox(t(key), box);
        toggle->setObjectName(QStringLiteral("quickMenu.") + QString::fromLatin1(name));
        // The init capture copies the member pointer, so the handler does not depend on the local
        // table, which is gone once this method returns.
        connect(toggle, &QCheckBox::toggled, this, [this, flag = flag](bool on) {
            write([&](HudConfig &c) {
                // If notes is the last one on and is switched off, the count drops to 0 and
                // dictate comes on. Switching off dictate itself as the last one sets it again,
                // and the refresh in write() then puts its check mark back.
                c.quickMenuActions.*flag = on;
                // The menu keeps at least one action: the dictate orb.
                if (c.quickMenuActions.enabledCount() == 0)
                    c.quickMenuActions.dictate = true;
            });
        });
        m_syncs.append([this, toggle, flag = flag] {
            const QSignalBlocker block(toggle);
            toggle->setChecked(m_config.quickMenuActions.*flag);
        });
        form->addRow(toggle);
    }
    return box;
}

QWidget *HudSettingsView::makeVisualSection()
{
    QFormLayout *form = nullptr;
    QGroupBox *box = group(t("settings.hud.visual"), form, t("settings.hud.visualStylesFooter"), this);
    QComboBox *mic = makePicker(QStringLiteral("settings.hud.micStyle"), &HudConfig::micStyle,
        {QStringLiteral("settings.hud.micStyle.ghost"), QStringLiteral("settings.hud.micStyle.dot"),
            QStringLiteral("settings.hud.micStyle.hairline"), QStringLiteral("settings.hud.micStyle.capsule")});
    mic->setObjectName(QStringLiteral("micStyle"));
    form->addRow(t("settings.hud.micStyle"), mic);
    QComboBox *equalizer = makePicker(QStringLiteral("settings.hud.equalizerMode"), &HudConfig::equalizerMode,
        {QStringLiteral("settings.hud.equalizer.whisper"), QStringLiteral("settings.hud.equalizer.line"),
            QStringLiteral("settings.hud.equalizer.dot"), QStringLiteral("settings.hud.equalizer.minimal"),
            QStringLiteral("settings.hud.equalizer.studio"), QStringLiteral("settings.hud.equalizer.grid")});
    equalizer->setObjectName(QStringLiteral("equalizerMode"));
    form->addRow(t("settings.hud.equalizerMode"), equalizer);

    m_accentButton = new QPushButton(box);
    m_accentButton->setObjectName(QStringLiteral("accentColor"));
    m_accentButton->setAccessibleName(t("settings.hud.accentColor"));
    m_accentButton->setFixedSize(44, 22);
    // The chooser opens on m_accentPickerColor and not on the record's components, which are not
    // in use while the system accent is chosen. Without a chosen colour, nothing is written.
    connect(m_accentButton, &QPushButton::clicked, this, [this] {
        // A page switch deletes this view while the chooser runs: then nothing is chosen.
        if (const std::optional<QColor> chosen
            = ModalChoosers::color(this, m_accentPickerColor, t("settings.hud.accentColor")))
            setAccentPickerColor(*chosen);
    });
    m_syncs.append([this] {
        // The swatch shows the picker's colour. name() gives it as #rrggbb without alpha, and that
        // is enough because the picker's colour is opaque wherever it is set from the record or
        // the chooser.
        m_accentButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 5px; }").arg(m_accentPickerColor.name()));
    });
    form->addRow(t("settings.hud.accentColor"), m_accentButton);
    QCheckBox *meter = makeSwitch(QStringLiteral("settings.hud.showLevelMeter"), &HudConfig::showLevelMeter);
    meter->setObjectName(QStringLiteral("showLevelMeter"));
    form->addRow(meter);
    QCheckBox *glow = makeSwitch(QStringLiteral("settings.hud.glowEnabled"), &HudConfig::glowEnabled);
    glow->setObjectName(QStringLiteral("glowEnabled"));
    form->addRow(glow);
    return box;
}

void HudSettingsView::setAccentPickerColor(const QColor &color)
{
    // Brings a colour chosen in another model, such as HSV, to red, green and blue, the components
    // the record stores.
    const QColor srgb = color.toRgb();
    // Set before write(), whose refresh repaints the swatch from this field; the other order would
    // show the previous colour. Any transparency is dropped.
    m_accentPickerColor = QColor::fromRgbF(srgb.redF(), srgb.greenF(), srgb.blueF(), 1.0f);
    // The leading false turns the system accent off, so from now on the stored components count.
    write([&srgb](HudConfig &c) { c.accentColor = {false, srgb.redF(), srgb.greenF(), srgb.blueF()}; });
}

} // namespace murmela

#include "moc_HudSettingsView.cpp"
