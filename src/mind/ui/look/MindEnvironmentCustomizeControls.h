#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "mind/appearance/MindEnvironmentPreferencesStore.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace murmela {

// The environment on top of the reading style: three colours, texture, glass blur, panel
// opacity, text size, typeface, density, motion, and an own background picture with its
// position, blur and dimming. Keeps no setting of its own: every control shows the store's value
// and hands changes to its setters; it imports or removes the picture itself (off the main
// thread) and shows the import's error. Main thread.
class MindEnvironmentCustomizeControls final : public QWidget
{
    Q_OBJECT

public:
    enum class ColorRow { canvas, accent, text };

    // The colours of the reading style in force that the colour rows show without an override.
    struct StyleColors
    {
        QColor page;
        QColor accent;
        QColor text;
    };
    using StyleColorsProvider = std::function<StyleColors()>;
    // Asks for a colour starting at `initial`; none when cancelled.
    using ColorChooser = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
    // Asks for a picture file and hands its path (empty when cancelled) to `done`.
    using ImageChooser = std::function<void(QWidget *parent, std::function<void(QString)> done)>;

    explicit MindEnvironmentCustomizeControls(MindEnvironmentPreferencesStore &prefs, QWidget *parent = nullptr);

    // The reading style's colours; until one is set, the application palette's page, accent and text.
    void setStyleColorsProvider(StyleColorsProvider provider);
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }
    void setImageChooser(ImageChooser chooser) { m_chooseImage = std::move(chooser); }

    // The colour a row shows: its override when that is a colour, else the style's.
    QColor shownColor(ColorRow row) const;
    // What picking `color` in a row does: its sRGB hex goes to the row's setter.
    void pickColor(ColorRow row, const QColor &color);
    // Imports the picture at `path`; `done` runs when it has ended (tests).
    void importImage(const QString &path, std::function<void()> done = {});
    void removeImage();
    // The error of the last import; empty when none.
    QString imageError() const { return m_imageError; }
    bool importing() const { return m_importing; }

    // A slider position rounded half away from zero: 12.5 gives 13, 12.49 gives 12.
    static int sliderValue(double position);
    // The slider positions are hundredths of the value.
    static constexpr int kSliderSteps = 100;

    QPushButton *colorWell(ColorRow row) const;
    QPushButton *resetColorsButton() const { return m_resetColors; }
    QSlider *textureSlider() const { return m_texture; }
    QSlider *glassBlurSlider() const { return m_glassBlur; }
    QSlider *panelOpacitySlider() const { return m_panelOpacity; }
    QSlider *textScaleSlider() const { return m_textScale; }
    QSlider *imageBlurSlider() const { return m_imageBlur; }
    QSlider *imageDimSlider() const { return m_imageDim; }
    // The read-out beside `slider` ("82%").
    QString readout(QSlider *slider) const;
    QButtonGroup *fontPicker() const { return m_fontGroup; }
    QButtonGroup *densityPicker() const { return m_densityGroup; }
    QButtonGroup *effectsPicker() const { return m_effectsGroup; }
    QPushButton *chooseImageButton() const { return m_chooseImageButton; }
    QLabel *imageErrorLabel() const { return m_errorLabel; }
    QComboBox *imagePositionPicker() const { return m_position; }
    QPushButton *removeImageButton() const { return m_removeImage; }
    // Rows 16 to 19: the picture's position, blur, dimming and removal.
    bool imageSectionShown() const;

private:
    struct SliderRow
    {
        QSlider *slider;
        QLabel *readout;
        QString suffix;
        std::function<int()> value;
    };

    void refresh();
    QWidget *colorRow(QStringView labelKey, ColorRow row);
    QWidget *intensityRow(QStringView labelKey, QSlider *&slider, int low, int high, const QString &suffix,
        std::function<int()> value, std::function<void(int)> set);
    QWidget *segmentedRow(QStringView labelKey, QButtonGroup *&group, const QList<QPair<QString, int>> &choices,
        std::function<void(int)> set);
    void chooseImage();

    MindEnvironmentPreferencesStore &m_prefs;
    StyleColorsProvider m_styleColors;
    ColorChooser m_chooseColor;
    ImageChooser m_chooseImage;
    QString m_imageError;
    bool m_importing = false;

    QList<QLabel *> m_mutedLabels;
    QList<SliderRow> m_sliders;
    QPushButton *m_wells[3] = {};
    QPushButton *m_resetColors;
    QSlider *m_texture = nullptr;
    QSlider *m_glassBlur = nullptr;
    QSlider *m_panelOpacity = nullptr;
    QSlider *m_textScale = nullptr;
    QSlider *m_imageBlur = nullptr;
    QSlider *m_imageDim = nullptr;
    QButtonGroup *m_fontGroup = nullptr;
    QButtonGroup *m_densityGroup = nullptr;
    QButtonGroup *m_effectsGroup = nullptr;
    QPushButton *m_chooseImageButton;
    QLabel *m_errorLabel;
    QWidget *m_imageSection;
    QComboBox *m_position;
    QPushButton *m_removeImage;
};

} // namespace murmela
