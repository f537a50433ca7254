/*
 * Paints the store's notes as cards in an icon-mode list view and fits the card width to the
 * viewport. Changes in the store lead to onNotesChanged(), which fills the model, or only sets
 * m_stale while the gallery is hidden and leaves the work to showEvent(). A resize of the viewport
 * reaches fitCards() through the event filter; the new size is kept in the delegate, where the
 * view asks for it. A click goes to NotesView, and the resulting change of selection comes back as
 * a repaint.
 */
#include "notes/ui/panels/NotesGallery.h"

#include <algorithm>

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include "notes/records/NotesDayGrouper.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

// Draws up to `maxLines` lines of `text` wrapped in `rect`, the last one elided; answers the
// height used.
int drawCardLines(QPainter *painter, const QString &whole, const QFont &font, const QRect &rect, int maxLines)
{
    const QFontMetrics metrics(font);
    // Every character takes a pixel at least, so the text of one line more than fits holds all
    // that is drawn: a long body is not laid out whole at each paint.
    const qsizetype room = qsizetype(maxLines + 1) * std::max(rect.width(), 1) + 1;
    // For 4 lines in a width of 100 the room is 501 characters. A text cut here has more to show
    // by definition, whatever the layout of the shortened copy says.
    const bool cut = whole.size() > room;
    const QString text = cut ? whole.left(room) : whole;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    int lines = 0;
    QStringList shown;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // Lines are collected first and drawn later, because whether the last one needs an
        // ellipsis is known only after the loop.
        shown.append(text.mid(line.textStart(), line.textLength()));
        ++lines;
    }
    // Asks for one line beyond the limit to learn whether text is left over. This has to happen
    // before endLayout(), after which no line can be created.
    const bool more = layout.createLine().isValid() || cut;
    layout.endLayout();
    painter->setFont(font);
    for (qsizetype index = 0; index < shown.size(); ++index) {
        QString part = shown.at(index).trimmed();
        // The ellipsis is appended by hand because the last line usually fits the width and would
        // not be elided by itself. If the two together are too wide, elidedText() shortens them.
        if (index == shown.size() - 1 && more)
            part = metrics.elidedText(part + QStringLiteral("\u2026"), Qt::ElideRight, rect.width());
        // drawText() with a point expects the baseline, hence the ascent added to the top of the
        // line.
        painter->drawText(QPoint(rect.left(), rect.top() + y + metrics.ascent()), part);
        y += metrics.height();
    }
    return y;
}

class NoteCardDelegate final : public QStyledItemDelegate
{
public:
    NoteCardDelegate(NotesView &view, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_view(view)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const NoteItem note = index.data(NotesListModel::NoteRole).value<NoteItem>();
        const QPalette &palette = option.palette;
        // Read from the store at each paint and not from the model, so a change of selection needs
        // only a viewport update and no new rows.
        const bool open = m_view.store().selectedNoteID() == note.id;
        QColor fill = open ? palette.color(QPalette::Highlight) : palette.color(QPalette::Text);
        fill.setAlphaF(open ? 0.15 : 0.08);
        const QRect card = option.rect.adjusted(2, 2, -2, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(card), 10, 10);
        painter->fillPath(path, fill);

        // A cell of 140 by 120 gives a card of 136 by 116 and an inner area of 116 by 96.
        const QRect inner = card.adjusted(10, 10, -10, -10);
        QFont title = option.font;
        title.setBold(true);
        QFont caption = option.font;
        caption.setPointSizeF(option.font.pointSizeF() * 0.9);
        QFont caption2 = option.font;
        caption2.setPointSizeF(option.font.pointSizeF() * 0.82);
        QColor text = palette.color(QPalette::Text);
        painter->setPen(text);
        const QString heading = note.title.isEmpty() ? notesUiText(u"notes.untitled") : note.title;
        int used = drawCardLines(painter, heading, title, inner, 2);
        text.setAlphaF(0.65);
        painter->setPen(text);
        // No more than the card can show is copied.
        QString excerpt = note.body.left(qsizetype(5) * std::max(inner.width(), 1) + 1);
        // Line breaks become spaces so that short lines of the body share a line of the card. The
        // excerpt is as long as the room drawCardLines() allows for four lines, which still leaves
        // it enough to notice an overflow.
        excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The body starts 6 pixels below the height the title really took, so a title of one line
        // leaves no gap for a second.
        drawCardLines(painter, excerpt, caption, inner.adjusted(0, used + 6, 0, 0), 4);
        text.setAlphaF(0.45);
        painter->setPen(text);
        painter->setFont(caption2);
        // The day only: the card shows no time of day.
        const QString day = NotesDayGrouper::mediumDate(note.updatedAt.toLocalTime().date(), notesUiLocale());
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignBottom, day);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_size; }

    // Written by fitCards(). The view is not told of a change here, so whoever sets it must lay
    // the items out again. One size for all cards is also what setUniformItemSizes() relies on.
    QSize m_size {NotesGallery::kCardMinWidth, NotesGallery::kCardHeight};

private:
    NotesView &m_view;
};

} // namespace

NotesGallery::NotesGallery(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_model(new NotesListModel(this))
{
    m_model->setCheckable(false);
    m_grid = new QListView(this);
    m_grid->setObjectName(QStringLiteral("notes.gallery"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    // Laid out a batch at a time, so a long run of pages shows at once.
    m_grid->setLayoutMode(QListView::Batched);
    m_grid->setBatchSize(100);
    m_grid->setSpacing(kSpacing / 2);
    // The tint follows the store's selected note; a second selection kept by the view could
    // disagree with it.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // A bar that came and went would change the viewport's width, and with it the card size that
    // decides whether a bar is needed.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new NoteCardDelegate(view, m_grid));
    m_grid->setFrameShape(QFrame::NoFrame);
    // The viewport is watched and not the gallery, because its width, without the scroll bar, is
    // what the cards share.
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid, &QListView::clicked, this,
        [this](const QModelIndex &index) { m_view.applyNoteSelection(index.data(NotesListModel::IdRole).toString()); });

    m_loadMore = new QPushButton(notesUiText(u"notes.loadMore"), this);
    m_loadMore->setObjectName(QStringLiteral("notes.gallery.loadMore"));
    m_loadMore->setFlat(true);
    NotesStore &store = view.store();
    connect(m_loadMore, &QPushButton::clicked, this, [&store] { store.loadMoreNotes(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSpacing / 2, kSpacing / 2, kSpacing / 2, kSpacing);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_loadMore);

    connect(&store, &NotesStore::notesChanged, this, &NotesGallery::onNotesChanged);
    connect(&store, &NotesStore::notesHasMoreChanged, this, &NotesGallery::onNotesChanged);
    connect(&store, &NotesStore::selectedNoteIDChanged, m_grid->viewport(), qOverload<>(&QWidget::update));
    // If the gallery counts as hidden at this point, this only sets m_stale and the first show
    // event fills the cards.
    onNotesChanged();
}

void NotesGallery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By the time of the show event Qt no longer counts the widget as hidden, so the call fills
    // the model and does not set the flag again.
    if (std::exchange(m_stale, false))
        onNotesChanged();
}

void NotesGallery::onNotesChanged()
{
    // Hidden behind the list or the journal, the cards wait until the gallery is shown.
    if (isHidden()) {
        m_stale = true;
        return;
    }
    m_model->setNotes(m_view.store().notes());
    m_loadMore->setVisible(m_view.store().notesHasMore());
}

bool NotesGallery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitCards();
    return QWidget::eventFilter(watched, event);
}

void NotesGallery::fitCards()
{
    // As many columns of 140 to 200 points as the width takes.
    const int width = m_grid->viewport()->width();
    const int cell = kCardMinWidth + kSpacing;
    const int columns = std::max(1, width / cell);
    // A width of 500 gives 500 / 152 = 3 columns and cards of 166 - 12 = 154. A width of 300 has
    // room for one column, whose 288 is held to 200; a width of 150 gives 138, raised to 140.
    const int cardWidth = std::clamp(width / columns - kSpacing, kCardMinWidth, kCardMaxWidth);
    // The cast holds only while the delegate set in the constructor stays in place.
    auto *delegate = static_cast<NoteCardDelegate *>(m_grid->itemDelegate());
    // Many resize steps end at the same card width; they skip the full layout below.
    if (delegate->m_size.width() == cardWidth)
        return;
    delegate->m_size = QSize(cardWidth, kCardHeight);
    m_grid->doItemsLayout();
}

} // namespace murmela

#include "moc_NotesGallery.cpp"
