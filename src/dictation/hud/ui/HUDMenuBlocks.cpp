/*
 * Supplies the painted parts of the quick menu: theme surfaces, tinted symbols, a collapsible
 * section, two kinds of action button and a status pill. The widgets draw themselves in paintEvent
 * from stored state, so a setter or hover event stores its value and calls update(). Symbols take
 * one path: hudMenuIcon picks a bundled or desktop icon, and paintHudSymbol reduces it to a
 * silhouette in the wanted colour. Clicks run the callback given at construction, or toggle the
 * section.
 */
#include "dictation/hud/ui/HUDMenuBlocks.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QColor menuGrey(double level, double opacity = 1)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

QColor white(double opacity)
{
    return menuGrey(1, opacity);
}

QColor black(double opacity)
{
    return menuGrey(0, opacity);
}

// Uses the application's default family. The size is rounded to whole pixels and kept at 1 or
// more, since setPixelSize refuses zero and negative sizes.
QFont roundedFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QPainterPath roundedSquare(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The bundled symbols: those the section bar also uses come from its folder.
QString bundledPath(const QString &symbol)
{
    // Symbols listed here load from the nav folder, others from the hud folder: "globe" becomes
    // nav/globe.svg, "xmark" becomes hud/xmark.svg. A new symbol needs its file in the matching
    // folder.
    static const QStringList navigation {QStringLiteral("square.and.pencil"), QStringLiteral("note.text"),
        QStringLiteral("brain.head.profile"), QStringLiteral("doc.on.clipboard"), QStringLiteral("waveform"),
        QStringLiteral("gearshape"), QStringLiteral("globe")};
    // The one symbol whose file name differs from its own, so it is handled before the list.
    if (symbol == QLatin1String("person.3.fill"))
        return QStringLiteral(":/hudicons/nav/person.3.svg");
    if (navigation.contains(symbol))
        return QStringLiteral(":/hudicons/nav/%1.svg").arg(symbol);
    return QStringLiteral(":/hudicons/hud/%1.svg").arg(symbol);
}

} // namespace

QColor HUDMenuTheme::surface() const
{
    // Reduced transparency asks for a fully opaque sheet; otherwise a little of what lies behind
    // shows through, more in the dark theme (0.9) than in the light one (0.96).
    if (reduceTransparency)
        return isDark() ? black(1) : white(1);
    return isDark() ? black(0.9) : white(0.96);
}

QColor HUDMenuTheme::headerSurface() const
{
    // Opaque, yet a shade off the sheet's pure black or white, so the header still stands out from
    // it.
    if (reduceTransparency)
        return menuGrey(isDark() ? 0.12 : 0.96);
    return isDark() ? black(0.62) : white(0.88);
}

QIcon hudMenuIcon(const QString &symbol)
{
    // Desktop icons of the same meaning; the other symbols have no freedesktop counterpart.
    static const QHash<QString, QString> themed {
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("doc.on.clipboard.fill"), QStringLiteral("edit-paste")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic")},
        {QStringLiteral("person.3.fill"), QStringLiteral("system-users")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
        {QStringLiteral("globe"), QStringLiteral("web-browser")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next")},
    };
    const QIcon bundled(bundledPath(symbol));
    // A symbol missing from the table yields an empty name and keeps its bundled drawing, as
    // "brain.head.profile" does. For the others the bundled icon goes along as the second choice.
    const QString name = themed.value(symbol);
    return name.isEmpty() ? bundled : themedIcon(name, bundled);
}

// Draws the symbol centred in `rect`, `size` points large; `rect` only places it and does not
// scale it.
void paintHudSymbol(QPainter &painter, const QString &symbol, const QRectF &rect, double size, const QColor &color)
{
    // Asking for the pixmap at the target's pixel ratio keeps it sharp: 14 points at a ratio of 2
    // make up to 28 pixels. Without a device the ratio is 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = std::max(1, int(std::lround(size)));
    QPixmap pixmap = hudMenuIcon(symbol).pixmap(QSize(side, side), ratio);
    // An icon that has no image draws nothing; a painter could not be opened on a null pixmap
    // below.
    if (pixmap.isNull())
        return;
    {
        // A silhouette, so that theme icons of any colour take the tint.
        QPainter tint(&pixmap);
        // SourceIn keeps the icon's alpha and replaces its colour. The inner painter has to end
        // with this block, before the pixmap it paints on is drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), color);
    }
    // An icon may deliver less than the size asked for, so the centring uses what actually came,
    // converted back to points.
    const QSizeF drawn = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    painter.drawPixmap(
        QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), pixmap, QRectF(pixmap.rect()));
}

// ---- SectionHeader ----

namespace {

// The clickable title line of a section. It holds no open state of its own but asks its owner for
// the chevron at each paint; as the owner's child it does not outlive that reference.
class SectionHeaderButton final : public QAbstractButton
{
public:
    SectionHeaderButton(SectionHeader &owner, QWidget *parent)
        : QAbstractButton(parent)
        , m_owner(owner)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return {80, 14}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tertiary = withOpacity(palette().color(QPalette::WindowText), 0.45);
        const QFont font = roundedFont(8, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(tertiary);
        const QString title = text().toUpper();
        const int width = QFontMetrics(font).horizontalAdvance(title);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The chevron follows the title in reading direction with a gap of 4. A title 40 wide in
        // an 80 wide header puts it at 44 from left to right; from right to left the title starts
        // at 40 and the chevron at 28.
        QRectF textRect(rtl ? rect().width() - width : 0, 0, width, rect().height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        const double x = rtl ? textRect.left() - 4 - 8 : textRect.right() + 4;
        paintHudSymbol(painter, m_owner.chevronSymbol(), QRectF(x, 0, 8, rect().height()), 8, tertiary);
    }

private:
    SectionHeader &m_owner;
};

} // namespace

SectionHeader::SectionHeader(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_title(title)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_header = new SectionHeaderButton(*this, this);
    m_header->setText(title);
    m_header->setAccessibleName(title);
    layout->addWidget(m_header);
    // The content may be null, leaving a bare header. Adding it to the layout makes it a child of
    // this section, which then owns it.
    if (m_content)
        layout->addWidget(m_content);
    connect(m_header, &QAbstractButton::clicked, this, &SectionHeader::toggle);
}

QString SectionHeader::chevronSymbol() const
{
    if (m_expanded)
        return QStringLiteral("chevron.down");
    // A closed section points in the reading direction, hence the mirrored chevron for
    // right-to-left layouts.
    return layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
}

void SectionHeader::toggle()
{
    // Shown and hidden at once: widgets have no slide transition to offer.
    m_expanded = !m_expanded;
    if (m_content)
        m_content->setVisible(m_expanded);
    // The chevron is chosen while painting, so the header must be repainted to show the new state.
    m_header->update();
}

// ---- ActionTile ----

ActionTile::ActionTile(const QString &symbol, const QString &label, const QColor &tint, const HUDMenuTheme &theme,
    bool isOn, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(resolvedHudAccent(tint))
    , m_theme(theme)
    , m_isOn(isOn)
{
    // Tiles can be reached by Tab as well as by click, which is why paintEvent draws a focus ring;
    // the orbs take no focus.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(label);
    setToolTip(label);
    // The HUD never becomes the active window, and Qt shows tooltips only there unless asked.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAccessibleName(label);
    setAccessibleDescription(formattedText(QStringLiteral("hud.a11y.actionHint"), {label}));
    // An empty callback is not connected, because calling an empty std::function throws. The
    // connection owns the moved callback and is dropped with the tile.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

double ActionTile::borderWidth() const
{
    // Increased contrast widens the border in both states: 0.55 becomes 1.0 at rest, 0.75 becomes
    // 1.2 under the pointer.
    if (increasedContrast)
        return m_hovered ? 1.2 : 1.0;
    return m_hovered ? 0.75 : 0.55;
}

void ActionTile::setHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

QSize ActionTile::sizeHint() const
{
    // Room around the square for the hover scale and the shadow; the row leaves no gap of its own.
    return {int(kTileSize) + 8, int(kTileSize) + 10};
}

void ActionTile::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ActionTile::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme.isDark();
    // With reduced motion the tile keeps its size under the pointer; the stronger colours, shadow
    // and border still mark the hover.
    const double scale = (m_hovered && !reduceMotion) ? 1.04 : 1.0;
    const double side = kTileSize * scale;
    const QRectF square((width() - side) / 2, (height() - 4 - side) / 2, side, side); // 4 below for the downward shadow
    const QPainterPath shape = roundedSquare(square, 9 * scale);

    // Painted back to front: shadow, base, glow, symbol, border, focus ring. The nearly opaque
    // base covers the part of the shadow under the tile, so it must come after it.
    hudShadow(
        painter, shape, {withOpacity(m_tint, m_hovered ? 0.32 : 0.14), m_hovered ? 10.0 : 5.0, m_hovered ? 4.0 : 2.0});

    QLinearGradient base(square.topLeft(), square.bottomRight());
    base.setColorAt(0, menuGrey(dark ? 0.24 : 0.94, m_hovered ? 0.98 : 0.9));
    base.setColorAt(1, menuGrey(dark ? 0.08 : 0.82, 0.96));
    painter.fillPath(shape, base);

    // A tinted light from the top left corner that has faded out at 0.95 of the side. It is
    // stronger when the tile is on, and hovering raises it only then.
    QRadialGradient glow(square.topLeft(), side * 0.95);
    glow.setColorAt(0, withOpacity(m_tint, m_isOn ? (m_hovered ? 0.38 : 0.28) : 0.12));
    glow.setColorAt(0.5, withOpacity(m_tint, 0.04));
    glow.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, glow);

    paintHudSymbol(
        painter, m_symbol, square, kIconSize * scale, m_isOn ? QColor(Qt::white) : withOpacity(m_tint, 0.45));

    const double border = borderWidth();
    QLinearGradient stroke(square.topLeft(), square.bottomRight());
    stroke.setColorAt(0, white(m_hovered ? 0.32 : 0.18));
    stroke.setColorAt(1, withOpacity(m_tint, m_hovered ? 0.35 : 0.15));
    painter.setPen(QPen(QBrush(stroke), border));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the outline is moved in by half its width to keep the stroke
    // within the square: a border of 1.0 moves it by 0.5.
    painter.drawPath(roundedSquare(square.adjusted(border / 2, border / 2, -border / 2, -border / 2), 9 * scale));

    // The ring lies 1.5 outside the square, and its radius grows by about the same amount, 9 to
    // 10.5, to run parallel to the corners.
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(m_tint, 0.9), 1.5));
        painter.drawPath(roundedSquare(square.adjusted(-1.5, -1.5, 1.5, 1.5), 10.5 * scale));
    }
}

// ---- HoverActionOrb ----

HoverActionOrb::HoverActionOrb(const QString &symbol, const QString &label, const QColor &tint,
    const HUDMenuTheme &theme, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(resolvedHudAccent(tint))
    , m_theme(theme)
{
    // Clicking an orb leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(label);
    setToolTip(label);
    // The HUD never becomes the active window, and Qt shows tooltips only there unless asked.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAccessibleName(label);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HoverActionOrb::setHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

QSize HoverActionOrb::sizeHint() const
{
    return {int(kOrbSize), int(kOrbSize)};
}

void HoverActionOrb::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void HoverActionOrb::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void HoverActionOrb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme.isDark();
    // The 2-point padding lies inside the orb's square, so that the bar keeps the panel's width.
    const double diameter = (kOrbSize - 4) * (m_hovered ? 1.06 : 1.0);
    const QRectF disc(QPointF(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2), QSizeF(diameter, diameter));
    QPainterPath circle;
    circle.addEllipse(disc);
    hudShadow(painter, circle, {withOpacity(m_tint, m_hovered ? 0.32 : 0.16), m_hovered ? 6.0 : 3.0, 2.0});
    // Reduced transparency uses one opaque grey and leaves out the tint layer; the tint then
    // remains in the shadow, the border and the symbol.
    if (m_theme.reduceTransparency) {
        painter.fillPath(circle, menuGrey(dark ? 0.16 : 0.94));
    } else {
        // A translucent frosted disc stands for the platform material.
        painter.fillPath(circle, dark ? menuGrey(0.14, 0.78) : menuGrey(0.98, 0.78));
        painter.fillPath(circle, withOpacity(m_tint, m_hovered ? 0.22 : 0.14));
    }
    const double border = m_hovered ? 1.1 : 0.75;
    QLinearGradient stroke(disc.topLeft(), disc.bottomRight());
    stroke.setColorAt(0, white(dark ? 0.28 : 0.55));
    stroke.setColorAt(1, withOpacity(m_tint, m_hovered ? 0.55 : 0.32));
    painter.setPen(QPen(QBrush(stroke), border));
    painter.drawEllipse(disc.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    paintHudSymbol(painter, m_symbol, disc, 13, withOpacity(m_tint, m_hovered ? 1.0 : 0.92));
}

// ---- StatusPill ----

StatusPill::StatusPill(QWidget *parent)
    : QWidget(parent)
{
    // Takes whatever width the layout has, while the height stays at the hint, which the fixed
    // text rows in paintEvent rely on.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusPill::setContent(const QString &statusLine, const QString &subtitle, const QColor &phaseColor,
    const HUDMenuTheme &theme, bool increasedContrast)
{
    m_statusLine = statusLine;
    m_subtitle = subtitle;
    m_phaseColor = phaseColor;
    m_theme = theme;
    m_increasedContrast = increasedContrast;
    // The pill is painted and has no child labels, so a screen reader gets both lines through this
    // name, for example "Listening, Cloud".
    setAccessibleName(statusLine + QStringLiteral(", ") + subtitle);
    update();
}

QSize StatusPill::sizeHint() const
{
    // Top margin, title row, gap, subtitle row and bottom margin, 38 in all. paintEvent places its
    // rows with the same numbers, the title at 7 and the subtitle at 20, so change both together.
    return {160, 7 + 12 + 1 + 11 + 7};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme.isDark();
    const double border = m_increasedContrast ? 1.0 : 0.55;
    const QRectF body = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QPainterPath shape = roundedSquare(body, 8);
    painter.fillPath(shape, m_theme.headerSurface());
    painter.setPen(QPen(dark ? white(0.12) : black(0.08), border));
    painter.drawPath(shape);

    const QRectF dot(10, height() / 2.0 - 3, 6, 6);
    QPainterPath dotPath;
    dotPath.addEllipse(dot);
    hudShadow(painter, dotPath, {withOpacity(m_phaseColor, 0.55), 3, 0});
    painter.fillPath(dotPath, m_phaseColor);

    // The dot ends at 16, so the text starts at 24 and stops 10 before the right edge: a pill 160
    // wide leaves 126 for it. Longer lines are shortened with an ellipsis, measured in the font
    // they are drawn with.
    const double left = dot.right() + 8;
    const double textWidth = width() - left - 10;
    const QFont title = roundedFont(10, QFont::DemiBold);
    const QFont subtitle = roundedFont(9, QFont::Medium);
    const QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    painter.setFont(title);
    painter.setPen(primary);
    painter.drawText(QRectF(left, 7, textWidth, 12), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(title).elidedText(m_statusLine, Qt::ElideRight, int(textWidth)));
    painter.setFont(subtitle);
    painter.setPen(withOpacity(primary, 0.6));
    painter.drawText(QRectF(left, 7 + 12 + 1, textWidth, 11), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subtitle).elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
}

} // namespace murmela

#include "moc_HUDMenuBlocks.cpp"
