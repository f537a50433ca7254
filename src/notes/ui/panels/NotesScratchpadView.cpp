/*
 * Builds a small fixed-size panel of three pages and feeds it from the notes database. Reads and
 * the quick-note write run through MurmelaSQLiteGate as coroutines, and their results meet in
 * takeRecent(), which replaces m_notes and redraws the list and the preview. m_read numbers the
 * reads so that a late result cannot replace a newer one, and m_previewNoteID ties the list's
 * highlight to the preview. Every coroutine checks that the panel still exists before it touches a
 * member after its wait.
 */
#include "notes/ui/panels/NotesScratchpadView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Graphemes.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "notes/ui/NotesUiText.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/editor/NotesMarkdownPreview.h"
#include "storage/MurmelaSQLiteGate.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// Observed by the constructor to reload, and posted by saveQuickNoteAsync() once a note is stored.
const QString kScratchpadNotesDidChange = QStringLiteral("murmela.notesDidChange");

QString titleOrUntitled(const QString &title)
{
    return title.isEmpty() ? notesUiText(u"notes.untitled") : title;
}

NotesDatabase::ListFilter recentNotesFilter()
{
    // Titles and bodies only: a note opens by its id.
    NotesDatabase::ListFilter recent;
    recent.readBlocks = false;
    return recent;
}

} // namespace

NotesScratchpadView::NotesScratchpadView(App app, NotesDatabase *database, QWidget *parent)
    : QWidget(parent)
    , m_app(std::move(app))
    , m_database(database)
{
    setObjectName(QStringLiteral("notes.scratchpad"));
    setFixedSize(360 + 24, 440 + 24);
    // The widgets must exist before a read is started: takeRecent() fills the list and the preview
    // without checking their pointers.
    build();
    // The first read and a change elsewhere are read on the database's queue: the panel never
    // waits for it.
    NotificationCenter::shared().observe(
        kScratchpadNotesDidChange, this, [this](const QVariantMap &) { reloadOffThread(); });
    reloadOffThread();
}

NotesDatabase &NotesScratchpadView::database() const
{
    return m_database ? *m_database : NotesDatabase::shared();
}

QString NotesScratchpadView::quickNoteTitle(const QString &body)
{
    const qsizetype lineEnd = body.indexOf(QLatin1Char('\n'));
    const QString firstLine = lineEnd < 0 ? body : body.left(lineEnd);
    // Length is counted in graphemes, so a character built of several code units is never cut in
    // half. A first line of 60 is kept whole; one of 61 becomes its first 57 plus the ellipsis, 58
    // in all.
    if (graphemeCount(firstLine) <= kTitleLimit)
        return firstLine;
    return leadingGraphemes(firstLine, kTitleLimit - 3) + QChar(0x2026);
}

void NotesScratchpadView::saveQuickNote()
{
    const QString body = m_quickText.trimmed();
    // Text of nothing but white space is not saved. The button stays enabled during a save, so
    // m_saving is what stops a second click from storing the same text again.
    if (body.isEmpty() || m_saving)
        return;
    m_saving = true;
    detach(saveQuickNoteAsync(body), QStringLiteral("scratchpad quick note"));
}

// The body is taken by value because the coroutine's frame has to own it across the wait.
QCoro::Task<void> NotesScratchpadView::saveQuickNoteAsync(QString body)
{
    QPointer<NotesScratchpadView> self(this);
    // The untrimmed text is remembered, since it is compared with m_quickText after the wait; the
    // trimmed body would differ from it whenever the field ends in a line break.
    const QString typed = m_quickText;
    struct Saved
    {
        std::optional<NoteItem> created;
        QList<NoteItem> recent;
    };
    // The recent list is read in the same turn of the queue, with the new note in it.
    auto saving = MurmelaSQLiteGate::awaitSync([db = &database(), body] {
        // Runs away from the panel: only the database pointer and a copy of the body are captured,
        // so this work does not depend on the panel still being there.
        Saved saved;
        saved.created = db->createNote(QLatin1String(kInboxFolderID), quickNoteTitle(body), body, {});
        if (saved.created)
            saved.recent = db->notes(recentNotesFilter(), kRecentLimit);
        return saved;
    });
    const Saved saved = co_await std::move(saving);
    if (!self)
        co_return;
    // Released before the result is looked at, so that after a failed write the text left in the
    // field can be saved again.
    m_saving = false;
    // Not stored: the text stays in the field.
    if (!saved.created)
        co_return;
    // What was typed while the note was on its way stays for the next save.
    if (m_quickText == typed)
        setQuickText(QString());
    // Set before takeRecent(), which keeps an id that is already there; the new note is then the
    // one highlighted and previewed, even if it is not first in the list.
    m_previewNoteID = saved.created->id;
    // Outdates reads still on their way, which may have run before the note was stored. With read
    // 4 pending, m_read becomes 5 and the result of read 4 is dropped.
    ++m_read;
    takeRecent(saved.recent);
    NotificationCenter::shared().post(kScratchpadNotesDidChange, {{QStringLiteral("object"), saved.created->id}});
}

void NotesScratchpadView::takeRecent(const QList<NoteItem> &notes)
{
    m_notes = notes;
    // Only a missing choice is filled in. An id that has dropped out of the list is kept, and the
    // preview shows its empty page until the note is listed again or another is chosen.
    if (!m_previewNoteID && !m_notes.isEmpty())
        m_previewNoteID = m_notes.first().id;
    refreshRecent();
    refreshPreview();
}

void NotesScratchpadView::reload()
{
    // The limit is in the query: the panel reloads on every change of any note.
    ++m_read;
    // This read runs on the calling thread and its result is shown before the call returns. The
    // raised m_read keeps an earlier background read from replacing it.
    takeRecent(database().notes(recentNotesFilter(), kRecentLimit));
}

void NotesScratchpadView::reloadOffThread()
{
    // The count is raised first and the new value travels with the read. Two changes in a row
    // start, say, reads 7 and 8; m_read is then 8, so only read 8 is shown, whichever finishes
    // first.
    detach(reloadAsync(++m_read), QStringLiteral("scratchpad reload"));
}

QCoro::Task<void> NotesScratchpadView::reloadAsync(std::uint64_t read)
{
    // The panel can be deleted during the wait. After it, this pointer is tested first, because
    // m_read is itself a member of the panel.
    QPointer<NotesScratchpadView> self(this);
    auto reading
        = MurmelaSQLiteGate::awaitSync([db = &database()] { return db->notes(recentNotesFilter(), kRecentLimit); });
    const QList<NoteItem> notes = co_await std::move(reading);
    // A newer read decides instead.
    if (self && read == m_read)
        takeRecent(notes);
}

void NotesScratchpadView::setQuickText(const QString &text)
{
    m_quickText = text;
    // setPlainText() emits textChanged, which comes back into this method; the comparison ends
    // that loop. It also leaves the field alone while the user types, where a rewrite would move
    // the cursor and drop the undo history.
    if (m_quick->toPlainText() != text)
        m_quick->setPlainText(text);
    // The same test as in saveQuickNote(): text that trims to nothing cannot be saved.
    m_save->setEnabled(!text.trimmed().isEmpty());
}

void NotesScratchpadView::setTab(ScratchpadTab tab)
{
    m_tab = tab;
    if (QAbstractButton *button = m_tabs->button(int(tab)))
        button->setChecked(true);
    // The enum value is the page index as well as the button id: capture 0, recent 1, preview 2.
    m_pages->setCurrentIndex(int(tab));
}

std::optional<NoteItem> NotesScratchpadView::previewNote() const
{
    // The chosen id wins, else the first note is taken. The id is then looked up in m_notes, so a
    // chosen note that is no longer listed gives none and does not fall back to the first.
    const std::optional<QString> wanted
        = m_previewNoteID ? m_previewNoteID : (m_notes.isEmpty() ? std::nullopt : std::optional(m_notes.first().id));
    if (!wanted)
        return std::nullopt;
    for (const NoteItem &note : m_notes) {
        if (note.id == *wanted)
            return note;
    }
    return std::nullopt;
}

void NotesScratchpadView::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = plainLabel(notesUiText(u"notes.scratchpadTitle"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *open = new QToolButton(this);
    open->setObjectName(QStringLiteral("notes.scratchpad.openNotes"));
    open->setAutoRaise(true);
    open->setIcon(themedIcon(QStringLiteral("view-fullscreen"), style()->standardIcon(QStyle::SP_TitleBarMaxButton)));
    open->setToolTip(notesUiText(u"notes.openNotes"));
    connect(open, &QToolButton::clicked, this, [this] {
        if (m_app.openNotesWindow)
            m_app.openNotesWindow();
    });
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(open);
    layout->addLayout(header);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    const std::tuple<ScratchpadTab, QStringView, const char *> tabs[]
        = {{ScratchpadTab::capture, u"notes.scratchpadTabCapture", "audio-input-microphone"},
            {ScratchpadTab::recent, u"notes.scratchpadTabRecent", "document-open-recent"},
            {ScratchpadTab::preview, u"notes.scratchpadTabPreview", "document-preview"}};
    for (const auto &[tab, key, icon] : tabs) {
        auto *button = new QPushButton(themedIcon(QLatin1String(icon)), notesUiText(key), this);
        // The suffix is the tab's raw value, as in "notes.scratchpad.tab.capture".
        button->setObjectName(QStringLiteral("notes.scratchpad.tab.") + toRaw(tab));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(tab == m_tab);
        m_tabs->addButton(button, int(tab));
        segments->addWidget(button, 1);
    }
    // A pick of the tab already shown is ignored.
    onPicked(m_tabs, this, [this](int id) {
        if (ScratchpadTab(id) != m_tab)
            setTab(ScratchpadTab(id));
    });
    layout->addLayout(segments);

    m_pages = new QStackedWidget(this);
    // Pages are added in the order of ScratchpadTab, because setTab() uses the enum value as the
    // index. A new tab needs its page at the matching place.
    m_pages->addWidget(buildCapture());
    m_pages->addWidget(buildRecent());
    m_pages->addWidget(buildPreview());
    layout->addWidget(m_pages, 1);
}

QWidget *NotesScratchpadView::buildCapture()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *hint = plainLabel(notesUiText(u"notes.scratchpadCaptureHint"), page);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    auto *record = new QPushButton(themedIcon(QStringLiteral("media-record")), notesUiText(u"menu.recordNote"), page);
    record->setObjectName(QStringLiteral("notes.scratchpad.record"));
    record->setMinimumHeight(40);
    record->setDefault(true);
    connect(record, &QPushButton::clicked, this, [this] {
        if (m_app.startNoteCapture)
            m_app.startNoteCapture();
    });
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_quick = new QPlainTextEdit(page);
    m_quick->setObjectName(QStringLiteral("notes.scratchpad.quick"));
    m_quick->setPlaceholderText(notesUiText(u"notes.scratchpadQuick"));
    // The field grows between two and six lines of its own font plus 12 pixels: with a line
    // spacing of 17 that is 46 to 114 pixels.
    const int line = m_quick->fontMetrics().lineSpacing();
    m_quick->setMinimumHeight(line * 2 + 12);
    m_quick->setMaximumHeight(line * 6 + 12);
    // The handler uses m_save, which is assigned just below, so no text may be put into the field
    // before that.
    connect(m_quick, &QPlainTextEdit::textChanged, this, [this] { setQuickText(m_quick->toPlainText()); });
    m_save = new QPushButton(notesUiText(u"notes.save"), page);
    m_save->setObjectName(QStringLiteral("notes.scratchpad.save"));
    m_save->setAutoDefault(false);
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &NotesScratchpadView::saveQuickNote);
    row->addWidget(m_quick, 1);
    row->addWidget(m_save, 0, Qt::AlignBottom);
    layout->addWidget(hint);
    layout->addWidget(record);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget *NotesScratchpadView::buildRecent()
{
    // Row numbers double as indexes into m_notes, which holds as long as refreshRecent() adds one
    // row per note in the same order.
    m_recent = new QListWidget(this);
    m_recent->setObjectName(QStringLiteral("notes.scratchpad.recent"));
    m_recent->setWordWrap(true);
    connect(m_recent, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { onRecentClicked(m_recent->row(item)); });
    return m_recent;
}

QWidget *NotesScratchpadView::buildPreview()
{
    m_previewPages = new QStackedWidget(this);
    auto *shown = new QWidget(m_previewPages);
    auto *layout = new QVBoxLayout(shown);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(shown);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setSpacing(8);
    m_previewTitle = plainLabel(content);
    // A title is shown literally, so markup typed into it is not rendered.
    m_previewTitle->setTextFormat(Qt::PlainText);
    m_previewTitle->setObjectName(QStringLiteral("notes.scratchpad.previewTitle"));
    QFont bold = m_previewTitle->font();
    bold.setBold(true);
    m_previewTitle->setFont(bold);
    m_previewBody = new NotesMarkdownPreviewView(content);
    stack->addWidget(m_previewTitle);
    stack->addWidget(m_previewBody);
    stack->addStretch(1);
    scroll->setWidget(content);
    auto *open = new QPushButton(notesUiText(u"notes.openNotes"), shown);
    open->setObjectName(QStringLiteral("notes.scratchpad.openNote"));
    open->setAutoDefault(false);
    // The note is looked up at the click, so the button opens whatever is previewed at that
    // moment.
    connect(open, &QPushButton::clicked, this, [this] {
        if (const std::optional<NoteItem> note = previewNote(); note && m_app.openNote)
            m_app.openNote(note->id);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addStretch(1);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    auto *empty = plainLabel(notesUiText(u"notes.scratchpadPreviewEmpty"), m_previewPages);
    empty->setObjectName(QStringLiteral("notes.scratchpad.previewEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setForegroundRole(QPalette::PlaceholderText);
    // refreshPreview() relies on this order: index 0 is the note, index 1 the empty state.
    m_previewPages->addWidget(shown);
    m_previewPages->addWidget(empty);
    return m_previewPages;
}

void NotesScratchpadView::refreshRecent()
{
    m_recent->clear();
    for (const NoteItem &note : std::as_const(m_notes)) {
        const QStringList bodyLines = note.body.split(QLatin1Char('\n'));
        // At most two lines of the body: "a\nb\nc" gives "a\nb", and an empty body gives an empty
        // excerpt.
        const QString excerpt = bodyLines.mid(0, 2).join(QLatin1Char('\n'));
        auto *item = new QListWidgetItem(titleOrUntitled(note.title) + QLatin1Char('\n') + excerpt, m_recent);
        item->setData(Qt::UserRole, note.id);
        // Restores the highlight that clear() removed. Setting the current item emits no
        // itemClicked, so a refresh does not switch to the preview tab.
        if (m_previewNoteID && note.id == *m_previewNoteID)
            m_recent->setCurrentItem(item);
    }
}

void NotesScratchpadView::refreshPreview()
{
    const std::optional<NoteItem> note = previewNote();
    m_previewPages->setCurrentIndex(note ? 0 : 1);
    // The old title and body stay in their widgets, out of sight behind the empty page.
    if (!note)
        return;
    m_previewTitle->setText(titleOrUntitled(note->title));
    m_previewBody->setLines(NotesMarkdownPreview::lines(note->body));
}

void NotesScratchpadView::onRecentClicked(int row)
{
    if (row < 0 || row >= m_notes.size())
        return;
    m_previewNoteID = m_notes.at(row).id;
    // The list is not rebuilt, as the click has already moved its highlight.
    refreshPreview();
    setTab(ScratchpadTab::preview);
}

} // namespace murmela

#include "moc_NotesScratchpadView.cpp"
