/*
 * Lists the saved revisions of one note beside a preview of the chosen one, and puts that one back
 * on request. Showing the sheet runs reload(), which fetches the revisions, selects the first and
 * builds the rows. After that m_selectedID decides what is seen: a choice in the list passes
 * through setSelectedID() to refreshSelection(), which redraws the row colours, the preview and
 * the Restore button. m_filling marks the sheet's own changes to the list, so that they are not
 * taken for the user's. Closing is left to the dismiss callback, called by the Dismiss button and
 * after a successful restore.
 */
#include "notes/ui/sheets/NotesVersionHistorySheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/RelativeTimeText.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/editor/NotesCanvasView.h"
#include "notes/ui/editor/NotesMarkdownPreview.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Serves both as the limit asked of the list service and as the cap on what it returns.
constexpr int kHistoryListedRevisions = 20;
constexpr int kHistoryAgeRefreshMs = 30 * 1000;

QString revisionTitle(const QString &title)
{
    return title.isEmpty() ? notesUiText(u"notes.untitled") : title;
}

QLabel *historyLabel(const QString &text, qreal scale, bool bold, bool secondary, QWidget *parent)
{
    auto *made = plainLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setText(text);
    QFont font = made->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    made->setFont(font);
    if (secondary)
        made->setForegroundRole(QPalette::PlaceholderText);
    // Remembered for refreshSelection(), which overwrites the colour role on the chosen row and
    // needs this to put the right one back. A label without the property would return in the
    // normal text colour.
    made->setProperty("secondary", secondary);
    return made;
}

QLabel *historyHint(const QString &text, QWidget *parent)
{
    QLabel *hint = historyLabel(text, 1.0, false, true, parent);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    return hint;
}

} // namespace

NotesVersionHistorySheet::NotesVersionHistorySheet(QString noteID, std::function<void(const NoteItem &)> onRestore,
    std::function<void()> dismiss, Services services, QWidget *parent)
    : QWidget(parent)
    , m_noteID(std::move(noteID))
    , m_onRestore(std::move(onRestore))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.versionHistory.sheet"));
    // Empty services are filled in one by one, so a caller may replace just the clock, say. Later
    // code calls all three without a check, and calling an empty std::function throws.
    if (!m_services.list)
        m_services.list = [](const QString &id, int limit) {
            return NotesVersionHistory::list(NotesDatabase::shared(), id, limit);
        };
    if (!m_services.restore)
        m_services.restore = [](const QString &revisionID) {
            return NotesVersionHistory::restore(NotesDatabase::shared(), revisionID);
        };
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTimeUtc(); };
    // The widgets must exist before refreshSelection() touches them. No revisions are read yet, so
    // the sheet starts on its empty page with Restore hidden until it is first shown.
    build();
    refreshSelection();
}

NotesVersionHistorySheet::~NotesVersionHistorySheet() = default;

void NotesVersionHistorySheet::build()
{
    setMinimumSize(560, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(historyLabel(notesUiText(u"notes.versionHistory.title"), 1.4, true, false, this));

    // Page order counts: refreshSelection() picks by number, 0 for the empty hint and 1 for the
    // list with its preview.
    m_content = new QStackedWidget(this);
    QLabel *empty = historyHint(notesUiText(u"notes.versionHistory.empty"), m_content);
    empty->setObjectName(QStringLiteral("notes.versionHistory.empty"));
    m_content->addWidget(empty);
    auto *split = new QWidget(m_content);
    auto *row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list = new QListWidget(split);
    m_list->setObjectName(QStringLiteral("notes.versionHistory.list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The chosen row's lines are in the selection's text colour: the selection is deep enough for it.
    QPalette selection = m_list->palette();
    selection.setColor(QPalette::Highlight,
        ScreenStyle::readableFill(selection.color(QPalette::Highlight), selection.color(QPalette::HighlightedText)));
    m_list->setPalette(selection);
    m_list->setMinimumWidth(220);
    m_list->setMaximumWidth(280);
    // Clicks and keyboard moves both arrive here. An emptied selection becomes nullopt, which
    // brings back the hint and hides Restore.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_filling)
            return;
        const QList<QListWidgetItem *> chosen = m_list->selectedItems();
        setSelectedID(chosen.isEmpty() ? std::nullopt
                                       : std::optional<QString>(chosen.constFirst()->data(Qt::UserRole).toString()));
    });
    auto *divider = new QFrame(split);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_detail = new QStackedWidget(split);
    QLabel *selectHint = historyHint(notesUiText(u"notes.versionHistory.selectHint"), m_detail);
    selectHint->setObjectName(QStringLiteral("notes.versionHistory.selectHint"));
    // Must stay the first page, as refreshSelection() returns to it by index 0.
    m_detail->addWidget(selectHint);
    m_previewScroll = new QScrollArea(m_detail);
    m_previewScroll->setObjectName(QStringLiteral("notes.versionHistory.preview"));
    // The preview follows the width of the visible area, so its wrapped labels break there and do
    // not run off to the side.
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    m_previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_detail->addWidget(m_previewScroll);
    row->addWidget(m_list);
    row->addWidget(divider);
    row->addWidget(m_detail, 1);
    m_content->addWidget(split);
    layout->addWidget(m_content, 1);

    auto *buttons = new QHBoxLayout;
    auto *dismiss = new QPushButton(notesUiText(u"common.dismiss"), this);
    dismiss->setObjectName(QStringLiteral("notes.versionHistory.dismiss"));
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    // Made without a text: refreshButtons() sets it, because it changes while a restore is
    // running.
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("notes.versionHistory.restore"));
    m_restore->setAutoDefault(false);
    connect(m_restore, &QPushButton::clicked, this, &NotesVersionHistorySheet::restore);
    buttons->addStretch(1);
    buttons->addWidget(dismiss);
    buttons->addWidget(m_restore);
    layout->addLayout(buttons);

    // The rows' "5 min ago" moves on while the sheet is open.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setInterval(kHistoryAgeRefreshMs);
    connect(m_ageTimer, &QTimer::timeout, this, &NotesVersionHistorySheet::refreshAges);
}

// A spontaneous show comes from the window system, for example when a minimised window returns.
// The list and the user's choice are kept then; a show made by the program reads the revisions
// afresh and goes back to the first.
void NotesVersionHistorySheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reload();
    m_ageTimer->start();
}

void NotesVersionHistorySheet::reload()
{
    m_revisions = m_services.list(m_noteID, kHistoryListedRevisions);
    // The store keeps more than it is asked for only by mistake; the sheet shows the newest 20.
    if (m_revisions.size() > kHistoryListedRevisions)
        m_revisions.resize(kHistoryListedRevisions);
    // Assigned directly, not through setSelectedID(): that returns early when the id is unchanged,
    // and the rebuilt rows would stay unmarked. An empty list leaves nothing selected.
    m_selectedID = m_revisions.isEmpty() ? std::nullopt : std::optional<QString>(m_revisions.constFirst().id);
    fillList();
    refreshSelection();
}

// Gives each revision a list item with a widget of three labels: title, age and start of the body.
// The item carries the revision's id, by which refreshSelection() and the selection handler find
// it again.
void NotesVersionHistorySheet::fillList()
{
    // Clearing the list drops its selection, and without the flag the handler would take that for
    // the user's choice and reset m_selectedID.
    m_filling = true;
    m_list->clear();
    for (const Revision &revision : std::as_const(m_revisions)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("notes.versionHistory.row"));
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(6, 6, 6, 6);
        lines->setSpacing(4);
        QLabel *title = historyLabel(revisionTitle(revision.title), 1.05, true, false, row);
        title->setObjectName(QStringLiteral("notes.versionHistory.rowTitle"));
        QLabel *age = historyLabel(QString(), 0.85, false, true, row);
        age->setObjectName(QStringLiteral("notes.versionHistory.rowAge"));
        // The time is kept on the label itself, so refreshAges() can renew the text without
        // looking up the revision.
        age->setProperty("savedAt", revision.savedAt);
        QLabel *body = historyLabel(QString(), 0.85, false, true, row);
        body->setObjectName(QStringLiteral("notes.versionHistory.rowBody"));
        body->setWordWrap(true);
        body->setTextFormat(Qt::PlainText);
        // Two lines of the raw body at most.
        const QStringList bodyLines = revision.body.split(QLatin1Char('\n'));
        // "a\nb\nc" becomes "a\nb". The height cap below is still needed, since a single long line
        // can wrap into many: with a line spacing of 16 it allows 34 pixels.
        body->setText(bodyLines.mid(0, 2).join(QLatin1Char('\n')));
        body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + 2);
        title->setTextFormat(Qt::PlainText);
        lines->addWidget(title);
        lines->addWidget(age);
        lines->addWidget(body);
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, revision.id);
        // A list item does not take its size from the widget laid over it; without this hint the
        // three labels would not get their height.
        item->setSizeHint(row->sizeHint());
        // The list takes ownership of the row, which was made without a parent. The item must
        // already be in the list, as its constructor saw to.
        m_list->setItemWidget(item, row);
    }
    m_filling = false;
    refreshAges();
}

// Walks the labels inside the list and rewrites those carrying a "savedAt" time, so titles and
// bodies are passed over. The clock is read once, and all ages are measured from the same moment.
void NotesVersionHistorySheet::refreshAges()
{
    static constexpr RelativeTimeKeys kAgeKeys {u"notes.versionHistory.age.seconds",
        u"notes.versionHistory.age.minutes", u"notes.versionHistory.age.hours", u"notes.versionHistory.age.days",
        u"notes.versionHistory.age.weeks", u"notes.versionHistory.age.years"};
    const QDateTime now = m_services.now();
    for (QLabel *label : m_list->findChildren<QLabel *>()) {
        if (const QVariant savedAt = label->property("savedAt"); savedAt.isValid())
            label->setText(relativeTimeText(savedAt.toDateTime(), now, kAgeKeys));
    }
}

void NotesVersionHistorySheet::setSelectedID(const std::optional<QString> &revisionID)
{
    // Choosing the same revision again would rebuild the preview for nothing.
    if (revisionID == m_selectedID)
        return;
    m_selectedID = revisionID;
    refreshSelection();
}

// Brings the view in line with m_revisions and m_selectedID and may be called at any time after
// build(). An id that matches no listed revision leads to the hint page, as no id does.
void NotesVersionHistorySheet::refreshSelection()
{
    m_content->setCurrentIndex(m_revisions.isEmpty() ? 0 : 1);
    const auto selected = std::find_if(m_revisions.cbegin(), m_revisions.cend(),
        [this](const Revision &revision) { return m_selectedID && revision.id == *m_selectedID; });
    // setSelected() emits the same signal as a click, and in the middle of the loop the handler
    // could see a half-finished selection. The flag keeps it out until the rows are done.
    m_filling = true;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const bool chosen = m_selectedID && item->data(Qt::UserRole).toString() == *m_selectedID;
        item->setSelected(chosen);
        // The row's lines stay readable on the selection's colour.
        for (QLabel *line : m_list->itemWidget(item)->findChildren<QLabel *>()) {
            const bool secondary = line->property("secondary").toBool();
            // The labels are widgets on top of the item, so the list does not recolour them with
            // the selection; it is done by hand for the chosen row and undone for the others.
            line->setForegroundRole(
                chosen ? QPalette::HighlightedText : (secondary ? QPalette::PlaceholderText : QPalette::WindowText));
        }
    }
    m_filling = false;
    if (selected != m_revisions.cend()) {
        // setWidget() takes ownership of the new preview and deletes the one before it, so no
        // pointer to an old preview may be kept.
        m_previewScroll->setWidget(revisionPreview(*selected));
        m_detail->setCurrentWidget(m_previewScroll);
    } else {
        m_detail->setCurrentIndex(0);
    }
    refreshButtons();
}

// Derives the whole state of the button from m_selectedID and m_restoring; call it after changing
// either.
void NotesVersionHistorySheet::refreshButtons()
{
    m_restore->setVisible(m_selectedID.has_value());
    m_restore->setEnabled(!m_restoring);
    m_restore->setText(
        m_restoring ? notesUiText(u"notes.versionHistory.restoring") : notesUiText(u"notes.versionHistory.restore"));
}

// Builds a new widget without a parent, which the caller must hand to an owner. Body, tasks and
// canvas are left out when the revision has none, so a revision with just a title shows just that.
QWidget *NotesVersionHistorySheet::revisionPreview(const Revision &revision)
{
    auto *preview = new QWidget;
    auto *column = new QVBoxLayout(preview);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(10);
    QLabel *title = historyLabel(revisionTitle(revision.title), 1.2, true, false, preview);
    title->setObjectName(QStringLiteral("notes.versionHistory.previewTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    column->addWidget(title);
    // Trimming is for the test alone; the preview receives the body unchanged.
    if (!revision.body.trimmed().isEmpty()) {
        NotesMarkdownPreviewView *body = NotesMarkdownPreviewView::view(revision.body, preview);
        body->setObjectName(QStringLiteral("notes.versionHistory.previewBody"));
        // The surrounding scroll area does the scrolling, so the body shows no second bar inside
        // it.
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->addWidget(body);
    }
    if (!revision.checklist.isEmpty()) {
        QLabel *heading = historyLabel(notesUiText(u"notes.tasks"), 1.05, true, false, preview);
        heading->setObjectName(QStringLiteral("notes.versionHistory.tasks"));
        column->addWidget(heading);
        for (const NoteChecklistItem &item : revision.checklist) {
            const QString symbol = item.checked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
            QLabel *line
                = historyLabel((item.checked ? QStringLiteral("\u2611  ") : QStringLiteral("\u2610  ")) + item.text,
                    0.92, false, false, preview);
            line->setObjectName(QStringLiteral("notes.versionHistory.task"));
            line->setTextFormat(Qt::PlainText);
            line->setProperty("symbol", symbol);
            column->addWidget(line);
        }
    }
    const QList<NotesBlocksCodec::CanvasItem> canvasItems = NotesBlocksCodec::canvasItems(revision.blocksJSON);
    // A revision with images but no canvas items still gets a canvas, which then receives an empty
    // list.
    if (!canvasItems.isEmpty() || !NotesBlocksCodec::imageAttachmentIDs(revision.blocksJSON).isEmpty()) {
        auto *canvas = new NotesCanvasPreview(preview);
        canvas->setObjectName(QStringLiteral("notes.versionHistory.canvas"));
        canvas->setItems(canvasItems);
        column->addWidget(canvas);
    }
    // Takes up the spare height, so a short revision stays at the top.
    column->addStretch(1);
    return preview;
}

// Runs the restore service directly and waits for its answer. If nothing comes back, neither
// callback runs and the sheet stays open with its selection, ready for another press. The flag
// turns away a second call that arrives while the first is still running.
void NotesVersionHistorySheet::restore()
{
    if (!m_selectedID || m_restoring)
        return;
    m_restoring = true;
    refreshButtons();
    const std::optional<NoteItem> restored = m_services.restore(*m_selectedID);
    QPointer<NotesVersionHistorySheet> self(this);
    if (restored) {
        // Copies: the presenter may let the sheet go in either.
        const auto onRestore = m_onRestore;
        const auto dismiss = m_dismiss;
        // The restored note is delivered before the sheet is dismissed. Both calls use locals, so
        // the second works even if the first destroyed the sheet.
        if (onRestore)
            onRestore(*restored);
        if (dismiss)
            dismiss();
    }
    // From here on members are used again, which is allowed only if neither callback deleted the
    // sheet.
    if (!self)
        return;
    m_restoring = false;
    refreshButtons();
}

} // namespace murmela

#include "moc_NotesVersionHistorySheet.cpp"
