/*
 * Shows the team's notes as one of four stacked pages: a busy indicator, an error, the rows or an
 * empty state. refresh() rebuilds everything from the store on each of its team signals, and
 * showSelection() then marks the store's selected note. A click goes through chooseTeamNote(),
 * which lets the view's guard hold the switch back, and the highlight is afterwards set from the
 * store again. m_syncing marks changes the code makes to the list itself, so that they are not
 * taken for clicks. A private delegate paints the rows from the item roles that refresh() fills.
 */
#include "notes/ui/panels/NotesTeamList.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include "account/TeamNotesDraftController.h"
#include "base/Coro.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// These roles hold the separate parts that the delegate paints, beside the display text that
// teamRowText() joins into one string.
enum TeamRowRole { IdRole = Qt::UserRole, TitleRole, BodyRole, AuthorRole };

QFont scaled(QFont font, qreal factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// A team note's row: the title in bold, at most two lines of its body in a smaller, secondary
// text, and the author's address, when there is one, smaller still.
class TeamNoteRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kPadding = 6;
    static constexpr int kGap = 4;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // With the text cleared the style draws only the background, selection and focus;
        // otherwise the display text would lie under the parts painted below.
        background.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        // On a selected row all three texts use the highlight's text colour and only the alpha
        // sets the author apart, because the placeholder colour is meant for the normal
        // background.
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = selected ? text : option.palette.color(QPalette::PlaceholderText);
        QColor tertiary = secondary;
        tertiary.setAlphaF(selected ? 0.85 : 0.7);
        // 8 pixels at each side, 6 above and below. sizeHint() subtracts the same 16 from the
        // width; if the two differ, the body wraps differently when measured and when painted.
        QRect area = option.rect.adjusted(kPadding + 2, kPadding, -kPadding - 2, -kPadding);
        painter->save();
        const QFont title = scaled(option.font, 1.0, true);
        painter->setFont(title);
        painter->setPen(text);
        const int titleHeight = QFontMetrics(title).height();
        painter->drawText(QRect(area.topLeft(), QSize(area.width(), titleHeight)), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(title).elidedText(index.data(TitleRole).toString(), Qt::ElideRight, area.width()));
        area.setTop(area.top() + titleHeight + kGap);
        const QFont caption = scaled(option.font, 0.85);
        // Measured with the same font and helper as in sizeHint(). drawText() clips to its
        // rectangle, so a longer body is cut off after the second line.
        const int bodyHeight = bodyLines(caption, index, area.width()) * QFontMetrics(caption).lineSpacing();
        painter->setFont(caption);
        painter->setPen(secondary);
        painter->drawText(QRect(area.topLeft(), QSize(area.width(), bodyHeight)), Qt::AlignLeft | Qt::TextWordWrap,
            index.data(BodyRole).toString());
        const QString author = index.data(AuthorRole).toString();
        if (!author.isEmpty()) {
            area.setTop(area.top() + bodyHeight + kGap);
            const QFont caption2 = scaled(option.font, 0.78);
            painter->setFont(caption2);
            painter->setPen(tertiary);
            painter->drawText(QRect(area.topLeft(), QSize(area.width(), QFontMetrics(caption2).height())),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(caption2).elidedText(author, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Before the view has given the row a width, 240 stands in, which leaves 224 for the text.
        const int width = (option.rect.width() > 0 ? option.rect.width() : 240) - 2 * (kPadding + 2);
        const QFont caption = scaled(option.font, 0.85);
        int height = 2 * kPadding + QFontMetrics(scaled(option.font, 1.0, true)).height() + kGap
            + bodyLines(caption, index, width) * QFontMetrics(caption).lineSpacing();
        if (!index.data(AuthorRole).toString().isEmpty())
            height += kGap + QFontMetrics(scaled(option.font, 0.78)).height();
        return {width, height};
    }

private:
    // One or two: the body wrapped to the row's width, cut after the second line.
    static int bodyLines(const QFont &font, const QModelIndex &index, int width)
    {
        const QFontMetrics metrics(font);
        // Every character takes a pixel at least: three lines' worth wraps to two lines or more
        // as the whole body would, without laying out all of it.
        const int room = std::max(width, 1);
        // At a width of 224 at most 673 characters are measured, however long the body is.
        const QRect wrapped = metrics.boundingRect(
            QRect(0, 0, room, 10000), Qt::TextWordWrap, index.data(BodyRole).toString().left(qsizetype(3) * room + 1));
        // Integer division turns the height into lines: 42 / 14 is 3, clamped to 2. An empty body
        // still counts as one line, so its row keeps that space.
        return std::clamp(wrapped.height() / std::max(metrics.lineSpacing(), 1), 1, 2);
    }
};

// The item's display text, which the delegate does not paint but the list's type-ahead search
// matches. Title "Plan" with body "a\nb\nc" gives "Plan", then "a b", then the author's address
// when there is one.
QString teamRowText(const TeamNoteItem &note)
{
    QString text = note.title.isEmpty() ? notesUiText(u"notes.untitled") : note.title;
    const QStringList body = note.body.split(QLatin1Char('\n'));
    text += QLatin1Char('\n') + body.mid(0, 2).join(QLatin1Char(' '));
    if (note.authorEmail)
        text += QLatin1Char('\n') + *note.authorEmail;
    return text;
}

} // namespace

QWidget *makeNotesEmptyState(const QString &title, const QString &hint, QWidget *parent)
{
    auto *empty = new QWidget(parent);
    auto *layout = new QVBoxLayout(empty);
    // The stretches above and below keep the two labels in the vertical middle.
    layout->addStretch();
    auto *heading = plainLabel(title, empty);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto *description = plainLabel(hint, empty);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(description);
    layout->addStretch();
    return empty;
}

NotesTeamList::NotesTeamList(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    auto *title = plainLabel(notesUiText(u"notes.teamFolder"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch();
    m_refresh = new QPushButton(notesUiText(u"notes.refresh"), this);
    m_refresh->setObjectName(QStringLiteral("notes.team.refresh"));
    connect(m_refresh, &QPushButton::clicked, this,
        [this] { detach(m_view.store().reloadTeamNotes(), QStringLiteral("team notes refresh")); });
    header->addWidget(m_refresh);
    layout->addLayout(header);

    m_body = new QStackedWidget(this);
    m_spinner = new QProgressBar(m_body);
    // An empty range makes the bar a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    auto *spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner);
    spinnerLayout->addStretch();
    m_error = plainLabel(m_body);
    // The store's message is shown literally, never as rich text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("notes.team.error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_error->setContentsMargins(12, 12, 12, 12);
    m_list = new QListWidget(m_body);
    m_list->setObjectName(QStringLiteral("notes.team.list"));
    m_list->setWordWrap(true);
    m_list->setItemDelegate(new TeamNoteRowDelegate(m_list));
    m_empty = makeNotesEmptyState(notesUiText(u"notes.teamEmpty"), notesUiText(u"notes.teamEmptyHint"), m_body);
    // The order of these pages is the numbering of Body: body() and refresh() cast between the
    // two, so both have to change together.
    m_body->addWidget(spinnerPage);
    m_body->addWidget(m_error);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (m_syncing || !current)
            return;
        // The answer is not needed here. If the switch was held back the store still has the old
        // note, and showSelection() moves the highlight back to it.
        chooseTeamNote(current->data(IdRole).toString());
        showSelection();
    });

    NotesStore &store = view.store();
    // All four signals lead to a full refresh(), as each can change the page, the rows or the
    // button. A new selection moves only the highlight.
    for (auto signal : {&NotesStore::teamNotesChanged, &NotesStore::teamNotesLoadingChanged,
             &NotesStore::teamNotesErrorChanged, &NotesStore::selectedTeamFolderIDChanged})
        connect(&store, signal, this, &NotesTeamList::refresh);
    connect(&store, &NotesStore::selectedTeamNoteIDChanged, this, &NotesTeamList::showSelection);
    refresh();
}

NotesTeamList::Body NotesTeamList::body() const
{
    return Body(m_body->currentIndex());
}

bool NotesTeamList::chooseTeamNote(const std::optional<QString> &noteID)
{
    // Only the team draft is asked: the local editor is not open beside a team note. A save that
    // has to run first makes the switch once it has saved.
    QPointer<NotesTeamList> self(this);
    // The continuation may run after this list is gone, hence the QPointer. It calls this method
    // again, so the guard is asked anew before the store changes. Until then false is returned and
    // the selection stays as it was.
    if (!m_view.guardTeamSelection([self, noteID] {
            if (self)
                self->chooseTeamNote(noteID);
        }))
        return false;
    m_view.store().setSelectedTeamNoteID(noteID);
    return true;
}

void NotesTeamList::refresh()
{
    NotesStore &store = m_view.store();
    m_refresh->setEnabled(!store.teamNotesLoading());
    // Cases are tried in order. Loading counts only while there are no notes, so a reload leaves
    // the present rows in view; an error goes before notes already loaded. Five notes with a
    // reload running and no error show the list.
    Body shown = Body::empty;
    if (store.teamNotesLoading() && store.teamNotes().isEmpty())
        shown = Body::loading;
    else if (store.teamNotesError())
        shown = Body::error;
    else if (!store.teamNotes().isEmpty())
        shown = Body::list;
    m_error->setText(store.teamNotesError().value_or(QString()));
    // Clearing and refilling can move the current item, which would otherwise be passed to
    // chooseTeamNote() as a click.
    m_syncing = true;
    m_list->clear();
    for (const TeamNoteItem &note : store.teamNotesInSelectedFolder()) {
        auto *item = new QListWidgetItem(teamRowText(note), m_list);
        item->setData(IdRole, note.id);
        item->setData(TitleRole, note.title.isEmpty() ? notesUiText(u"notes.untitled") : note.title);
        item->setData(BodyRole, note.body);
        item->setData(AuthorRole, note.authorEmail.value_or(QString()));
    }
    m_syncing = false;
    m_body->setCurrentIndex(int(shown));
    // Called after the rebuild and not within it, because it sets m_syncing to false at its end;
    // the flag does not nest.
    showSelection();
}

void NotesTeamList::showSelection()
{
    m_syncing = true;
    const std::optional<QString> &selected = m_view.store().selectedTeamNoteID();
    // Cleared first, so that with no selected note, or one without a row in this folder, nothing
    // stays highlighted.
    m_list->setCurrentRow(-1);
    for (int row = 0; selected && row < m_list->count(); ++row) {
        if (m_list->item(row)->data(IdRole).toString() == *selected) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    m_syncing = false;
}

} // namespace murmela

#include "moc_NotesTeamList.cpp"
