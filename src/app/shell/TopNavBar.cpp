/*
 * Draws a bar of section tabs, a More button with a menu, and an underline beneath the active one,
 * and turns clicks into navigation requests. The stores signal a change, refresh() reads them all
 * again and gives each tab its face, the row is laid out, and placeUnderline() then reads the
 * resulting geometry, so that order matters. A click on a tab only asks NavigationOrchestrator;
 * the highlight moves when setActiveSection() is called. Hand-painted colours follow the palette
 * at each paint, while those in style sheets are written again by applyColours().
 */
#include "app/shell/TopNavBar.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>

#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/appearance/InkedIcon.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/TextContrast.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// The heights add up: a face is kRowHeight plus 2 for the underline, 38, and the row's margins of
// 1 above and below make 40. Change one and the others must follow.
constexpr int kBarHeight = 40;
constexpr int kRowHeight = 36;
constexpr int kIconSize = 14;
constexpr int kDotSize = 5;
constexpr int kUnderlineInset = 8;
constexpr int kUnderlineMs = 220;

// The faces' inner padding is also half the gap between two faces.
constexpr int kPadding = Grid::margin;
constexpr int kCollapsedPadding = Grid::spacing;
constexpr int kIconGap = Grid::small;

const QColor kDotOrange(255, 149, 0);
const QColor kDotError(255, 69, 58);
const QColor kCtaYellow = QColor::fromRgbF(0.95f, 0.78f, 0.18f);

QColor withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// Writes a colour for a style sheet with its alpha, which QColor::name() would drop: (255, 149, 0)
// at 0.85 becomes "rgba(255,149,0,0.85)".
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 2);
}

// Used both to measure and to paint a title; a different font in either place would clip the text
// or leave a gap. The active weight is heavier, so a tab's width can change when it becomes
// active.
QFont faceFont(bool active)
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(active ? QFont::DemiBold : QFont::Medium);
    return font;
}

} // namespace

QIcon navigationIcon(const QString &systemImage)
{
    // Desktop icons of the same meaning; the others have no freedesktop counterpart.
    static const QHash<QString, QString> themed {
        {QStringLiteral("house"), QStringLiteral("go-home")},
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic")},
        {QStringLiteral("character.book.closed"), QStringLiteral("accessories-dictionary")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("mail-message-new")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("globe"), QStringLiteral("web-browser")},
    };
    // The bundled icon is named after `systemImage` itself, so a name without an entry in the
    // table, such as "ellipsis", needs its own SVG under that name.
    const QIcon bundled(QStringLiteral(":/icons/nav/%1.svg").arg(systemImage));
    const QString name = themed.value(systemImage);
    return name.isEmpty() ? bundled : themedIcon(name, bundled);
}

// TabFocus lets the Tab key reach the button, while a mouse click leaves the keyboard focus where
// it was.
TopNavTab::TopNavTab(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// Takes the whole look at once. The title, the active weight and the collapsed flag all feed
// sizeHint(), so the layout has to be told with updateGeometry() as well as the face repainted.
void TopNavTab::setFace(const QString &title, const QString &systemImage, bool active, NavDot dot, bool collapsed)
{
    m_title = title;
    m_systemImage = systemImage;
    m_active = active;
    m_dot = dot;
    m_collapsed = collapsed;
    setText(title);
    updateGeometry();
    update();
}

QSize TopNavTab::sizeHint() const
{
    // Measured in the face's own font, so that every gap between two titles is the same.
    const int padding = m_collapsed ? kCollapsedPadding : kPadding;
    // A title 50 pixels wide gives 2 * kPadding + 14 + kIconGap + 50; collapsed, the title and its
    // gap drop out and the narrower padding applies.
    int width = 2 * padding + kIconSize;
    if (!m_collapsed)
        width += kIconGap + QFontMetrics(faceFont(m_active)).horizontalAdvance(m_title);
    return {width, kRowHeight + 2};
}

// Must use the same padding, gap and font as sizeHint(). The base class paints nothing here, so
// the icon, dot and title below are the entire face.
void TopNavTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor foreground = m_active ? text : withAlpha(text, 0.6);
    const int padding = m_collapsed ? kCollapsedPadding : kPadding;
    // Centred in kRowHeight, not in the full height, to keep the bottom 2 pixels for the
    // underline: (36 - 14) / 2 puts the icon's top at 11.
    const QRect iconRect(padding, (kRowHeight - kIconSize) / 2, kIconSize, kIconSize);
    painter.drawPixmap(iconRect,
        inkedPixmap(
            QStringLiteral("nav/") + m_systemImage, [this] { return navigationIcon(m_systemImage); }, kIconSize,
            foreground, devicePixelRatioF()));
    if (m_dot != NavDot::None) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot == NavDot::SaveFailed ? kDotError : kDotOrange);
        // QRect::right() is the last pixel inside, hence the + 1. With the icon's left edge at p,
        // the dot spans p + 11 to p + 16, 2 pixels beyond the icon's right edge, and starts 2
        // above its top.
        painter.drawEllipse(QRectF(iconRect.right() + 1 - kDotSize + 2, iconRect.top() - 2, kDotSize, kDotSize));
    }
    // Leaves only after the dot is drawn, so a collapsed tab still shows it.
    if (m_collapsed)
        return;
    painter.setFont(faceFont(m_active));
    painter.setPen(foreground);
    // At the hinted width this leaves exactly the title's measured advance between the gap and the
    // right padding.
    const QRect textRect(
        iconRect.right() + 1 + kIconGap, 0, width() - iconRect.right() - 1 - kIconGap - padding, kRowHeight);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_title);
}

// The registry, stores and preferences are kept by reference and read at every refresh, so they
// must outlive the bar.
TopNavBar::TopNavBar(NavigationSection activeSection, DirtyStateRegistry &dirtyRegistry,
    SelfCaptureOutboxBadgeStore &selfOutboxBadge, AppLanguageStore &languageStore, NavRailPreferences &prefs,
    QWidget *parent)
    : QWidget(parent)
    , m_activeSection(activeSection)
    , m_dirtyRegistry(dirtyRegistry)
    , m_selfOutboxBadge(selfOutboxBadge)
    , m_languageStore(languageStore)
    , m_prefs(prefs)
{
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Decided once, from the section the bar is built with; setActiveSection() neither adds nor
    // removes the brand. m_brand and m_divider are created together, which sizeHint() relies on.
    if (activeSection == NavigationSection::Mind) {
        m_brand = new QWidget(this);
        m_brand->setObjectName(QStringLiteral("mind-topnav-brand"));
        auto *brand = new QHBoxLayout(m_brand);
        brand->setContentsMargins(12, 0, 0, 0);
        brand->setSpacing(8);
        auto *bolt = plainLabel(m_brand);
        bolt->setPixmap(inkedPixmap(
            QStringLiteral("nav/bolt.fill"), [] { return QIcon(QStringLiteral(":/icons/nav/bolt.fill.svg")); }, 11,
            kCtaYellow, devicePixelRatioF()));
        auto *name = plainLabel(QStringLiteral("Murmela Mind"), m_brand);
        QFont nameFont = name->font();
        nameFont.setPixelSize(12);
        nameFont.setWeight(QFont::DemiBold);
        name->setFont(nameFont);
        auto *badge = plainLabel(m_brand);
        // refresh() and applyColours() find the badge by this name to set its text and colours, so
        // all three places must agree on it.
        badge->setObjectName(QStringLiteral("mind-topnav-badge"));
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        brand->addWidget(bolt, 0, Qt::AlignVCenter);
        brand->addWidget(name, 0, Qt::AlignVCenter);
        brand->addWidget(badge, 0, Qt::AlignVCenter);
        layout->addWidget(m_brand);
        m_divider = new QWidget(this);
        // The style sheet's left margin of 6 and its 1 pixel border leave 6 on the right: 6 + 1 +
        // 6 = 13. The same 13 is added in sizeHint().
        m_divider->setFixedSize(13, 18);
        layout->addWidget(m_divider);
    }

    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setFixedHeight(kBarHeight);
    // Not a stop of its own in the Tab order: the tabs inside are.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    // Transparent over the bar without a style sheet, under which the tabs would keep the
    // palette they were first shown with.
    m_scroller->viewport()->setAutoFillBackground(false);
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it.
    m_row = new QWidget;
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(Grid::spacing, 1, Grid::spacing, 1);
    row->setSpacing(0);
    for (std::size_t i = 0; i < tabSections.size(); ++i) {
        const NavigationSection section = tabSections[i];
        auto *button = new TopNavTab(m_row);
        button->setObjectName(navigationSection::id(section));
        // A tab to a screen reader, not the check box a checkable button would be.
        AccessibleChoice::markTab(button);
        connect(button, &QAbstractButton::clicked, this,
            [this, section] { NavigationOrchestrator::shared().navigate(section, m_activeSection); });
        row->addWidget(button);
        // m_tabs[i] always belongs to tabSections[i]; refresh() and tab() depend on the shared
        // index.
        m_tabs[i] = button;
    }
    m_more = new TopNavTab(m_row);
    m_more->setObjectName(QStringLiteral("more"));
    m_moreMenu = new QMenu(this);
    connect(m_more, &QAbstractButton::clicked, this,
        [this] { m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    row->addWidget(m_more);
    // The scroll area is not set to resize its widget, so the row keeps the size given here, and
    // whatever changes a face's width has to adjust it again.
    m_row->adjustSize();
    m_scroller->setWidget(m_row);
    // Has to come after setWidget(), which turns the background fill on; the bar's own fill and
    // bottom line would be covered otherwise.
    m_row->setAutoFillBackground(false);
    layout->addWidget(m_scroller, 1);

    // A child of the row but not in its layout: it shares the tabs' coordinates and scrolls with
    // them. It lies over a face's bottom edge, so mouse events must pass through it.
    m_underline = new QWidget(m_row);
    m_underline->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needs m_underline, which it styles without a null check, so it cannot run any earlier.
    applyColours();
    m_underlineAnimation = new QPropertyAnimation(m_underline, "geometry", this);
    m_underlineAnimation->setDuration(kUnderlineMs);
    m_underlineAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    // Every source leads to the same full refresh, which reads current values instead of the
    // signals' arguments. The first call comes last because it uses the menu, the row and the
    // underline animation.
    connect(&m_dirtyRegistry, &DirtyStateRegistry::statesChanged, this, &TopNavBar::refresh);
    connect(&m_selfOutboxBadge, &SelfCaptureOutboxBadgeStore::pendingCountChanged, this, &TopNavBar::refresh);
    connect(&m_languageStore, &AppLanguageStore::revisionChanged, this, &TopNavBar::refresh);
    connect(&m_prefs, &NavRailPreferences::collapsedChanged, this, &TopNavBar::refresh);
    refresh();
}

// Only the active tab reflects `state`, and a failed save wins over everything else. With 3
// captures pending and another section active, the Self tab gets Pending; if Self itself is active
// and its save failed, it gets SaveFailed.
NavDot TopNavBar::dotFor(
    NavigationSection tab, NavigationSection activeSection, const DirtyState &state, int pendingCaptures)
{
    if (tab == activeSection && state.kind() == DirtyState::Kind::SaveFailed)
        return NavDot::SaveFailed;
    const bool unsaved = tab == activeSection && state.showsBadge();
    const bool pending = tab == NavigationSection::SelfSection && pendingCaptures > 0;
    return unsaved || pending ? NavDot::Pending : NavDot::None;
}

// Gives nullptr for a section without a tab of its own, such as one found only in the More menu.
TopNavTab *TopNavBar::tab(NavigationSection section) const
{
    for (std::size_t i = 0; i < tabSections.size(); ++i) {
        if (tabSections[i] == section)
            return m_tabs[i];
    }
    return nullptr;
}

void TopNavBar::setActiveSection(NavigationSection section)
{
    // Avoids rebuilding the faces and the menu when nothing has changed.
    if (section == m_activeSection)
        return;
    m_activeSection = section;
    refresh();
    placeUnderline(!m_reduceMotion && isVisible());
}

// Sets everything from the stores and m_activeSection without relying on earlier values, so it can
// be called at any time once the constructor has made the widgets.
void TopNavBar::refresh()
{
    const bool collapsed = m_prefs.collapsed();
    for (std::size_t i = 0; i < tabSections.size(); ++i) {
        const NavigationSection section = tabSections[i];
        const QString title = m_languageStore.t(navigationSection::titleKey(section));
        const NavDot dot
            = dotFor(section, m_activeSection, m_dirtyRegistry.dirtyState(section), m_selfOutboxBadge.pendingCount());
        TopNavTab *button = m_tabs[i];
        button->setFace(title, navigationSection::systemImage(section), section == m_activeSection, dot, collapsed);
        button->setToolTip(title);
        button->setAccessibleName(title);
        // The dot is colour alone: a screen reader hears what waits in the outboxes instead.
        const bool waiting = section == NavigationSection::SelfSection && m_selfOutboxBadge.pendingCount() > 0;
        button->setAccessibleDescription(
            waiting ? uiCountText(u"self.captureOutboxBanner", m_selfOutboxBadge.pendingCount()) : QString());
        // setCheckable() goes first because setChecked() has no effect on a button that is not
        // checkable. Painting does not use this state; it goes by the active flag passed to
        // setFace().
        button->setCheckable(section == m_activeSection);
        button->setChecked(section == m_activeSection);
    }
    // A section in the menu has More highlighted in its place. More itself is given no dot,
    // whatever the state of that section.
    const bool moreActive = std::find(moreSections.begin(), moreSections.end(), m_activeSection) != moreSections.end();
    m_more->setFace(
        m_languageStore.t(u"nav.rail.more"), QStringLiteral("ellipsis"), moreActive, NavDot::None, collapsed);
    m_more->setAccessibleName(m_languageStore.t(u"nav.rail.more"));
    // Present only on a bar built for Mind. The text is set here so that a change of language
    // reaches it.
    if (auto *badge = findChild<QLabel *>(QStringLiteral("mind-topnav-badge")))
        badge->setText(m_languageStore.t(u"mind.lmBadge"));
    setAccessibleName(m_languageStore.t(u"nav.rail.title"));
    buildMoreMenu();
    // setFace() only marks the layout as outdated. Resizing and activating the row now gives the
    // faces their new places at once; placeUnderline() would otherwise measure the old ones.
    m_row->adjustSize();
    m_row->layout()->activate();
    placeUnderline(false);
}

void TopNavBar::buildMoreMenu()
{
    // Deletes the menu's own actions and their connections with them; without it each refresh
    // would append the sections again.
    m_moreMenu->clear();
    for (const NavigationSection section : moreSections) {
        QAction *item = m_moreMenu->addAction(navigationIcon(navigationSection::systemImage(section)),
            m_languageStore.t(navigationSection::titleKey(section)));
        item->setObjectName(navigationSection::id(section));
        connect(item, &QAction::triggered, this,
            [this, section] { NavigationOrchestrator::shared().navigate(section, m_activeSection); });
    }
}

// Goes by the faces' active flags, not by m_activeSection, so the faces must be set and laid out
// beforehand.
void TopNavBar::placeUnderline(bool animated)
{
    const TopNavTab *active = nullptr;
    for (TopNavTab *button : m_tabs) {
        if (button->isActive())
            active = button;
    }
    // More counts only when no tab is active. If neither is, as for a section in neither list, the
    // underline is hidden.
    if (!active && m_more->isActive())
        active = m_more;
    // A running animation would go on writing the geometry and override the place set below.
    m_underlineAnimation->stop();
    if (!active) {
        m_underlineTarget = {};
        m_underline->hide();
        return;
    }
    const QRect face = active->geometry();
    // A face at left 100, top 1 and width 90 gives an underline at x 108, y 37, 74 wide and 2
    // high. It fills y 37 and 38, just above the bar's bottom line at 39.
    m_underlineTarget
        = QRect(face.left() + kUnderlineInset, face.top() + kRowHeight, face.width() - 2 * kUnderlineInset, 2);
    // A hidden underline has no shown place to start from, so it is put straight at its target.
    if (animated && m_underline->isVisible()) {
        m_underlineAnimation->setStartValue(m_underline->geometry());
        m_underlineAnimation->setEndValue(m_underlineTarget);
        m_underlineAnimation->start();
    } else {
        m_underline->setGeometry(m_underlineTarget);
    }
    m_underline->show();
    m_underline->raise();
}

QSize TopNavBar::sizeHint() const
{
    // Asks for the full width of the row although it can scroll: a row of 600 and a brand of 150
    // give 600 + 150 + 13 = 763.
    return {m_row->sizeHint().width() + (m_brand ? m_brand->sizeHint().width() + 13 : 0), kBarHeight};
}

// Style sheets hold colours as fixed text, so this runs again whenever the palette may differ: at
// construction, on a palette change and on showing.
void TopNavBar::applyColours()
{
    // The active section's mark in the accent; the Mind divider in the border colour.
    m_underline->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 1px;").arg(rgba(palette().color(QPalette::Highlight))));
    // The badge's yellow, deepened where the bar is light so that it still reads.
    if (auto *badge = findChild<QLabel *>(QStringLiteral("mind-topnav-badge"))) {
        // Its ground is the bar's own fill, named in its style sheet: one left to the badge's
        // palette, which the style sheet froze as the desktop's, read light under the dark window.
        const QColor ground = palette().color(QPalette::Window);
        const QColor ink = ReadableInk::nearest({ground}, kCtaYellow, TextContrast::kMinimum);
        // The border is the same ink at 85% opacity; it goes through rgba() to keep that alpha,
        // while the opaque ink and ground can use name().
        QColor border = ink;
        border.setAlphaF(0.85f);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %3; font-size: 9px; font-weight: bold;"
                                            "border: 1px solid %2; border-radius: 7px; padding: 2px 6px;")
                                 .arg(ink.name(), rgba(border), ground.name()));
    }
    if (m_divider)
        m_divider->setStyleSheet(QStringLiteral("background: transparent; border-left: 1px solid %1; margin-left: 6px;")
                                     .arg(rgba(palette().color(QPalette::Mid))));
}

void TopNavBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the style sheets need this; the faces and the bar read the palette each time they
    // paint.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void TopNavBar::paintEvent(QPaintEvent *)
{
    // The window's own colour, so that the bar and the menu bar above it are one band.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Drawn after the fill, which covers the whole rectangle. The scroll area spans this height
    // too, so the line shows only because its viewport and row are left unfilled.
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}

void TopNavBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The badge's ground is known once the bar sits in its window.
    applyColours();
    // The faces have their final places only once the row is laid out.
    m_row->adjustSize();
    m_row->layout()->activate();
    placeUnderline(false);
}

void TopNavBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Stops any running animation and sets the underline straight to the active face's present
    // place.
    placeUnderline(false);
}

} // namespace murmela

#include "moc_TopNavBar.cpp"
