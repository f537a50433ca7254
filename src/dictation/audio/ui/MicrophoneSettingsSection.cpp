/*
 * Lets the user pick a microphone and shows under the picker a permission request, a note that
 * there is no device, or a live level meter. m_selected holds the chosen id, empty for the system
 * default; choose() changes it, hands it to the save handler and restarts the meter.
 * refreshState() works out which rows show from the permission, m_devices and the monitor, so it
 * runs after the list, the choice or the monitor's error changes. Showing the section reloads the
 * devices and may start the monitor, and hiding it stops the monitor.
 */
#include "dictation/audio/ui/MicrophoneSettingsSection.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicLevelMonitor.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/ui/MicLevelVisualizerView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The level above which the section says it hears the user.
constexpr float kHearingLevel = 0.12f;

QLabel *colouredLabel(QWidget *parent, ScreenStyle::Tone tone)
{
    return ScreenStyle::label(parent, ScreenStyle::TextRole::Caption, tone);
}

} // namespace

// Members are initialised in the order the class declares them, so m_permissionRow and m_meterRow
// must be declared before the widgets that take them as parent.
MicrophoneSettingsSection::MicrophoneSettingsSection(
    QString selectedDeviceID, SaveHandler onSave, bool showLevelMeter, QWidget *parent)
    : QWidget(parent)
    , m_selected(std::move(selectedDeviceID))
    , m_onSave(std::move(onSave))
    , m_showLevelMeter(showLevelMeter)
    , m_monitor(new MicLevelMonitor(this))
    , m_header(ScreenStyle::label(this, ScreenStyle::TextRole::Headline))
    , m_deviceLabel(plainLabel(this))
    , m_picker(new QComboBox(this))
    , m_permissionRow(new QWidget(this))
    , m_permissionText(colouredLabel(m_permissionRow, ScreenStyle::Tone::Warning))
    , m_openSettings(new QPushButton(m_permissionRow))
    , m_noMic(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_meterRow(new QWidget(this))
    , m_visualizer(new MicLevelVisualizerView(m_meterRow))
    , m_hearing(colouredLabel(m_meterRow, ScreenStyle::Tone::Success))
    , m_meterError(colouredLabel(this, ScreenStyle::Tone::Warning))
    , m_footer(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(m_deviceLabel);
    pickerRow->addWidget(m_picker, 1);
    layout->addLayout(pickerRow);

    auto *permission = new QHBoxLayout(m_permissionRow);
    permission->setContentsMargins(0, 0, 0, 0);
    permission->addWidget(m_permissionText);
    permission->addWidget(m_openSettings);
    permission->addStretch();
    layout->addWidget(m_permissionRow);
    layout->addWidget(m_noMic);

    auto *meter = new QHBoxLayout(m_meterRow);
    meter->setContentsMargins(0, 0, 0, 0);
    meter->setSpacing(6);
    meter->addWidget(m_visualizer, 0, Qt::AlignVCenter);
    meter->addWidget(m_hearing, 0, Qt::AlignVCenter);
    meter->addStretch();
    layout->addWidget(m_meterRow);
    layout->addWidget(m_meterError);
    m_footer->setWordWrap(true);
    layout->addWidget(m_footer);
    layout->addStretch();

    // QComboBox emits activated only for a choice by the user, so the clear() and
    // setCurrentIndex() calls in rebuildPicker() never come back here as a choice to save.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { choose(m_picker->itemData(index).toString()); });
    // A microphone plugged in (or out) while the section shows is offered (or gone) at once.
    if (const std::shared_ptr<AudioInputDevices> inputs = AudioPlatform::devices()) {
        // A change while hidden can be ignored, because showEvent() reads the list afresh. Passing
        // this as context ends the connection with the section, even if the shared device object
        // lives on.
        connect(inputs.get(), &AudioInputDevices::inputsChanged, this, [this] {
            if (isVisible()) {
                reloadDevices();
                refreshState();
            }
        });
    }
    // An installed handler replaces opening the system settings; the two never both run.
    connect(m_openSettings, &QPushButton::clicked, this, [this] {
        if (m_openSettingsHandler)
            m_openSettingsHandler();
        else
            MicrophonePermission::openSystemSettings();
    });
    connect(m_monitor, &MicLevelMonitor::levelChanged, this, [this](float level) {
        m_visualizer->setLevel(level);
        m_hearing->setVisible(level > kHearingLevel);
    });
    connect(m_monitor, &MicLevelMonitor::errorChanged, this, &MicrophoneSettingsSection::refreshState);
    connect(
        &AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &MicrophoneSettingsSection::retranslate);
    // Fills in the texts, the picker and the row visibility. The devices are not listed before the
    // first showEvent(), so until then a saved device appears as the unknown entry.
    retranslate();
}

MicrophoneSettingsSection::~MicrophoneSettingsSection() = default;

bool MicrophoneSettingsSection::isSavedDeviceMissing() const
{
    // An empty id means the system default, which cannot be missing.
    if (m_selected.isEmpty())
        return false;
    return std::none_of(
        m_devices.begin(), m_devices.end(), [this](const MicrophoneDevice &device) { return device.id == m_selected; });
}

void MicrophoneSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes before refreshState(), which reads m_devices. The meter is started in between, so that
    // an error already set by then is shown too.
    reloadDevices();
    if (m_showLevelMeter && MicrophonePermission::isAuthorized())
        startMeter();
    refreshState();
}

void MicrophoneSettingsSection::hideEvent(QHideEvent *event)
{
    m_monitor->stop();
    QWidget::hideEvent(event);
}

void MicrophoneSettingsSection::reloadDevices()
{
    // A saved device that is not plugged in stays the choice (the picker shows it as not
    // connected): replacing it here would lose the user's choice for good.
    m_devices = MicrophoneDevices::list();
    // The picker is rebuilt from m_selected, so the choice survives a change in the order or
    // number of devices.
    rebuildPicker();
}

void MicrophoneSettingsSection::rebuildPicker()
{
    m_picker->clear();
    m_picker->addItem(t(u"onboarding.mic.systemDefault"), QString());
    for (const MicrophoneDevice &device : m_devices)
        m_picker->addItem(device.name, device.id);
    // The extra entry carries the saved id, so findData() below can select it. With two devices
    // listed and a third one saved, the entries are default, two devices and unknown, and index 3
    // is selected. Without it the picker would show the system default while another id stays
    // saved.
    if (isSavedDeviceMissing())
        m_picker->addItem(t(u"onboarding.mic.unknownDevice"), m_selected);
    m_picker->setCurrentIndex(std::max(0, m_picker->findData(m_selected)));
}

void MicrophoneSettingsSection::choose(const QString &deviceID)
{
    // Picking the current entry again neither saves nor restarts the meter.
    if (deviceID == m_selected)
        return;
    // Set before rebuildPicker(), which takes both the selection and the need for an unknown entry
    // from it.
    m_selected = deviceID;
    // The unknown-device entry goes once another choice is made.
    rebuildPicker();
    // The handler gets no value, rather than an empty id, for the system default.
    if (m_onSave)
        m_onSave(m_selected.isEmpty() ? std::nullopt : std::optional<QString>(m_selected));
    // The running meter still listens to the previous device, so it is stopped and started with
    // the new id.
    if (m_showLevelMeter && isVisible() && MicrophonePermission::isAuthorized()) {
        m_monitor->stop();
        startMeter();
    }
    refreshState();
}

void MicrophoneSettingsSection::startMeter()
{
    m_monitor->start(m_selected.isEmpty() ? std::nullopt : std::optional<QString>(m_selected));
}

void MicrophoneSettingsSection::refreshState()
{
    const bool authorized = MicrophonePermission::isAuthorized();
    const bool noDevices = m_devices.isEmpty();
    // Without a sound server nothing can be listed or granted: that is the reason given.
    const bool noServer = noDevices && !MicrophoneDevices::serverReachable();
    // While unauthorised, the permission row shows even with no devices listed, unless the sound
    // server is unreachable; then only the no-microphone note shows. Once authorised, an empty
    // list gives the note, and a filled one gives the meter if the section was built with it.
    m_permissionRow->setVisible(!authorized && !noServer);
    m_noMic->setVisible((authorized || noServer) && noDevices);
    m_noMic->setText(MicrophoneDevices::noDeviceText());
    const bool meter = authorized && !noDevices && m_showLevelMeter;
    m_meterRow->setVisible(meter);
    // The same strict test as in the levelChanged handler: a level of exactly 0.12 stays hidden.
    // The label sits in m_meterRow, so it can only appear together with the meter.
    m_hearing->setVisible(m_monitor->level() > kHearingLevel);
    const auto &error = m_monitor->error();
    // This label is a child of the section, not of m_meterRow, so it has to test for the meter
    // itself.
    m_meterError->setVisible(meter && error.has_value());
    m_meterError->setText(error ? micErrorText(*error) : QString());
}

void MicrophoneSettingsSection::retranslate()
{
    m_header->setText(t(u"settings.microphone.section"));
    m_deviceLabel->setText(t(u"settings.microphone.device"));
    m_permissionText->setText(QStringLiteral("⚠ ") + t(u"notify.micRequired.title"));
    m_openSettings->setText(t(u"onboarding.error.openSettings"));
    m_noMic->setText(t(u"onboarding.error.noMic.body"));
    m_hearing->setText(QStringLiteral("✓ ") + t(u"onboarding.mic.hearingYou"));
    m_visualizer->setAccessibleName(t(u"settings.microphone.section"));
    m_footer->setText(t(u"settings.microphone.hint"));
    // The default and unknown entries are translated text inside the picker, so it is refilled;
    // the device names come from m_devices without a new listing.
    rebuildPicker();
    // Comes last because it sets the no-device and error texts again, in the new language.
    refreshState();
}

// Turns a monitor error into the text under the meter. A failed error brings its own text, shown
// as it is; denied and inUse are looked up in the current language.
QString MicrophoneSettingsSection::micErrorText(const MicMonitorError &error)
{
    switch (error.kind) {
    case MicMonitorError::Kind::noDevice:
        return MicrophoneDevices::noDeviceText();
    case MicMonitorError::Kind::denied:
        return t(u"notify.micRequired.body");
    case MicMonitorError::Kind::inUse:
        return t(u"onboarding.error.micInUse.body");
    case MicMonitorError::Kind::failed:
        return error.text;
    }
    return {};
}

} // namespace murmela

#include "moc_MicrophoneSettingsSection.cpp"
