#pragma once

#include <memory>
#include <optional>

#include <QCache>
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPainterPath>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "mind/ui/library/MindCardText.h"
#include "mind/ui/library/MindNotebookCardModel.h"

class QThreadPool;

namespace murmela {

class MindCoverLoader;
class MindLibraryGridModel;
class MindWindowModel;

// Paints the notebook cards of the library grid, as the grid's delegate; covers come from the
// loader, a pending one gets the moving band. A card's drawing is kept while what it shows stays.
class MindNotebookCardView final : public QStyledItemDelegate
{
public:
    static constexpr int kMinCardWidth = 180;
    static constexpr int kSpacing = 12;
    static constexpr int kTextAreaHeight = 78;

    // Where a card's cover and its menu glyph lie.
    static QRect coverRect(const QRect &card);
    static QRect menuRect(const QRect &card);

private:
    // The height of the strip at a card's top that holds its rounded corners.
    static constexpr int kCornerStrip = 13;
    // The side of the shade behind a cover's icon, and its least width.
    static constexpr int kIconChip = 22 + 12;
    // How long the facts and key looked up for a card are taken as they stand.
    static constexpr qint64 kLookedUpMs = 1000;

    using CellKind = MindNotebookCardModel::CellKind;

    // The cards' surfaces and ink follow the application's light or dark palette; only what lies on
    // a cover stays light on dark.
    struct CardColors
    {
        QColor inset;
        QColor primary;
        QColor muted;
        QColor border;
        QColor cta;

        explicit CardColors(const QPalette &palette);
    };

    // Blank notebook cards, copies of the shape a card starts as, made on a worker thread ahead of
    // the scroll. Each new card took fresh memory, and its pages faulted in on the main thread as the
    // copy touched them, until the kept drawings filled up: with the copy, a third of the drawing of
    // a card in the first screens of a scroll.
    class CardBlanks
    {
    public:
        // How many a step of three rows of seven takes, and a few more.
        static constexpr qsizetype kReady = 24;

        // From now on the blanks are copies of `base`; those of another are dropped.
        void setBase(const QImage &base);
        // A blank of the base set last, or a null image when none is ready yet.
        QImage take();
        qsizetype ready() const;

    private:
        struct Shared
        {
            QMutex mutex;
            QImage base;
            quint64 generation = 0;
            QList<QImage> ready;
            bool making = false;
        };

        // Called with the mutex held.
        void makeMore();
        // One thread at idle priority: the blanks take only time no other thread wants, and the main
        // thread copies the shape itself when none is ready.
        static QThreadPool *maker();

        std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    };

public:
    MindNotebookCardView(MindNotebookCardModel *model, MindWindowModel *window, MindLibraryGridModel *grid,
        QElapsedTimer *clock, QObject *parent);

    MindCoverLoader *loader = nullptr;
    QSize cardSize {kMinCardWidth, 148};

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return cardSize; }
    // The cards of the first rows, where the grid goes back to, whose drawings are kept apart:
    // room is made for all of them at `ratio`, at least the 16 MB the kept top starts with.
    void setTopCells(int cells, qreal ratio);

    int keptDrawings() const { return int(m_drawn.count() + m_top.count()); }
    int blanksReady() const { return int(m_blanks.ready()); }
    int cardsDrawn() const { return m_cardsDrawn; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Loads the font engines of the sizes and weights the cards draw in from `font`: each first
    // load asks the font configuration, which the first paint of a grid filled anew did for each.
    // The texts of a notebook card then have their glyphs rendered at `ratio` and their shaping
    // set up, which that paint did for each new glyph as it drew the cards.
    void prepareFonts(const QFont &font, qreal ratio) const;
    // What notebook cards of `card` share made before any is drawn: the frame, and with it the
    // blank cards on their thread, and the icon chip's shade.
    void prepareFrame(const QSize &card, qreal ratio, const QPalette &palette, const QFont &font) const;
    int framesMade() const { return m_framesMade; }

    // Draws the cards of `rows` from `next` on into the kept drawings, those not kept yet, until
    // `budget` has passed; false when some are left, `next` then the first of them.
    bool drawAhead(const QList<int> &rows, qsizetype &next, const QSize &card, qreal ratio, const QPalette &palette,
        const QFont &font, const QElapsedTimer &budget, qint64 budgetMs) const;

private:
    // What a notebook card shows besides its record, looked up once a drawing.
    struct Facts
    {
        QImage cover;
        QString meta;
        bool offlinePack = false;
    };

    // A card's facts and the key of its drawing, as looked up last (`at` by the view's clock).
    struct Looked
    {
        Facts facts;
        QString key;
        qint64 at = 0;
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        QString font;
    };

    // The facts and key of the card in `row`: those looked up in the last second at the same
    // size, ratio, inks and font, while the cells and covers stayed (`forget` drops them). A
    // scroll step and a slice of drawing ahead ask for the cards around the view again and again;
    // the dates the cards show count in days.
    const Looked &lookUp(int row, const MindNotebookCardModel::Cell &cell, const QSize &size, qreal ratio,
        const CardColors &colors, const QFont &font, const std::optional<QDateTime> &now) const;

public:
    // The cells or a cover changed: every card is looked up again.
    void forget() { m_looked.clear(); }

private:
    Facts factsOf(const MindNotebookCardModel::Cell &cell, const QDateTime &now) const;

    // The inks of a palette, worked out again only when it changes.
    const CardColors &colorsFor(const QPalette &palette) const;

    void drawCard(QPainter *painter, const QPoint &at, const QSize &size, qreal ratio, int row,
        const MindNotebookCardModel::Cell &cell, const CardColors &colors) const;

    QPixmap *draw(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size, qreal ratio,
        const CardColors &colors, const QFont &font) const;

    // What the cards of one size, inks and font share: the filled shape (a notebook's with its menu
    // glyph, which lies on the shape alone), its edge, and the shape in black for the cover's top
    // corners. Blitting them spares each card filling and stroking a rounded path, work the
    // painter hands to its threads and waits for, at every card. Beside them the pieces that
    // cards showing the same thing share: a stub cover's gradient of a hue, an icon chip's
    // width and shade, and the meta line with the shape behind it.
    struct Frame
    {
        QString key;
        QPixmap base;
        QPixmap notebookBase;
        QPixmap edge;
        QPixmap corners;
        // The device rows at the top and at the bottom, and the columns at each side between
        // them, that hold the edge; none where it could not be told.
        int edgeRows = 0;
        int edgeColumns = 0;
        mutable QCache<double, QPixmap> stubs {16 * 1024};
        mutable QHash<QString, int> chipWidths;
        mutable QHash<int, QPixmap> chips;
        mutable QCache<QString, QPixmap> metaLines {4 * 1024};
    };

    const Frame &frameFor(const QSize &size, qreal ratio, const CardColors &c, const QFont &font) const;

    // Where the edge has ink: whole rows at the top and bottom, whole columns at the sides, in
    // steps of the ratio so that the parts lie on logical pixels. Nothing else may have any.
    static void measureEdge(Frame &frame, qreal ratio);

    // The edge over a card at the origin: only its rows and columns with ink are blended.
    static void drawEdge(QPainter *p, const Frame &frame);

    // What a card's texts are drawn as, each in a font of its own.
    enum class CardText {
        CreatePlus,
        CreateTitle,
        CreateHint,
        RecommendationIcon,
        RecommendationTitle,
        RecommendationReason,
        CoverIcon,
        Badge,
        Title, // the notebook's title and the menu glyph
        Meta,
    };
    static constexpr int kCardTexts = int(CardText::Meta) + 1;
    // The font `text` is drawn in on a card painted in `font`: the paints and prepareFonts() both
    // take their fonts from here.
    static QFont cardFont(QFont font, CardText text);

    static QPainterPath cardShape(const QRect &card);

    QPixmap *kept(const QString &key) const;

    void keep(const QString &key, QPixmap *drawn, int row) const;

    // Paints the cell onto its own transparent surface, the card at its origin.
    void paintCell(QPainter *painter, const QRect &card, const MindNotebookCardModel::Cell &cell, const Facts &facts,
        const CardColors &colors, const Frame *frame) const;

    // QFont::key() writes the whole font out: every card of a paint asks for the same font.
    const QString &fontKey(const QFont &font) const;

    // Everything a card's drawing depends on: its texts, its cover, its size and inks.
    QString cacheKey(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size, qreal ratio,
        const CardColors &c, const QFont &font) const;

    void paintCreate(QPainter *p, const QRect &card, const QPainterPath &shape, const CardColors &c) const;

    void paintRecommendation(QPainter *p, const QRect &card, const Frame &frame,
        const MindNotebookCardModel::Cell &cell, const CardColors &c) const;

    // The stub cover of a title's hue, drawn once for the cards of that hue: its gradient is
    // opaque, so a blit gives the pixels a fill would.
    void paintStub(QPainter *p, const QRect &cover, const MindClient::Notebook &notebook, const Frame &frame) const;

    // The shade behind a cover's icon, of a width, blended as the filled path would be: the
    // path filled onto a clear surface holds the colour at each pixel's coverage.
    const QPixmap &chipShade(const Frame &frame, const QSize &size, qreal ratio) const;

    // The meta line, drawn once for the cards that show the same one: onto a copy of the shape
    // behind it (the shape alone lies there), put back as it is.
    void paintMeta(QPainter *p, const QRect &line, const QString &meta, const Frame &frame, const CardColors &c) const;

    void paintNotebook(QPainter *p, const QRect &card, const Frame &frame, const MindClient::Notebook &n,
        const Facts &facts, const CardColors &c) const;

    MindNotebookCardModel *m_model;
    MindWindowModel *m_window;
    MindLibraryGridModel *m_grid;
    QElapsedTimer *m_clock;
    // The drawn cards, by what they show; about 48 MB of them, the least recently drawn go first.
    mutable QCache<QString, QPixmap> m_drawn {48 * 1024};
    // Those of the first rows apart (a screen and a half), so that a long scroll does not push
    // them out: a jump back to the top blits them.
    mutable QCache<QString, QPixmap> m_top {16 * 1024};
    int m_topCells = 0;
    mutable int m_cardsDrawn = 0;
    mutable int m_framesMade = 0;
    mutable QFont m_fontKeyOf;
    mutable QString m_fontKey;
    mutable Frame m_frame;
    // The cover icons' glyphs, shaped once for the cards' font.
    mutable MindCenteredGlyphs m_icons;
    mutable CardBlanks m_blanks;
    mutable QHash<int, Looked> m_looked;
    mutable std::optional<CardColors> m_colors;
    mutable qint64 m_colorsKey = 0;
};

} // namespace murmela
