/*
 * Shows the studio's tiles in rows of three with a "more" menu below, and turns a click or a menu
 * choice into one call of the generate callback with a type and options. The tables of tiles and
 * menu entries drive it all: the constructor makes a button for each main tile, and fillMenu()
 * builds the menus from their entries. setState() later pairs the buttons with the same table by
 * index, so both must keep one order. An event filter breaks the captions anew whenever a tile
 * changes its width.
 */
#include "mind/ui/studio/MindStudioTileGrid.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/InstantMenuButton.h"
#include "mind/ui/MindPanePieces.h"

using namespace Qt::StringLiterals;

namespace murmela {

namespace {

using Kind = MindStudioTile::Kind;

// What is not given stays unset: opts(std::nullopt, "short") carries a length and no style,
// opts("brief") a style and no length.
MindStudioGenerateOpts opts(std::optional<QString> style, std::optional<QString> length = {})
{
    MindStudioGenerateOpts o;
    o.style = std::move(style);
    o.length = std::move(length);
    return o;
}

// The caption in lines as wide as `width` at most, broken between words; a word wider than
// that is cut short.
QString fittedCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // A line's first word is taken whatever its width, so no empty line is ever added before
        // it; the eliding below shortens it. With a width of 50, words 30 and 35 wide end up on
        // two lines, and a single word 70 wide stays on one and is cut.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines.append(line);
        line = word;
    }
    // The loop stores a line only when the next word does not fit, so the last one is still open
    // here. It is empty only for a caption without words.
    if (!line.isEmpty())
        lines.append(line);
    for (QString &each : lines)
        each = metrics.elidedText(each, Qt::ElideRight, width);
    return lines.join(u'\n');
}

// The room a tile's caption has: its width less the padding and border of its style sheet.
constexpr int kCaptionInset = 2 * 3 + 2;

} // namespace

const QList<MindStudioTile> &mindStudioMainTiles()
{
    // The order is the order on screen, and setState() relies on it too. Two tiles make a video
    // overview, so the type does not identify a tile; the id does. The reports tile has no type of
    // its own, because its menu entries bring theirs.
    static const QList<MindStudioTile> tiles {
        {u"audio"_s, u"audio-headphones"_s, u"mind.studio.tileAudio"_s, u"audio_overview"_s, Kind::Audio},
        {u"video"_s, u"video-x-generic"_s, u"mind.studio.tileVideo"_s, u"video_overview"_s, Kind::Video},
        {u"reports"_s, u"x-office-document"_s, u"mind.studio.tileReports"_s, std::nullopt, Kind::Reports},
        {u"quiz"_s, u"emblem-default"_s, u"mind.studio.tileQuiz"_s, u"quiz"_s, Kind::Direct},
        {u"data_table"_s, u"x-office-spreadsheet"_s, u"mind.studio.tileDataTable"_s, u"data_table"_s, Kind::Direct},
        {u"presentation"_s, u"x-office-presentation"_s, u"mind.studio.tilePresentation"_s, u"video_overview"_s,
            Kind::Video},
        {u"mind_map"_s, u"network-workgroup"_s, u"mind.studio.tileMindMap"_s, u"mind_map"_s, Kind::Direct},
        {u"cards"_s, u"view-paged"_s, u"mind.studio.tileCards"_s, u"flashcards"_s, Kind::Direct},
        {u"infographic"_s, u"image-x-generic"_s, u"mind.studio.tileInfographic"_s, u"infographic"_s, Kind::Direct},
    };
    return tiles;
}

const QList<MindStudioTile> &mindStudioMoreTiles()
{
    // These get no button in the grid; the constructor turns each of them that has a type into an
    // entry of the "more" menu.
    static const QList<MindStudioTile> tiles {
        {u"chart"_s, u"office-chart-bar"_s, u"mind.studio.tileChart"_s, u"chart"_s, Kind::Direct},
        {u"timeline"_s, u"x-office-calendar"_s, u"mind.studio.tileTimeline"_s, u"timeline"_s, Kind::Direct},
        {u"cinematic_brief"_s, u"camera-video"_s, u"mind.studio.tileCinematicBrief"_s, u"cinematic_brief"_s,
            Kind::Direct},
    };
    return tiles;
}

// Gives the entries behind a tile, and an empty list for a tile that generates on a plain click.
// An entry with an empty label key stands for a separator.
QList<MindStudioMenuEntry> mindStudioTileMenu(const MindStudioTile &tile)
{
    switch (tile.kind) {
    case Kind::Direct:
        break;
    case Kind::Reports:
        return {{u"mind.studioResearchReport"_s, u"research_report"_s, {}},
            {u"mind.studioBriefing"_s, u"briefing"_s, {}}, {u"mind.studioStudyGuide"_s, u"study_guide"_s, {}},
            {u"mind.studioFAQ"_s, u"faq"_s, {}}, {u"mind.studioActions"_s, u"action_items"_s, {}}};
    case Kind::Audio: {
        const QString audio = u"audio_overview"_s;
        return {{u"mind.studio.audioDefault"_s, audio, {}}, {u"mind.studio.audioBrief"_s, audio, opts(u"brief"_s)},
            {u"mind.studio.audioDeepDive"_s, audio, opts(u"deep_dive"_s)},
            {u"mind.studio.audioDebate"_s, audio, opts(u"debate"_s)},
            {u"mind.studio.audioCritique"_s, audio, opts(u"critique"_s)}};
    }
    case Kind::Video: {
        const QString video = tile.type.value_or(u"video_overview"_s);
        // The entries above the separator choose a length, those below it a style. Pitch and news
        // fix the length to short as well, while executive and study leave it unset.
        return {{u"mind.studio.videoLengthDefault"_s, video, {}},
            {u"mind.studio.videoLengthShort"_s, video, opts(std::nullopt, u"short"_s)},
            {u"mind.studio.videoLengthLong"_s, video, opts(std::nullopt, u"long"_s)}, {QString(), QString(), {}},
            {u"mind.studio.videoDirectorExecutive"_s, video, opts(u"executive"_s)},
            {u"mind.studio.videoDirectorStudy"_s, video, opts(u"study"_s)},
            {u"mind.studio.videoDirectorPitch"_s, video, opts(u"pitch"_s, u"short"_s)},
            {u"mind.studio.videoDirectorNews"_s, video, opts(u"news"_s, u"short"_s)}};
    }
    }
    return {};
}

MindStudioTileGridView::MindStudioTileGridView(Generate onGenerate, QWidget *parent)
    : QWidget(parent)
    , m_onGenerate(std::move(onGenerate))
    , m_more(new InstantMenuButton)
{
    setObjectName(u"mind-studio-tile-grid"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const auto &tiles = mindStudioMainTiles();
    // Filled row by row: tile 7 goes to row 2, column 1, both counted from 0.
    for (int i = 0; i < tiles.size(); ++i)
        grid->addWidget(makeTile(tiles[i]), i / 3, i % 3);
    // Equal stretch shares the width evenly between the columns, whatever their captions need.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    m_more->setObjectName(u"mind-studio-tile-more"_s);
    m_more->setText(QString(QChar(0x22EF)));
    m_more->setAccessibleName(mindText(u"mind.studio.tileMore"));
    m_more->setToolTip(mindText(u"mind.studio.tileMore"));
    m_more->setAutoRaise(true);
    QList<MindStudioMenuEntry> more;
    for (const MindStudioTile &tile : mindStudioMoreTiles())
        if (tile.type)
            more.append({tile.labelKey, *tile.type, {}});
    // Goes through the same function as the tiles' menus, so these entries are also checked
    // against the blocked jobs on opening.
    fillMenu(m_more, more);
    column->addWidget(m_more, 0, Qt::AlignRight);
}

QToolButton *MindStudioTileGridView::makeTile(const MindStudioTile &tile)
{
    // Only a direct tile generates on its click; the other kinds need a button that opens a menu.
    QToolButton *button = tile.kind == Kind::Direct ? new QToolButton : new InstantMenuButton;
    button->setObjectName(u"mind-studio-tile-"_s + tile.id);
    // Both video tiles answer to the kind they make, as the accessibility tree names them.
    button->setAccessibleDescription(u"mind-studio-tile-"_s
        + (tile.kind == Kind::Reports || tile.kind == Kind::Audio ? tile.id : tile.type.value_or(tile.id)));
    button->setProperty("tileID", tile.id);
    // Three tiles share the row whatever the studio's width: a caption wider than its tile goes
    // on two lines; a screen reader hears it whole.
    const QString caption = mindText(tile.labelKey);
    // Holds the whole caption, because the button's text is replaced by the broken or shortened
    // form and could not be fitted again from that.
    button->setProperty("caption", caption);
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setToolTip(caption);
    button->setIcon(mindIcon(tile.icon, QStyle::SP_FileIcon));
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The tiny minimum width lets a tile become narrower than its caption; the event filter then
    // breaks the text to suit.
    button->setMinimumSize(10, 84);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->installEventFilter(this);
    // Its inks are named: the sheet would keep the palette of a tile not yet in its window.
    const QPalette colours = mindPalette(this);
    // The side padding of 3 and the border of 1 are what kCaptionInset adds up, 2 * 3 + 2 = 8. A
    // change here has to be made there too, or captions are fitted to the wrong width.
    button->setStyleSheet(
        u"QToolButton { color: %1; background: transparent; border: 1px solid rgba(128,128,128,0.35);"
        " border-radius: 12px;"
        " padding: 10px 3px; font-size: 8pt; font-weight: 600; }"
        " QToolButton:disabled { color: %2; }"_s.arg(colours.color(QPalette::ButtonText).name(QColor::HexArgb),
            colours.color(QPalette::Disabled, QPalette::ButtonText).name(QColor::HexArgb)));
    if (tile.kind == Kind::Direct) {
        // The tile is captured by value, so the handler does not depend on the caller's reference.
        connect(button, &QToolButton::clicked, this, [this, tile] {
            if (tile.type && m_onGenerate)
                m_onGenerate(*tile.type, {});
        });
    } else {
        fillMenu(button, mindStudioTileMenu(tile));
    }
    // Appended in the order of creation, which is that of mindStudioMainTiles(); setState() counts
    // on it.
    m_tiles.append(button);
    return button;
}

bool MindStudioTileGridView::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (event->type() == QEvent::Resize && button && m_tiles.contains(button)) {
        // A tile 100 wide leaves 92 for its caption. The fitting starts from the stored caption,
        // so a tile that grows gets its full words back.
        const QString fitted = fittedCaption(
            button->property("caption").toString(), button->fontMetrics(), button->width() - kCaptionInset);
        if (fitted != button->text())
            button->setText(fitted);
    }
    // The resize is only watched, not consumed, so the button still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void MindStudioTileGridView::fillMenu(QToolButton *button, const QList<MindStudioMenuEntry> &entries)
{
    // The button is the parent and so owns the menu; setMenu() at the end does not take ownership.
    auto *menu = new QMenu(button);
    for (const MindStudioMenuEntry &entry : entries) {
        if (entry.labelKey.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(mindText(entry.labelKey));
        action->setObjectName(entry.labelKey);
        connect(action, &QAction::triggered, this, [this, entry] {
            if (m_onGenerate)
                m_onGenerate(entry.type, entry.opts);
        });
    }
    // An entry whose generation still runs on the service stays off until that job ends.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, entries] {
        // Actions and entries are paired by position. Each entry, a separator included, has added
        // exactly one action, so the counter must step for separators as well: in the video menu
        // the separator is 3 and the first style is 4.
        const QList<QAction *> actions = menu->actions();
        int a = 0;
        for (const MindStudioMenuEntry &entry : entries) {
            QAction *action = actions.value(a++);
            if (action && !entry.labelKey.isEmpty())
                action->setEnabled(!m_blocked || !m_blocked(entry.type, entry.opts));
        }
    });
    button->setMenu(menu);
}

// Sets what can be pressed now. The entries inside the menus are not touched here, as each menu
// asks the stored `blocked` when it opens.
void MindStudioTileGridView::setState(bool canGenerate, bool busy, Blocked blocked)
{
    m_canGenerate = canGenerate;
    m_blocked = std::move(blocked);
    const auto &tiles = mindStudioMainTiles();
    for (int i = 0; i < m_tiles.size(); ++i) {
        QToolButton *button = m_tiles[i];
        const MindStudioTile &tile = tiles[i];
        // Only direct tiles wait as a whole. A tile with a menu stays open, because one running
        // job blocks just the entry it belongs to.
        const bool waits = tile.kind == Kind::Direct && tile.type && m_blocked && m_blocked(*tile.type, {});
        button->setEnabled(canGenerate && !busy && !waits);
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        // Being busy disables a tile without dimming it; only the lack of generation dims. Looking
        // for an existing effect first keeps repeated calls from making a new one each time.
        if (!canGenerate && !dim) {
            dim = new QGraphicsOpacityEffect(button);
            dim->setOpacity(0.62);
            button->setGraphicsEffect(dim);
        } else if (canGenerate && dim) {
            // Taking the effect off also deletes it, as the button owns it.
            button->setGraphicsEffect(nullptr);
        }
    }
    // Without generation the tiles stay visible but dimmed, while this button disappears
    // altogether.
    m_more->setVisible(canGenerate);
    m_more->setEnabled(!busy);
}

// Finds a main tile by the id stored in makeTile(). An unknown id gives null, and so does one from
// the "more" menu, which has no button.
QToolButton *MindStudioTileGridView::tile(const QString &id) const
{
    for (QToolButton *button : m_tiles)
        if (button->property("tileID").toString() == id)
            return button;
    return nullptr;
}

} // namespace murmela

#include "moc_MindStudioTileGrid.cpp"
