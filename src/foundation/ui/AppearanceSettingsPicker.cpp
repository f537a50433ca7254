/*
 * Builds a theme picker from a row of large cards and a foldable row of small chips. A user's pick
 * goes through choose(), which calls setSelection() and then the caller's handler. A change
 * signalled by the appearance store enters at setSelection() and so skips the handler. The
 * buttons' check marks, the toggle's text and the row's visibility are derived in refresh() from
 * m_selection and m_advancedOpen, so code that changes either must call it afterwards.
 */
#include "foundation/ui/AppearanceSettingsPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/ThemeChoice.h"
#include "foundation/navigation/UiText.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/ui/AppearanceSwatch.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Opacity runs from 0 to 1. Starting from the widget's text colour makes a faint tint that
// contrasts with the window in a light or a dark scheme.
QColor primaryAt(const QWidget *widget, double opacity)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

// The theme's accents where they suit the window's scheme, else the plain light or dark ones: a
// light theme's soft accent under a dark window's light text would not be readable.
AppearancePalette accentsFor(const QWidget *widget, const AppearancePalette &theme)
{
    // Lightness below 0.5 counts as dark for the window and the theme's page alike. A window at
    // 0.2 with a page at 0.9 disagree, so the plain dark accents are used; with a page at 0.1 the
    // theme's own are kept.
    const bool windowDark = widget->palette().color(QPalette::Window).lightnessF() < 0.5;
    if (windowDark == (theme.page.lightnessF() < 0.5))
        return theme;
    return windowDark ? AppearancePalette::dark() : AppearancePalette::light();
}

QFont scaledFont(const QFont &base, double scale, QFont::Weight weight)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1, which cannot be scaled; such a font only
    // changes weight. A 10 point font at 0.8 becomes 8 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

// A large choice: the theme's swatch, name and one-line description.
class ThemeButton final : public QAbstractButton
{
public:
    ThemeButton(UiTheme theme, AppearanceStore &appearance, QWidget *parent)
        : QAbstractButton(parent)
        , m_appearance(appearance)
    {
        AccessibleChoice::markExclusive(this);
        setCheckable(true);
        // paintEvent() does not draw this text. It serves as the button's accessible name, and the
        // name label below is filled from it.
        setText(uiText(UiThemes::l10nKey(theme)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        // The layout is already installed on the button, so a widget added without a parent
        // becomes the button's child and is deleted with it.
        layout->addWidget(new AppearanceSwatch(theme, appearance));
        auto *name = plainLabel(text());
        name->setFont(scaledFont(font(), 0.92, QFont::DemiBold));
        auto *description = plainLabel(uiText(UiThemes::l10nDescKey(theme)));
        description->setFont(scaledFont(font(), 0.8, QFont::Normal));
        description->setForegroundRole(QPalette::PlaceholderText);
        description->setWordWrap(true);
        for (QLabel *label : {name, description}) {
            // Lets the mouse through, so a click on the text lands on the button beneath.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(label);
        }
        // Takes up spare height, so a card with a short description keeps its contents at the top.
        layout->addStretch();
        // update() only schedules a repaint; paintEvent() then reads the palette afresh, so no
        // colours are stored in the button.
        connect(&appearance, &AppearanceStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppearancePalette palette = accentsFor(this, m_appearance.palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const qreal width = selected ? 2 : 1;
        // A pen is centred on its path, so the shape moves in by half the pen's width to keep the
        // stroke inside the widget: 1 for the selected border of 2, and 0.5 for the border of 1.
        const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(shape, 12, 12);
        QColor fill = palette.accentSoft;
        fill.setAlphaF(0.65f);
        painter.fillPath(path, selected ? fill : primaryAt(this, 0.04));
        painter.setPen(QPen(selected ? palette.accent : primaryAt(this, 0.12), width));
        painter.drawPath(path);
    }

private:
    // Held by reference, so the store must outlive the button.
    AppearanceStore &m_appearance;
};

// A small choice: the theme's name in a capsule.
class ThemeChip final : public QAbstractButton
{
public:
    ThemeChip(UiTheme theme, AppearanceStore &appearance, QWidget *parent)
        : QAbstractButton(parent)
        , m_appearance(appearance)
    {
        AccessibleChoice::markExclusive(this);
        setCheckable(true);
        setText(uiText(UiThemes::l10nKey(theme)));
        setFont(scaledFont(font(), 0.85, QFont::DemiBold));
        connect(&appearance, &AppearanceStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        // Leaves 10 on each side and 6 above and below the name: a text of 60 by 16 gives a chip
        // of 80 by 28.
        return {text.width() + 20, text.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppearancePalette palette = accentsFor(this, m_appearance.palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // A radius of half the height makes the ends half circles: a chip 28 high has a shape 27
        // high and a radius of 13.5.
        path.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(path, selected ? palette.accentSoft : primaryAt(this, 0.05));
        painter.setPen(QPen(selected ? palette.accent : primaryAt(this, 0.12), 1));
        painter.drawPath(path);
        // Without this the name would be drawn with the border's pen. The local variable hides the
        // widget's palette() method, hence the explicit this.
        painter.setPen(this->palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    AppearanceStore &m_appearance;
};

} // namespace

AppearanceSettingsPicker::AppearanceSettingsPicker(
    UiTheme selection, SelectHandler onSelect, AppearanceStore &appearance, bool advancedOpen, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_onSelect(std::move(onSelect))
    , m_appearance(appearance)
    , m_advancedOpen(advancedOpen)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *heading = plainLabel(uiText(QStringLiteral("settings.appearance.primaryGroup")));
    heading->setFont(scaledFont(font(), 0.92, QFont::DemiBold));
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);

    auto *primaryRow = new QHBoxLayout;
    primaryRow->setSpacing(10);
    for (UiTheme theme : UiThemes::primaryThemes) {
        auto *button = new ThemeButton(theme, appearance, this);
        // The first lambda reads m_selection when it is called, so its answer follows later
        // changes. The theme is captured by value because the loop variable is gone by then.
        onCheckedByUser(
            button, this, [this, theme] { return ThemeChoice::isShownSelected(theme, m_selection); },
            [this, theme](bool) { choose(theme); });
        m_primary[theme] = button;
        primaryRow->addWidget(button);
    }
    layout->addLayout(primaryRow);

    // Created without text, since the wording depends on whether the row is open; refresh() sets
    // it.
    m_toggle = new QPushButton;
    m_toggle->setFlat(true);
    m_toggle->setFont(scaledFont(font(), 0.85, QFont::Medium));
    m_toggle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_toggle, &QPushButton::clicked, this, [this] { setAdvancedOpen(!m_advancedOpen); });
    layout->addWidget(m_toggle);

    // A widget and not a bare layout, so refresh() can hide or show all the chips with a single
    // call.
    m_advancedRow = new QWidget;
    auto *chipRow = new QHBoxLayout(m_advancedRow);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (UiTheme theme : UiThemes::advancedThemes) {
        auto *chip = new ThemeChip(theme, appearance, m_advancedRow);
        onCheckedByUser(
            chip, this, [this, theme] { return ThemeChoice::isShownSelected(theme, m_selection); },
            [this, theme](bool) { choose(theme); });
        m_chips[theme] = chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    layout->addWidget(m_advancedRow);

    auto *hint = plainLabel(uiText(QStringLiteral("settings.appearance.hint")));
    hint->setFont(scaledFont(font(), 0.85, QFont::Normal));
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // A theme chosen elsewhere (the window chrome's menu, a sync) is the one in force: its card shows it.
    connect(&m_appearance, &AppearanceStore::themeChanged, this, [this](UiTheme theme) {
        // choose() stores the theme before it runs the handler. If the handler passes the theme on
        // to the store, the signal coming back finds it already selected and stops here, so
        // selectionChanged is not sent a second time.
        if (theme != m_selection)
            setSelection(theme);
    });
    // Comes last because it uses the buttons, the toggle and the chip row, which must all exist by
    // now.
    refresh();
}

void AppearanceSettingsPicker::setSelection(UiTheme theme)
{
    m_selection = theme;
    // Opens the row so that the selected chip can be seen. A primary theme leaves the row as it
    // was, open or folded.
    if (UiThemes::isAdvanced(theme))
        m_advancedOpen = true;
    refresh();
    // Sent even when the theme is the same as before, and after refresh(), so listeners find the
    // buttons up to date.
    Q_EMIT selectionChanged(theme);
}

QAbstractButton *AppearanceSettingsPicker::primaryButton(UiTheme theme) const
{
    const auto it = m_primary.find(theme);
    // Null for a theme that has no card, such as one shown only as a chip.
    return it == m_primary.end() ? nullptr : it->second;
}

QAbstractButton *AppearanceSettingsPicker::advancedChip(UiTheme theme) const
{
    const auto it = m_chips.find(theme);
    return it == m_chips.end() ? nullptr : it->second;
}

void AppearanceSettingsPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Derived again from the selection at each show event, so a row unfolded by hand over a
    // primary theme is folded the next time the picker is shown.
    m_advancedOpen = UiThemes::isAdvanced(m_selection);
    refresh();
}

void AppearanceSettingsPicker::choose(UiTheme theme)
{
    // Choosing the current theme again repeats the whole choice.
    setSelection(theme);
    // Runs after the picker has taken on the new theme, so a handler that reads the selection gets
    // the new one.
    if (m_onSelect)
        m_onSelect(theme);
}

void AppearanceSettingsPicker::setAdvancedOpen(bool open)
{
    m_advancedOpen = open;
    refresh();
}

void AppearanceSettingsPicker::refresh()
{
    // Goes through all the buttons and not just the new choice, so the one checked before loses
    // its mark.
    for (const auto &[theme, button] : m_primary)
        button->setChecked(ThemeChoice::isShownSelected(theme, m_selection));
    for (const auto &[theme, chip] : m_chips)
        chip->setChecked(ThemeChoice::isShownSelected(theme, m_selection));
    m_toggle->setText(uiText(m_advancedOpen ? QStringLiteral("settings.appearance.advancedHide")
                                            : QStringLiteral("settings.appearance.advancedShow")));
    m_advancedRow->setVisible(m_advancedOpen);
}

} // namespace murmela

#include "moc_AppearanceSettingsPicker.cpp"
