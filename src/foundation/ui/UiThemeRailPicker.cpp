/*
 * Offers the themes as checkable menu entries under a button that shows the current theme's name.
 * A chosen entry goes to the appearance store, and refresh() reads the store back into the check
 * marks, the button text and, in the full form, the title and icon colours. It runs at the end of
 * construction, when the menu is about to open and when the store reports a change, so the widget
 * keeps no theme of its own.
 */
#include "foundation/ui/UiThemeRailPicker.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindChromeColors.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/appearance/ThemeChoice.h"
#include "foundation/navigation/UiText.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// Each theme entry carries its theme as an int under this name; action() and refresh() read it
// back.
const char *const kThemeProperty = "murmelaTheme";

// The desktop's theme icon, else our own palette drawn in `tint` (when valid).
QIcon paletteIcon(const QColor &tint)
{
    // A desktop icon is returned as it is, without the tint.
    const QIcon themed = themedIcon(QStringLiteral("preferences-desktop-theme"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap = QIcon(QStringLiteral(":/icons/paintpalette.svg")).pixmap(12, 12);
    if (tint.isValid()) {
        QPainter painter(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so the fill takes the icon's
        // shape. The painter has to end, here with the block, before the pixmap is used for the
        // icon.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
    }
    return QIcon(pixmap);
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Both roles are set because labels take their text colour from WindowText and buttons from
    // ButtonText.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace

UiThemeRailPicker::UiThemeRailPicker(bool compact, AppearanceStore &appearance, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_appearance(appearance)
    , m_button(new InstantMenuButton)
    , m_menu(new QMenu(this))
{
    const QString title = uiText(QStringLiteral("settings.appearance.title"));
    setAccessibleName(title);
    setToolTip(uiText(QStringLiteral("settings.appearance.hint")));

    for (const auto &group : {UiThemes::primaryThemes, UiThemes::advancedThemes}) {
        // The menu is empty for the first group, so a separator comes between the groups and not
        // at the top.
        if (!m_menu->isEmpty())
            m_menu->addSeparator();
        for (UiTheme theme : group) {
            QAction *item = m_menu->addAction(uiText(UiThemes::l10nKey(theme)));
            item->setCheckable(true);
            item->setProperty(kThemeProperty, int(theme));
            // Triggering a checkable action toggles its own mark, whatever the store then holds;
            // refresh() on aboutToShow sets the marks right before the menu is seen again.
            connect(item, &QAction::triggered, this, [this, theme] { m_appearance.chooseAndPersist(theme); });
        }
    }
    m_button->setObjectName(QStringLiteral("ui-theme-rail-button"));
    m_button->setMenu(m_menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAutoRaise(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    // The full form scales the inherited font to 85 %, 10 pt to 8.5 pt. A font sized in pixels
    // reports a point size of -1 and is left at its size.
    if (compact)
        label.setPixelSize(10);
    else if (label.pointSizeF() > 0)
        label.setPointSizeF(label.pointSizeF() * 0.85);
    m_button->setFont(label);

    auto *layout = new QHBoxLayout(this);
    if (compact) {
        layout->setContentsMargins(0, 0, 0, 0);
    } else {
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(6);
        m_icon = plainLabel();
        // Untinted for now; the refresh() that ends the constructor replaces it with one in the
        // label colour.
        m_icon->setPixmap(paletteIcon(QColor()).pixmap(12, 12));
        m_title = plainLabel(title);
        QFont titleFont = m_button->font();
        titleFont.setWeight(QFont::Medium);
        m_title->setFont(titleFont);
        layout->addWidget(m_icon);
        layout->addWidget(m_title);
    }
    // The button was created without a parent; adding it to this widget's layout gives it one,
    // which then owns it.
    layout->addWidget(m_button);

    connect(m_menu, &QMenu::aboutToShow, this, &UiThemeRailPicker::refresh);
    connect(&appearance, &AppearanceStore::appearanceChanged, this, &UiThemeRailPicker::refresh);
    refresh();
}

QAction *UiThemeRailPicker::action(UiTheme theme) const
{
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *item : actions) {
        // Separators are skipped because they lack the property: toInt() would give 0 for them and
        // could match the theme whose value is 0.
        if (!item->isSeparator() && item->property(kThemeProperty).toInt() == int(theme))
            return item;
    }
    return nullptr;
}

QColor UiThemeRailPicker::labelColor() const
{
    const MindChromeColors chrome = MindChromeColors::current(m_appearance.palette());
    return MindColorContrast::readable(chrome.textSurfaces, QColor::fromRgbF(1, 1, 1, 0.55f), 3);
}

QColor UiThemeRailPicker::backgroundColor() const
{
    return MindChromeColors::current(m_appearance.palette()).readingStyleInset;
}

void UiThemeRailPicker::paintEvent(QPaintEvent *)
{
    // The compact form has no panel of its own, so what lies behind it shows through.
    if (m_compact)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel so that the 1 px outline, centred on the path, lies on whole pixels
    // inside the widget: at a width of 100 the path runs from 0.5 to 99.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, backgroundColor());
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.drawPath(path);
}

void UiThemeRailPicker::refresh()
{
    const UiTheme current = m_appearance.theme();
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *item : actions) {
        // The match is left to isShownSelected() instead of comparing the two themes here, so a
        // change in which entry stands for a theme belongs there.
        if (!item->isSeparator())
            item->setChecked(ThemeChoice::isShownSelected(UiTheme(item->property(kThemeProperty).toInt()), current));
    }
    m_button->setText(uiText(UiThemes::l10nKey(current)));
    // m_title and m_icon are created together in the full form and both stay null in the compact
    // one, so one test covers both.
    if (m_title) {
        const QColor color = labelColor();
        setTextColor(m_title, color);
        m_icon->setPixmap(paletteIcon(color).pixmap(12, 12));
    }
    // paintEvent() reads the background from the store's palette, so a theme change needs a
    // repaint as well.
    update();
}

} // namespace murmela

#include "moc_UiThemeRailPicker.cpp"
