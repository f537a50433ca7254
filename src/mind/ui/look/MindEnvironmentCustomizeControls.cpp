/*
 * Builds the rows of the customize panel and keeps them in step with the preferences store. A
 * user's change goes from a control to a setter of the store, and the store's signal leads back to
 * refresh(), which sets the controls from the stored values with their signals blocked, so nothing
 * is written back. The row builders register their wells, sliders and labels in members that
 * refresh() walks through. Importing a picture runs as a detached coroutine that may outlive the
 * panel, so its result reaches the panel through a guarded pointer.
 */
#include "mind/ui/look/MindEnvironmentCustomizeControls.h"

#include <cmath>

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindEnvironmentHexColor.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/ModalChoosers.h"
#include "foundation/ui/PickedButton.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/look/MindLookStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The last part of a colour well's object name; the names do not depend on the language.
QString hexKey(MindEnvironmentCustomizeControls::ColorRow row)
{
    switch (row) {
    case MindEnvironmentCustomizeControls::ColorRow::canvas:
        return QStringLiteral("canvas");
    case MindEnvironmentCustomizeControls::ColorRow::accent:
        return QStringLiteral("accent");
    case MindEnvironmentCustomizeControls::ColorRow::text:
        return QStringLiteral("text");
    }
    return {};
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(MindLookStyle::captionSize());
    return font;
}

std::optional<QColor> systemColorChooser(QWidget *parent, const QColor &initial)
{
    return ModalChoosers::color(parent, initial);
}

// The default image chooser. It calls `done` before it returns, while a chooser set from outside
// may call it later. The filter lists what the installed image plugins can read: for png and jpg
// it ends in "(*.png *.jpg)".
void systemImageChooser(QWidget *parent, std::function<void(QString)> done)
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    const QString filter
        = mindText(u"mind.customize.imageFilter") + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')');
    done(ModalChoosers::openFileName(parent, mindText(u"mind.customize.chooseImageTitle"), {}, filter));
}

// A free function taking its arguments by value, so the path and the callback live in the
// coroutine's frame across the await. `controls` turns null when the panel is deleted meanwhile,
// but the store is written either way, so the store has to outlive the import.
QCoro::Task<void> runImport(QPointer<MindEnvironmentCustomizeControls> controls, MindEnvironmentPreferencesStore *prefs,
    QString path, std::function<void(const MindEnvironmentLocalImage::ImportOutcome &)> finished)
{
    const MindEnvironmentLocalImage::ImportOutcome outcome = co_await MindEnvironmentLocalImage::importFile(path);
    // After a failed import the flag stays as it was. After a good one it is set before `finished`
    // runs, so the refresh made there already sees the picture.
    if (!outcome.error) {
        prefs->setHasLocalBackgroundImage(true);
        prefs->scheduleCloudUpload();
    }
    if (controls)
        finished(outcome);
}

} // namespace

// The rows are built first and refresh() runs last, because it uses every control without a null
// check.
MindEnvironmentCustomizeControls::MindEnvironmentCustomizeControls(
    MindEnvironmentPreferencesStore &prefs, QWidget *parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_chooseColor(systemColorChooser)
    , m_chooseImage(systemImageChooser)
{
    setObjectName(QStringLiteral("mind-environment-customize"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);

    QLabel *title = MindLookStyle::label(u"mind.customize.title", MindLookStyle::subheadlineSize(), true);
    m_mutedLabels.append(title);
    layout->addWidget(title);
    layout->addWidget(colorRow(u"mind.customize.canvas", ColorRow::canvas));
    layout->addWidget(colorRow(u"mind.customize.accent", ColorRow::accent));
    layout->addWidget(colorRow(u"mind.customize.text", ColorRow::text));
    m_resetColors = new QPushButton(mindText(u"mind.customize.resetColors"));
    m_resetColors->setObjectName(QStringLiteral("mind-customize-reset-colors"));
    m_resetColors->setFont(captionFont(m_resetColors->font()));
    connect(m_resetColors, &QPushButton::clicked, this, [this] { m_prefs.clearColorOverrides(); });
    layout->addWidget(m_resetColors, 0, Qt::AlignLeft);

    // The lambdas below keep this pointer for as long as the rows live, so the store must outlive
    // the panel.
    MindEnvironmentPreferencesStore *p = &m_prefs;
    const QString percent = QStringLiteral("%");
    const QString px = QStringLiteral("px");
    // The bounds are in whole units of the setting. intensityRow() turns them into slider
    // positions and stores the new slider in the member passed to it.
    layout->addWidget(intensityRow(
        u"mind.customize.textureIntensity", m_texture, 0, 100, percent, [p] { return p->textureIntensity(); },
        [p](int v) { p->setTextureIntensity(v); }));
    layout->addWidget(intensityRow(
        u"mind.customize.glassBlur", m_glassBlur, 0, 40, px, [p] { return p->glassBlur(); },
        [p](int v) { p->setGlassBlur(v); }));
    layout->addWidget(intensityRow(
        u"mind.customize.panelOpacity", m_panelOpacity, 45, 100, percent, [p] { return p->panelOpacityPercent(); },
        [p](int v) { p->setPanelOpacityPercent(v); }));
    layout->addWidget(intensityRow(
        u"mind.customize.textScale", m_textScale, 85, 135, percent, [p] { return p->textScalePercent(); },
        [p](int v) { p->setTextScalePercent(v); }));

    // Each segment's id is the integer value of its enum case. The click handler casts it back,
    // and refresh() finds the button to check by the same number.
    QList<QPair<QString, int>> fonts;
    for (const MindEnvironmentFontChoice font : MindEnvironmentFontChoiceRawValues.all())
        fonts.append({QStringLiteral("mind.customize.font.") + toRaw(font), int(font)});
    layout->addWidget(segmentedRow(
        u"mind.customize.typography", m_fontGroup, fonts, [p](int v) { p->setFont(MindEnvironmentFontChoice(v)); }));
    QList<QPair<QString, int>> densities;
    for (const MindEnvironmentDensityChoice density : MindEnvironmentDensityChoiceRawValues.all())
        densities.append({QStringLiteral("mind.customize.density.") + toRaw(density), int(density)});
    layout->addWidget(segmentedRow(u"mind.customize.density", m_densityGroup, densities,
        [p](int v) { p->setDensity(MindEnvironmentDensityChoice(v)); }));
    // Here the ids are the stored intensity itself, 0 to 2.
    layout->addWidget(segmentedRow(u"mind.customize.effects", m_effectsGroup,
        {{QStringLiteral("mind.customize.effects.off"), 0}, {QStringLiteral("mind.customize.effects.calm"), 1},
            {QStringLiteral("mind.customize.effects.expressive"), 2}},
        [p](int v) { p->setEffectIntensity(v); }));

    QLabel *heading = MindLookStyle::label(u"mind.customize.localImage", MindLookStyle::captionSize(), true);
    m_mutedLabels.append(heading);
    layout->addWidget(heading);
    m_chooseImageButton = new QPushButton(mindText(u"mind.customize.chooseImage"));
    m_chooseImageButton->setObjectName(QStringLiteral("mind-customize-choose-image"));
    m_chooseImageButton->setFont(captionFont(m_chooseImageButton->font()));
    connect(m_chooseImageButton, &QPushButton::clicked, this, &MindEnvironmentCustomizeControls::chooseImage);
    layout->addWidget(m_chooseImageButton, 0, Qt::AlignLeft);
    m_errorLabel = plainLabel();
    m_errorLabel->setObjectName(QStringLiteral("mind-customize-image-error"));
    // The message is shown letter by letter, so characters that look like markup in it are not
    // interpreted.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QFont smallest = m_errorLabel->font();
    smallest.setPointSizeF(MindLookStyle::captionSize() * 0.92);
    m_errorLabel->setFont(smallest);
    layout->addWidget(m_errorLabel);

    // These rows make sense only with a picture, so they share one widget that refresh() shows or
    // hides as a whole.
    m_imageSection = new QWidget;
    auto *section = new QVBoxLayout(m_imageSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);
    m_position = new QComboBox;
    m_position->setObjectName(QStringLiteral("mind-customize-image-position"));
    // The raw value travels as item data: the handler below parses it back, and refresh() looks up
    // the row to select by it.
    for (const MindEnvironmentImagePosition position : MindEnvironmentImagePositionRawValues.all())
        m_position->addItem(
            mindText(QStringLiteral("mind.customize.imagePosition.") + MindEnvironmentImagePositions::name(position)),
            toRaw(position));
    // QComboBox emits activated for a choice by the user, not when the index is set from code.
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        m_prefs.setImagePosition(MindEnvironmentImagePositions::parse(m_position->itemData(index).toString()));
    });
    auto *positionRow = new QWidget;
    auto *positionLayout = new QHBoxLayout(positionRow);
    positionLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *positionLabel = MindLookStyle::label(u"mind.customize.imagePosition", MindLookStyle::captionSize(), false);
    m_mutedLabels.append(positionLabel);
    positionLayout->addWidget(positionLabel);
    positionLayout->addStretch(1);
    positionLayout->addWidget(m_position);
    section->addWidget(positionRow);
    section->addWidget(intensityRow(
        u"mind.customize.imageBlur", m_imageBlur, 0, 24, px, [p] { return p->imageBlur(); },
        [p](int v) { p->setImageBlur(v); }));
    section->addWidget(intensityRow(
        u"mind.customize.imageDim", m_imageDim, 0, 75, percent, [p] { return p->imageDimPercent(); },
        [p](int v) { p->setImageDimPercent(v); }));
    m_removeImage = new QPushButton(mindText(u"mind.customize.removeImage"));
    m_removeImage->setObjectName(QStringLiteral("mind-customize-remove-image"));
    m_removeImage->setFont(captionFont(m_removeImage->font()));
    connect(m_removeImage, &QPushButton::clicked, this, &MindEnvironmentCustomizeControls::removeImage);
    section->addWidget(m_removeImage, 0, Qt::AlignLeft);
    layout->addWidget(m_imageSection);

    // The handlers that change a colour or a slider do not refresh the panel themselves. Wells,
    // handles and read-outs follow when the store emits this signal.
    connect(
        &m_prefs, &MindEnvironmentPreferencesStore::overridesChanged, this, &MindEnvironmentCustomizeControls::refresh);
    // A change of appearance can alter the palette behind the wells and the inks of the labels
    // although no preference has changed.
    connect(&AppearanceStore::shared(), &AppearanceStore::appearanceChanged, this,
        &MindEnvironmentCustomizeControls::refresh);
    refresh();
}

// Takes effect at once. An empty provider brings back the colours of the application palette.
void MindEnvironmentCustomizeControls::setStyleColorsProvider(StyleColorsProvider provider)
{
    m_styleColors = std::move(provider);
    refresh();
}

int MindEnvironmentCustomizeControls::sliderValue(double position)
{
    return int(std::lround(position));
}

QColor MindEnvironmentCustomizeControls::shownColor(ColorRow row) const
{
    StyleColors style;
    if (m_styleColors) {
        style = m_styleColors();
    } else {
        const AppearancePalette palette = AppearanceStore::shared().palette();
        style = {palette.page, palette.accent, palette.bodyText};
    }
    // Each override is read on its own, so one that is missing or no colour falls back to the
    // style without touching the other two.
    switch (row) {
    case ColorRow::canvas:
        return MindEnvironmentHexColor::color(m_prefs.overrideBackgroundHex()).value_or(style.page);
    case ColorRow::accent:
        return MindEnvironmentHexColor::color(m_prefs.overrideAccentHex()).value_or(style.accent);
    case ColorRow::text:
        return MindEnvironmentHexColor::color(m_prefs.overrideBodyHex()).value_or(style.text);
    }
    return {};
}

void MindEnvironmentCustomizeControls::pickColor(ColorRow row, const QColor &color)
{
    const QString hex = MindEnvironmentHexColor::hex(color);
    switch (row) {
    case ColorRow::canvas:
        m_prefs.setBackgroundHex(hex);
        break;
    case ColorRow::accent:
        m_prefs.setAccentHex(hex);
        break;
    case ColorRow::text:
        m_prefs.setBodyHex(hex);
        break;
    }
}

QPushButton *MindEnvironmentCustomizeControls::colorWell(ColorRow row) const
{
    // The enum's value is the index, so a further ColorRow needs a larger m_wells and a place in
    // the list that refresh() walks through.
    return m_wells[int(row)];
}

QWidget *MindEnvironmentCustomizeControls::colorRow(QStringView labelKey, ColorRow row)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *label = MindLookStyle::label(labelKey, MindLookStyle::captionSize(), false);
    m_mutedLabels.append(label);
    layout->addWidget(label);
    layout->addStretch(1);
    auto *well = new QPushButton;
    well->setObjectName(QStringLiteral("mind-customize-color-") + hexKey(row));
    well->setAccessibleName(label->text());
    well->setFixedSize(44, 22);
    // The colour is looked up at the click, so the chooser opens with what the well shows at that
    // moment. A cancelled chooser leaves the store alone.
    connect(well, &QPushButton::clicked, this, [this, row] {
        if (const std::optional<QColor> picked = m_chooseColor(this, shownColor(row)))
            pickColor(row, *picked);
    });
    m_wells[int(row)] = well;
    layout->addWidget(well);
    return line;
}

// Builds a label, a slider and a read-out, and registers them with `value` so refresh() can fill
// them. For bounds 0 and 100 the slider runs from 0 to 10000; position 4260 stands for 42.6, and
// `set` receives 43.
QWidget *MindEnvironmentCustomizeControls::intensityRow(QStringView labelKey, QSlider *&slider, int low, int high,
    const QString &suffix, std::function<int()> value, std::function<void(int)> set)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *label = MindLookStyle::label(labelKey, MindLookStyle::captionSize(), false);
    label->setMinimumWidth(96);
    m_mutedLabels.append(label);
    layout->addWidget(label);
    slider = new QSlider(Qt::Horizontal);
    // The name ends in the last part of the key: "mind.customize.glassBlur" gives
    // "mind-customize-slider-glassBlur". Renaming a key renames the control too.
    slider->setObjectName(
        QStringLiteral("mind-customize-slider-") + labelKey.mid(labelKey.lastIndexOf(u'.') + 1).toString());
    slider->setAccessibleName(label->text());
    // Hundredths of the value, so the slider moves without steps.
    slider->setRange(low * kSliderSteps, high * kSliderSteps);
    // Connected after setRange() on purpose: with a lower bound of 45 the range moves a new slider
    // from 0 to 4500, and a connection made earlier would write that 45 to the store.
    connect(slider, &QSlider::valueChanged, this,
        [set](int position) { set(sliderValue(double(position) / kSliderSteps)); });
    layout->addWidget(slider, 1);
    auto *readout = plainLabel();
    readout->setFixedWidth(44);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = captionFont(readout->font());
    readout->setFont(digits);
    layout->addWidget(readout);
    // The handle and read-out have no stored value yet; the next refresh() gives them one.
    m_sliders.append({slider, readout, suffix, std::move(value)});
    return line;
}

// Builds a label and a row of buttons of which one at a time is checked. The group belongs to the
// returned row and goes with it, and `group` receives the pointer that refresh() uses.
QWidget *MindEnvironmentCustomizeControls::segmentedRow(
    QStringView labelKey, QButtonGroup *&group, const QList<QPair<QString, int>> &choices, std::function<void(int)> set)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *label = MindLookStyle::label(labelKey, MindLookStyle::captionSize(), false);
    m_mutedLabels.append(label);
    layout->addWidget(label);
    layout->addStretch(1);
    group = new QButtonGroup(line);
    group->setExclusive(true);
    for (const auto &[key, id] : choices) {
        auto *segment = new QToolButton;
        segment->setText(mindText(key));
        segment->setCheckable(true);
        segment->setFont(captionFont(segment->font()));
        segment->setObjectName(QStringLiteral("mind-customize-segment-") + key.mid(key.lastIndexOf(u'.') + 1));
        group->addButton(segment, id);
        layout->addWidget(segment);
    }
    onPicked(group, this, [set](int id) { set(id); });
    return line;
}

bool MindEnvironmentCustomizeControls::imageSectionShown() const
{
    // isHidden() tells whether the section itself was hidden, so the answer also holds while the
    // panel or its window is not on screen.
    return !m_imageSection->isHidden();
}

QString MindEnvironmentCustomizeControls::readout(QSlider *slider) const
{
    for (const SliderRow &row : m_sliders) {
        if (row.slider == slider)
            return row.readout->text();
    }
    // A slider that has no row here, or a null one, gives an empty text.
    return {};
}

void MindEnvironmentCustomizeControls::chooseImage()
{
    // The chooser may answer after the panel is gone, so the callback holds a guarded pointer
    // instead of `this`.
    QPointer<MindEnvironmentCustomizeControls> self(this);
    m_chooseImage(this, [self](const QString &path) {
        // A cancelled picker changes nothing, the error included.
        if (self && !path.isEmpty())
            self->importImage(path);
    });
}

// Starts the import and returns without waiting for it. The button stays disabled until the import
// ends, which keeps the user from starting a second one beside it. `done` is not called if the
// panel is deleted before that.
void MindEnvironmentCustomizeControls::importImage(const QString &path, std::function<void()> done)
{
    m_importing = true;
    m_chooseImageButton->setEnabled(false);
    QPointer<MindEnvironmentCustomizeControls> self(this);
    detach(runImport(self, &m_prefs, path,
               [self, done](const MindEnvironmentLocalImage::ImportOutcome &outcome) {
                   // `self` needs no test here, because runImport() calls this only while the
                   // panel exists.
                   self->m_importing = false;
                   self->m_chooseImageButton->setEnabled(true);
                   // Set from every outcome, so an earlier message does not outlast the next
                   // import.
                   self->m_imageError = MindEnvironmentLocalImage::describe(outcome);
                   // A failed import changes no preference, so no signal of the store would bring
                   // the message on screen.
                   self->refresh();
                   if (done)
                       done();
               }),
        QStringLiteral("Mind background import"));
}

// Deals with the local file, the flag and the copy in the cloud. The panel is not refreshed here;
// the image section follows the flag at the next refresh().
void MindEnvironmentCustomizeControls::removeImage()
{
    MindEnvironmentLocalImage::remove();
    m_prefs.setHasLocalBackgroundImage(false);
    m_prefs.scheduleCloudDelete();
}

// Brings every control to the stored values and the colours in force. It may run at any time and
// repeatedly, also in the middle of a drag, since it writes nothing to the store.
void MindEnvironmentCustomizeControls::refresh()
{
    for (const ColorRow row : {ColorRow::canvas, ColorRow::accent, ColorRow::text}) {
        const QColor color = shownColor(row);
        m_wells[int(row)]->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; "
                                                        "border-radius: 5px; }")
                                             .arg(color.name(), palette().color(QPalette::Mid).name()));
        m_wells[int(row)]->setToolTip(MindEnvironmentHexColor::hex(color));
    }
    // Asks whether an override is stored, not whether it is a readable colour, so one that
    // shownColor() passes over can still be reset.
    m_resetColors->setVisible(
        m_prefs.overrideBackgroundHex() || m_prefs.overrideAccentHex() || m_prefs.overrideBodyHex());

    const QColor value = MindLookStyle::readableWhite(0.92, 4.5);
    for (const SliderRow &row : m_sliders) {
        // During a drag to position 4260 the store holds 43. The position rounds to 43 as well, so
        // the handle stays at 4260 instead of jumping to 4300. If the store then changes to 50,
        // the handle moves to 5000.
        const int current = row.value();
        // Only a position that rounds to another value moves the handle, so a drag is not undone.
        if (sliderValue(double(row.slider->value()) / kSliderSteps) != current) {
            // Without the blocker, moving the handle would call the row's setter from within a
            // refresh.
            const QSignalBlocker quiet(row.slider);
            row.slider->setValue(current * kSliderSteps);
        }
        // The read-out takes the store's value, not the handle's, so it shows what is really in
        // force.
        row.readout->setText(QString::number(current) + row.suffix);
        MindLookStyle::setTextColor(row.readout, value);
    }
    // Checks the button with this id, and the exclusive group releases the one before it. An id
    // without a button leaves the selection as it is.
    const auto check = [](QButtonGroup *group, int id) {
        if (QAbstractButton *button = group->button(id)) {
            const QSignalBlocker quiet(group);
            button->setChecked(true);
        }
    };
    check(m_fontGroup, int(m_prefs.font()));
    check(m_densityGroup, int(m_prefs.density()));
    check(m_effectsGroup, m_prefs.effectIntensity());

    // Red that still reads on the panel's ground.
    QList<QColor> grounds = MindLookStyle::textSurfaces();
    // The message stands on the panel's own ground, so the window colour has to be in the list
    // before the ink is chosen against it.
    grounds.append(palette().color(QPalette::Window));
    MindLookStyle::setTextColor(m_errorLabel, ReadableInk::nearest(grounds, QColor(0xe5, 0x48, 0x4d), 4.5));
    m_errorLabel->setText(m_imageError);
    m_errorLabel->setVisible(!m_imageError.isEmpty());
    m_imageSection->setVisible(m_prefs.hasLocalBackgroundImage());
    {
        const QSignalBlocker quiet(m_position);
        // A position that is not in the list gives index -1, which leaves the box without a
        // selection.
        m_position->setCurrentIndex(m_position->findData(toRaw(m_prefs.imagePosition())));
    }
    // Covers the labels the constructor and the row builders added to m_mutedLabels. A new caption
    // has to be added there too, or it keeps its old ink when the appearance changes.
    const QColor muted = MindLookStyle::readableWhite(0.55, 3);
    for (QLabel *label : m_mutedLabels)
        MindLookStyle::setTextColor(label, muted);
}

} // namespace murmela

#include "moc_MindEnvironmentCustomizeControls.cpp"
