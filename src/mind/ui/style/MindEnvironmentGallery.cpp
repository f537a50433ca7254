/*
 * Draws a scrolling grid of reading styles, three to a row, where hovering over a tile previews
 * its style, a click commits it and a star marks it as a favourite. A tile holds just its id and
 * two flags and reports what happens to it by signals; the gallery turns these into calls on the
 * style store and on the hooks of MindStyleFavorites. The way back is separate: the store's change
 * signal refreshes the marks, and the look notifier's leads to a queued rebuild. Tiles therefore
 * show what the store and the hooks report, not what was last pressed.
 */
#include "mind/ui/style/MindEnvironmentGallery.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindEnvironmentLook.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindStyleFavorites.h"
#include "mind/style/MindTheme.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The rest of a tile is for its name: at the minimum height of 80, a gap of 4 leaves 20 for the
// text.
constexpr int kSwatchHeight = 56;

// One factory shared by all galleries, made on first use. It starts empty, which the gallery's
// constructor takes as no extra sections.
MindEnvironmentGallery::SectionFactory &sectionFactory()
{
    static MindEnvironmentGallery::SectionFactory factory;
    return factory;
}

// Scales the alpha the colour already has instead of replacing it: 0.5 faded by 0.55 gives 0.275.
QColor faded(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor nameColor()
{
    return MindColorContrast::readable(MindTheme::lm3TextSurfaces(), QColor::fromRgbF(1, 1, 1, 0.92f), 4.5);
}

QFont sized(double points, QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

MindEnvironmentGalleryTile::MindEnvironmentGalleryTile(
    MindReadingStyleId id, bool selected, bool isFavorite, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(id)
    , m_selected(selected)
    , m_favorite(isFavorite)
    , m_star(new QToolButton(this))
{
    setObjectName(QStringLiteral("mind-environment-tile-") + toRaw(id));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(108, 80);
    setAccessibleName(MindReadingStyles::label(id));
    // Selection is not the button's checked state. It comes in through setSelected, so a click by
    // itself does not move the check mark.
    setCheckable(false);
    connect(this, &QAbstractButton::clicked, this, &MindEnvironmentGalleryTile::committed);
    m_star->setObjectName(QStringLiteral("mind-environment-favorite"));
    m_star->setAutoRaise(true);
    // The member already has this value, but this call is what draws the icon and sets the star's
    // accessible name and tooltip.
    setFavorite(isFavorite);
    m_star->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    connect(m_star, &QToolButton::clicked, this, &MindEnvironmentGalleryTile::favoriteToggled);
}

void MindEnvironmentGalleryTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Has no early return for an unchanged value, because the constructor relies on it for the first
// icon. Callers that want to spare the redraw compare first, as refreshMarks does.
void MindEnvironmentGalleryTile::setFavorite(bool favorite)
{
    m_favorite = favorite;
    // Drawn as an icon in the style's accent, readable over the swatch it sits on.
    const MindReadingStyle style = MindReadingStyles::byId(m_id);
    // With a ratio of 2, these 28 pixels are 14 logical units, so the drawing below works in a 14
    // by 14 square.
    QPixmap star(28, 28);
    star.setDevicePixelRatio(2);
    star.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixmap is handed to the icon.
        QPainter painter(&star);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(MindColorContrast::readable({style.page}, style.accent, 3));
        painter.setFont(sized(10, QFont::Normal));
        painter.drawText(QRectF(0, 0, 14, 14), Qt::AlignCenter, favorite ? QStringLiteral("★") : QStringLiteral("☆"));
    }
    m_star->setIcon(QIcon(star));
    m_star->setIconSize(QSize(14, 14));
    m_star->setAccessibleName(
        AppLanguageStore::shared().t(favorite ? u"mind.environment.favoriteRemove" : u"mind.environment.favoriteAdd"));
    m_star->setToolTip(m_star->accessibleName());
}

void MindEnvironmentGalleryTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    const QSize star = m_star->sizeHint();
    // The star's place depends on the tile's width, so it is set again at each resize, 2 from the
    // top and right edges.
    m_star->move(width() - star.width() - 2, 2);
}

void MindEnvironmentGalleryTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // Moving on to the star sends the tile no leave event, as the star is its child, so the
    // preview holds while the star is pressed.
    Q_EMIT previewed(true);
}

void MindEnvironmentGalleryTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT previewed(false);
}

void MindEnvironmentGalleryTile::paintEvent(QPaintEvent *)
{
    const MindReadingStyle style = MindReadingStyles::byId(m_id);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 because a pen is centred on its path: the selected outline, 2 wide, reaches 1
    // beyond the shape and would otherwise be cut at the widget's edge.
    const QRectF swatch = QRectF(0, 0, width(), kSwatchHeight).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(swatch, 10, 10);
    QLinearGradient gradient(swatch.topLeft(), swatch.bottomRight());
    gradient.setColorAt(0, style.page);
    gradient.setColorAt(0.5, faded(style.gradientStart, 0.55));
    gradient.setColorAt(1, faded(style.gradientEnd, 0.45));
    // The gradient's middle and end are translucent, so the page colour has to lie beneath them.
    painter.fillPath(shape, style.page);
    painter.fillPath(shape, gradient);
    painter.setFont(sized(14, QFont::DemiBold));
    painter.setPen(style.readableText());
    painter.drawText(swatch.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Aa"));
    painter.setPen(QPen(m_selected ? style.accent : style.border, m_selected ? 2 : 1));
    // Draws the outline alone, as no brush is set yet. The check mark's brush must stay below
    // this, or it would fill the swatch.
    painter.drawPath(shape);
    // In a tile 108 wide the swatch ends at x 107, so the circle spans x 67 to 81 and leaves 26
    // free towards the corner that holds the star.
    if (m_selected) {
        // The check mark sits under the star in the top-trailing corner.
        const QRectF mark(swatch.right() - 40, swatch.top() + 4, 14, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.accent);
        painter.drawEllipse(mark);
        painter.setPen(QPen(MindColorContrast::readable({style.accent}, Qt::white, 3), 1.6));
        painter.drawPolyline(QPolygonF {
            mark.topLeft() + QPointF(3.5, 7.5), mark.topLeft() + QPointF(6, 10), mark.topLeft() + QPointF(10.5, 4.5)});
    }
    painter.setFont(sized(10, QFont::Medium));
    painter.setPen(nameColor());
    const QRectF name(0, kSwatchHeight + 4, width(), height() - kSwatchHeight - 4);
    // The metrics are the painter's own, so the name's font must be set before the text is elided
    // to the width.
    painter.drawText(name, Qt::AlignLeft | Qt::AlignTop,
        painter.fontMetrics().elidedText(MindReadingStyles::label(m_id), Qt::ElideRight, width()));
}

// The factory is read while a gallery is being built, so a change does not reach galleries that
// already exist.
void MindEnvironmentGallery::setSectionFactory(SectionFactory factory)
{
    sectionFactory() = std::move(factory);
}

// The store is kept by reference and used until the gallery hides, so it must outlive the gallery.
MindEnvironmentGallery::MindEnvironmentGallery(
    std::optional<QString> notebookId, MindReadingStyleStore &store, QWidget *parent)
    : QScrollArea(parent)
    , m_notebookId(std::move(notebookId))
    , m_store(store)
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("mind-environment-gallery"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Less 24 of margins and 16 of gaps, 340 is left for three columns, about 113 for each. That
    // clears a tile's minimum of 108, which matters because the horizontal scroll bar is off.
    setFixedWidth(380);
    setMaximumHeight(560);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mind-environment-gallery-content"));
    // The selector names the content widget, so the background is not passed on to the tiles and
    // sections inside it.
    content->setStyleSheet(QStringLiteral("#mind-environment-gallery-content { background: %1; }")
                               .arg(MindTheme::css(MindTheme::lm3Panel())));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *title = plainLabel(AppLanguageStore::shared().t(u"mind.previewStyleLabel"));
    title->setObjectName(QStringLiteral("mind-environment-gallery-title"));
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(MindTheme::css(nameColor())));
    column->addWidget(title);
    m_grid->setSpacing(8);
    column->addLayout(m_grid);
    if (sectionFactory()) {
        for (QWidget *section : sectionFactory()(notebook())) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
            column->addWidget(section);
        }
    }
    column->addStretch(1);
    setWidget(content);
    rebuildTiles();
    // A new favourite moves its tile; queued, so the star that was pressed finishes first.
    connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this,
        [this] { QTimer::singleShot(0, this, &MindEnvironmentGallery::rebuildTiles); });
    // The check mark follows the style in force, also a preview.
    connect(&store, &MindReadingStyleStore::changed, this, &MindEnvironmentGallery::refreshMarks);
}

// The id given at construction wins; otherwise the store's scope is asked at each call, not
// remembered. Empty when neither names a notebook.
std::optional<QString> MindEnvironmentGallery::notebook() const
{
    return m_notebookId ? m_notebookId : m_store.scopeNotebookId();
}

// Null when the style has no tile. A rebuild replaces the tiles, so the pointer should not be
// kept.
MindEnvironmentGalleryTile *MindEnvironmentGallery::tile(MindReadingStyleId id) const
{
    for (MindEnvironmentGalleryTile *tile : m_tiles)
        if (tile->id() == id)
            return tile;
    return nullptr;
}

void MindEnvironmentGallery::rebuildTiles()
{
    const MindStyleFavorites &hooks = MindStyleFavorites::current();
    const QList<MindReadingStyleId> favorites = hooks.favorites ? hooks.favorites() : QList<MindReadingStyleId>();
    const MindReadingStyleId inForce = m_store.effectiveStyleId(m_notebookId);
    const QList<MindReadingStyleId> order = MindStyleFavorites::ordered(favorites);
    // Rebuilt only when the order changed: a tile under the pointer keeps its hover.
    bool same = m_tiles.size() == order.size();
    // The sizes are compared first, so both lists can be read at i; the loop stops at the first
    // difference.
    for (int i = 0; same && i < order.size(); ++i)
        same = m_tiles.at(i)->id() == order.at(i);
    if (same) {
        refreshMarks();
        return;
    }
    for (MindEnvironmentGalleryTile *tile : std::as_const(m_tiles))
        tile->deleteLater();
    // The old tiles live on until the event loop deletes them, so the list is emptied now to keep
    // tile() and refreshMarks away from them.
    m_tiles.clear();
    constexpr int columns = 3;
    for (int i = 0; i < order.size(); ++i) {
        const MindReadingStyleId id = order.at(i);
        auto *tile = new MindEnvironmentGalleryTile(id, id == inForce, favorites.contains(id));
        connect(tile, &MindEnvironmentGalleryTile::committed, this, [this, id] { commit(id); });
        connect(
            tile, &MindEnvironmentGalleryTile::previewed, this, [this, id](bool hovering) { preview(id, hovering); });
        // The star is not flipped here: it changes once the favourites are read again. The hook is
        // looked up at the press, so one set later still works.
        connect(tile, &MindEnvironmentGalleryTile::favoriteToggled, this, [id] {
            if (const auto &toggle = MindStyleFavorites::current().toggleFavorite)
                toggle(id);
        });
        // Index 4 lands in row 1, column 1. Adding the tile also gives it its parent, as it was
        // made without one.
        m_grid->addWidget(tile, i / columns, i % columns);
        m_tiles.append(tile);
    }
}

void MindEnvironmentGallery::refreshMarks()
{
    const MindStyleFavorites &hooks = MindStyleFavorites::current();
    const QList<MindReadingStyleId> favorites = hooks.favorites ? hooks.favorites() : QList<MindReadingStyleId>();
    const MindReadingStyleId inForce = m_store.effectiveStyleId(m_notebookId);
    for (MindEnvironmentGalleryTile *tile : std::as_const(m_tiles)) {
        tile->setSelected(tile->id() == inForce);
        // setFavorite redraws the icon each time, so it is called just for a real change;
        // setSelected makes that check itself.
        if (tile->isFavorite() != favorites.contains(tile->id()))
            tile->setFavorite(favorites.contains(tile->id()));
    }
}

void MindEnvironmentGallery::commit(MindReadingStyleId id)
{
    // Selected before the close request, so the choice is already in the store when hiding drops
    // the preview.
    m_store.select(id);
    const MindStyleFavorites &hooks = MindStyleFavorites::current();
    // In notebook scope the notebook keeps the style too; the global choice changes either way.
    if (const auto open = notebook(); open && hooks.notebookScope && hooks.notebookScope() && hooks.setNotebookStyle)
        hooks.setNotebookStyle(*open, id);
    Q_EMIT closeRequested();
}

// On leaving, the preview is cleared only if it is still this tile's. Should the next tile's enter
// arrive first, the late leave finds another id and does not wipe the new preview.
void MindEnvironmentGallery::preview(MindReadingStyleId id, bool hovering)
{
    if (hovering)
        m_store.setPreviewStyleId(id);
    else if (m_store.previewStyleId() == id)
        m_store.setPreviewStyleId(std::nullopt);
}

void MindEnvironmentGallery::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // The gallery can be hidden with the pointer still over a tile, so the preview is dropped here
    // without waiting for a leave event.
    m_store.setPreviewStyleId(std::nullopt);
}

} // namespace murmela

#include "moc_MindEnvironmentGallery.cpp"
