/*
 * Shows the layout rules of the preferences store as a column of pickers, switches and hour
 * steppers, and passes the user's changes back to it. Data runs in a circle: a control calls a
 * setter of the store, the store's change signal calls refresh(), and refresh() writes the record
 * into the controls with their signals blocked, so the circle ends there. A change of appearance
 * or of the notebook takes the same way through refresh(). The constructor therefore has to create
 * all controls before its first refresh().
 */
#include "mind/ui/look/MindEnvironmentRulesControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindReadingStyle.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/look/MindLookStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The object name is a handle for finding the switch from outside; the visible text comes from
// `key`.
QCheckBox *captionSwitch(QStringView key, const QString &name)
{
    auto *box = new QCheckBox(mindText(key));
    box->setObjectName(name);
    QFont font = box->font();
    font.setPointSizeF(MindLookStyle::captionSize());
    box->setFont(font);
    return box;
}

// The stretch between the two pushes the label to the left edge and the control to the right, so
// the controls of several rows line up. The row comes back without a parent and gets one when it
// is added to a layout.
QWidget *labelledRow(QLabel *label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(control);
    return row;
}

} // namespace

MindEnvironmentRulesControls::MindEnvironmentRulesControls(
    MindEnvironmentPreferencesStore &prefs, std::optional<QString> notebookId, QWidget *parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_notebookId(std::move(notebookId))
{
    setObjectName(QStringLiteral("mind-environment-rules"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);

    m_title = MindLookStyle::label(u"mind.environment.rules.title", MindLookStyle::subheadlineSize(), true);
    layout->addWidget(m_title);

    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("mind-environment-rules-scope"));
    // Each entry carries the scope's raw string as its data. Both directions go through that
    // string, the handler below and findData() in refresh(), so the order of the entries carries
    // no meaning.
    for (const MindEnvironmentScope scope : MindEnvironmentScopeRawValues.all())
        m_scope->addItem(mindText(QStringLiteral("mind.environment.rules.scope.") + toRaw(scope)), toRaw(scope));
    // activated() comes from a choice by the user, not from setCurrentIndex(), so refresh() can
    // move the selection without writing to the store. A raw string that maps to no scope is
    // ignored.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        if (const auto scope = MindEnvironmentScopeRawValues.value(QStringView(m_scope->itemData(index).toString())))
            m_prefs.setScope(*scope);
    });
    layout->addWidget(labelledRow(plainLabel(mindText(u"mind.environment.rules.applyScope")), m_scope));

    m_hint
        = MindLookStyle::label(u"mind.environment.rules.scopeNotebookHint", MindLookStyle::captionSize() * 0.92, false);
    m_hint->setObjectName(QStringLiteral("mind-environment-rules-scope-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);

    // Each switch follows its toggle, however it was toggled (the keyboard, assistive technology);
    // refresh() sets them with their signals blocked.
    m_focus = captionSwitch(u"mind.environment.rules.focusMode", QStringLiteral("mind-environment-rules-focus"));
    connect(m_focus, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setFocusMode(on); });
    layout->addWidget(m_focus);
    m_presentation = captionSwitch(
        u"mind.environment.rules.presentationMode", QStringLiteral("mind-environment-rules-presentation"));
    connect(m_presentation, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setPresentationMode(on); });
    layout->addWidget(m_presentation);
    m_automation
        = captionSwitch(u"mind.environment.rules.automation", QStringLiteral("mind-environment-rules-automation"));
    connect(m_automation, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setAutomationEnabled(on); });
    layout->addWidget(m_automation);
    m_followSystem
        = captionSwitch(u"mind.environment.rules.followSystem", QStringLiteral("mind-environment-rules-follow-system"));
    connect(m_followSystem, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setAutomationFollowSystem(on); });
    layout->addWidget(m_followSystem);

    // Each control's setter is a call of its own, not a pointer to a member function captured
    // beside `this`: the sanitizers found that slot's call reading past the slot's end (GCC 12).
    m_dayStyle = stylePicker([this](MindReadingStyleId style) { m_prefs.setAutomationLightStyle(style); });
    m_dayStyle->setObjectName(QStringLiteral("mind-environment-rules-day-style"));
    m_dayRow = labelledRow(plainLabel(mindText(u"mind.environment.rules.dayStyle")), m_dayStyle);
    layout->addWidget(m_dayRow);
    m_nightStyle = stylePicker([this](MindReadingStyleId style) { m_prefs.setAutomationDarkStyle(style); });
    m_nightStyle->setObjectName(QStringLiteral("mind-environment-rules-night-style"));
    m_nightRow = labelledRow(plainLabel(mindText(u"mind.environment.rules.nightStyle")), m_nightStyle);
    layout->addWidget(m_nightRow);

    // hourRow() creates the stepper and stores it in `m_darkFrom` through its reference parameter,
    // so the member can be used only after this call.
    m_darkRow = hourRow(QStringLiteral("mind.environment.rules.darkFromHour"), m_darkFrom,
        [this](int hour) { m_prefs.setAutomationDarkFromHour(hour); });
    m_darkFrom->setObjectName(QStringLiteral("mind-environment-rules-dark-from"));
    // The row's label is created inside hourRow(); it is looked up here because refresh() has to
    // recolour it.
    m_darkLabel = m_darkRow->findChild<QLabel *>();
    layout->addWidget(m_darkRow);
    m_lightRow = hourRow(QStringLiteral("mind.environment.rules.lightFromHour"), m_lightFrom,
        [this](int hour) { m_prefs.setAutomationLightFromHour(hour); });
    m_lightFrom->setObjectName(QStringLiteral("mind-environment-rules-light-from"));
    m_lightLabel = m_lightRow->findChild<QLabel *>();
    layout->addWidget(m_lightRow);

    // With `this` as the receiver, both connections end with the widget, though the store and the
    // shared appearance object may live on.
    connect(
        &m_prefs, &MindEnvironmentPreferencesStore::remotePrefsChanged, this, &MindEnvironmentRulesControls::refresh);
    connect(
        &AppearanceStore::shared(), &AppearanceStore::appearanceChanged, this, &MindEnvironmentRulesControls::refresh);
    // Gives the controls their first values and hides the rows that do not apply. It touches all
    // the controls and labels made above, so it has to stay last.
    refresh();
}

void MindEnvironmentRulesControls::setNotebookId(std::optional<QString> notebookId)
{
    m_notebookId = std::move(notebookId);
    // Only the scope hint depends on the notebook, but a full refresh does no harm: it sends
    // nothing back to the store.
    refresh();
}

// `set` is called with the chosen style when the user picks an entry, which is how one function
// serves both the day and the night picker. As with the scope, the entry's data is the raw string,
// and one that maps to no style is dropped.
QComboBox *MindEnvironmentRulesControls::stylePicker(std::function<void(MindReadingStyleId)> set)
{
    auto *picker = new QComboBox;
    for (const MindReadingStyleId style : MindReadingStyleIdRawValues.all())
        picker->addItem(MindReadingStyles::label(style), toRaw(style));
    // The setter moves into the handler, which keeps it alive for as long as the connection lasts.
    connect(picker, &QComboBox::activated, this, [picker, set = std::move(set)](int index) {
        if (const auto style = MindReadingStyleIdRawValues.value(QStringView(picker->itemData(index).toString())))
            set(*style);
    });
    return picker;
}

// Returns the whole row and hands the spin box out through `stepper`, which is overwritten without
// being read. Whatever it pointed to before is lost.
QWidget *MindEnvironmentRulesControls::hourRow(
    const QString &labelKey, QSpinBox *&stepper, std::function<void(int)> set)
{
    QLabel *label = MindLookStyle::label(labelKey, MindLookStyle::captionSize(), false);
    stepper = new QSpinBox;
    // Hours run from 0 to 23, and the spin box holds any value set from code to that range as
    // well. The suffix is display only: 7 reads as "7:00" while the setter receives 7.
    stepper->setRange(0, 23);
    stepper->setSingleStep(1);
    stepper->setSuffix(QStringLiteral(":00"));
    stepper->setAlignment(Qt::AlignRight);
    QFont digits = stepper->font();
    digits.setPointSizeF(MindLookStyle::captionSize());
    stepper->setFont(digits);
    // Unlike activated() on the pickers, valueChanged() also fires when code sets the value. That
    // is why refresh() has to block the steppers' signals. Connecting after setRange() keeps the
    // set-up itself from reaching the store.
    connect(stepper, &QSpinBox::valueChanged, this, std::move(set));
    return labelledRow(label, stepper);
}

// Rewrites all controls from the store's current record, whichever of them changed, so it can be
// called at any time and repeatedly.
void MindEnvironmentRulesControls::refresh()
{
    const MindEnvironmentRemotePrefs &prefs = m_prefs.remotePrefs();
    const auto select = [](QComboBox *picker, const QString &raw) {
        const QSignalBlocker quiet(picker);
        // findData() gives -1 for a raw string that is not in the list, and the picker then shows
        // no selection.
        picker->setCurrentIndex(picker->findData(raw));
    };
    select(m_scope, toRaw(prefs.scope));
    // The hint appears when the scope is the notebook but no notebook is set.
    m_hint->setVisible(prefs.scope == MindEnvironmentScope::notebook && !m_notebookId);
    const auto check = [](QCheckBox *box, bool on) {
        // setChecked() emits toggled() when the state changes, which would call the store's setter
        // again from inside its own change signal. The blocker lifts itself at the end of the
        // call.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    check(m_focus, prefs.focusMode);
    check(m_presentation, prefs.presentationMode);
    check(m_automation, prefs.automation.enabled);
    check(m_followSystem, prefs.automation.followSystem);
    select(m_dayStyle, toRaw(prefs.automation.lightStyleId));
    select(m_nightStyle, toRaw(prefs.automation.darkStyleId));
    for (const auto &[stepper, hour] : {std::pair {m_darkFrom, prefs.automation.darkFromHour},
             std::pair {m_lightFrom, prefs.automation.lightFromHour}}) {
        // The blocker lives for one pass of the loop, so each stepper is silent just while its own
        // value is set.
        const QSignalBlocker quiet(stepper);
        stepper->setValue(hour);
    }
    // Without automation the five rows below are hidden. With it, the switch for following the
    // system and both style rows show, and the hour rows join them only when the system is not
    // followed: enabled and following gives two styles and no hours.
    const bool automation = prefs.automation.enabled;
    m_followSystem->setVisible(automation);
    m_dayRow->setVisible(automation);
    m_nightRow->setVisible(automation);
    m_darkRow->setVisible(automation && !prefs.automation.followSystem);
    m_lightRow->setVisible(automation && !prefs.automation.followSystem);

    // Worked out anew on each refresh, because the colour depends on the surfaces of the current
    // appearance and appearanceChanged leads here too.
    const QColor muted = MindLookStyle::readableWhite(0.55, 3);
    for (QLabel *label : {m_title, m_hint, m_darkLabel, m_lightLabel})
        MindLookStyle::setTextColor(label, muted);
}

} // namespace murmela

#include "moc_MindEnvironmentRulesControls.cpp"
