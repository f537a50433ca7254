/*
 * Builds a narrow scrolling column of sections beside a note and keeps its rows in step with that
 * note. The rows of linked notes come from memory: links are parsed out of the body, matched
 * against the notes list and drawn on the spot. Backlinks and calendar links come from the
 * database through a numbered read, and a result is drawn only while its number is still the
 * newest. Templates and inserted links share one edit path, which updates the view's own copy
 * before it signals the change. The widgets must be built before any list is filled, since the
 * rebuilds write into layouts created by the build step.
 */
#include "notes/ui/editor/NoteInspectorView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/panels/NotesAgendaView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

const QString kInspectorNotesDidChange = QStringLiteral("murmela.notesDidChange");
constexpr int kInspectorSymbolSize = 16;
constexpr int kInspectorButtonTextWidth = 230;

// The symbol drawn in one colour, as the inspector's symbols are.
QPixmap inspectorSymbolPixmap(const QString &symbol, const QColor &colour)
{
    QPixmap pixmap = NotesSymbolIcon::icon(symbol).pixmap(kInspectorSymbolSize, kInspectorSymbolSize);
    // A painter cannot work on a null pixmap, so it goes back untouched, and
    // inspectorSymbolLabel() hides the label on account of it.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so the
    // symbol changes colour while its transparent surroundings stay transparent. With the default
    // mode the fill would give a solid square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

QLabel *inspectorSymbolLabel(QWidget *parent, const QString &symbol, const QColor &colour)
{
    auto *label = plainLabel(parent);
    label->setProperty("symbol", symbol);
    label->setPixmap(inspectorSymbolPixmap(symbol, colour));
    label->setFixedSize(kInspectorSymbolSize, kInspectorSymbolSize);
    // A theme without the symbol leaves no gap before the text.
    label->setVisible(!label->pixmap().isNull());
    return label;
}

QLabel *inspectorEmptyLabel(QWidget *parent, QStringView key)
{
    QLabel *label = ScreenStyle::label(parent, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    label->setObjectName(key.toString());
    label->setText(notesUiText(key));
    label->setWordWrap(true);
    return label;
}

} // namespace

NoteInspectorView::NoteInspectorView(
    const NoteItem &note, QList<NoteItem> allNotes, OpenNote onOpenNote, Services services, QWidget *parent)
    : QScrollArea(parent)
    , m_note(note)
    , m_allNotes(std::move(allNotes))
    , m_onOpenNote(std::move(onOpenNote))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.inspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumWidth(260);
    setMaximumWidth(380);
    // Must come first: the calls below write into m_linkRows, m_backlinkRows and m_calendarRows,
    // which are null until the sections exist.
    build();
    m_links = NotesKnowledgeIndex::links(m_note.body);
    matchLinks();
    // Drawn without comparing, unlike in setNote() and setAllNotes(): a note without links leaves
    // m_linked as empty as it began, and a comparison would then skip the text for the empty list.
    rebuildNoteButtons(m_linkRows, m_linked, u"notes.links.empty");
    // m_storedNoteID is still empty here, so for a note with an id the empty texts are drawn at
    // once and hold the place until the database has answered.
    readStored();
    NotificationCenter::shared().observe(
        kInspectorNotesDidChange, this, [this](const QVariantMap &userInfo) { onNotesDidChange(userInfo); });
}

NoteInspectorView::~NoteInspectorView() = default;

QMessageBox *NoteInspectorView::templateDialog() const
{
    return m_templateDialog;
}

QSize NoteInspectorView::sizeHint() const
{
    // The preferred width of 300 lies between the minimum of 260 and the maximum of 380 set in the
    // constructor; the height is left to the scroll area.
    return {300, QScrollArea::sizeHint().height()};
}

void NoteInspectorView::build()
{
    auto *content = new QWidget(this);
    // Set while empty: the scroll area would lay the filled column out once more for its size hint.
    setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(16);
    buildTemplates(column);

    m_linkRows = addSection(column, u"notes.inspector.links", QStringLiteral("link"));
    // Made with `content` as parent, but adding it to the section's layout below hands it over to
    // the section's group box.
    m_insertLink = new QPushButton(notesUiText(u"notes.links.insert"), content);
    m_insertLink->setObjectName(QStringLiteral("notes.links.insert"));
    m_insertLink->setAutoDefault(false);
    QFont small = m_insertLink->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_insertLink->setFont(small);
    connect(m_insertLink, &QPushButton::clicked, this, &NoteInspectorView::insertLink);
    // Under the rows, which are rebuilt apart from it.
    qobject_cast<QBoxLayout *>(m_linkRows->parentWidget()->layout())->addWidget(m_insertLink, 0, Qt::AlignLeft);

    m_backlinkRows = addSection(column, u"notes.inspector.backlinks", QStringLiteral("arrow.uturn.backward"));
    m_calendarRows = addSection(column, u"notes.inspector.calendarLinks", QStringLiteral("calendar"));

    // Without a factory the agenda gets a null store and has to find its own; either way
    // m_agenda->store() must answer a store by the connect() below.
    std::unique_ptr<NotesAgendaStore> store = m_services.agendaStore ? m_services.agendaStore() : nullptr;
    // A note without a valid edit time shows the agenda of the current day. setNote() follows the
    // same rule.
    const QDateTime day = m_note.updatedAt.isValid() ? m_note.updatedAt : now();
    m_agenda = new NotesAgendaView(
        day, [this](const QString &noteID) { openNote(noteID); }, std::move(store), content);
    column->addWidget(m_agenda);
    // The links' rows name their calendars once the day's events are known.
    connect(&m_agenda->store(), &NotesAgendaStore::changed, this, [this] {
        // An empty list shows a fixed text that no event can change, so the rows are left alone
        // then.
        if (!m_calendarLinks.isEmpty())
            rebuildCalendarLinks();
    });
    column->addStretch(1);
}

// The layout returned is the inner one, without the header, so that a rebuild can empty it whole
// and leave the title standing. Its parentWidget() is the group box, which the callers use as the
// parent of the rows they make.
QVBoxLayout *NoteInspectorView::addSection(QVBoxLayout *column, QStringView key, const QString &symbol)
{
    auto *box = new QGroupBox(column->parentWidget());
    box->setObjectName(key.toString());
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(inspectorSymbolLabel(box, symbol, palette().color(QPalette::WindowText)));
    QLabel *title = ScreenStyle::label(box, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Primary, true);
    title->setText(notesUiText(key));
    header->addWidget(title, 1);
    boxLayout->addLayout(header);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    boxLayout->addLayout(rows);
    column->addWidget(box);
    return rows;
}

void NoteInspectorView::buildTemplates(QVBoxLayout *column)
{
    QVBoxLayout *rows = addSection(column, u"notes.inspector.templates", QStringLiteral("doc.badge.plus"));
    for (const NoteTemplate noteTemplate : NoteTemplates::allCases()) {
        const QString key = NoteTemplates::titleKey(noteTemplate);
        auto *button = new QToolButton(rows->parentWidget());
        button->setObjectName(key);
        button->setText(notesUiText(key));
        button->setAutoRaise(true);
        // The template is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(button, &QToolButton::clicked, this, [this, noteTemplate] { chooseTemplate(noteTemplate); });
        rows->addWidget(button, 0, Qt::AlignLeft);
        m_templateButtons.append(button);
    }
    QLabel *hint
        = ScreenStyle::label(rows->parentWidget(), ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    hint->setObjectName(QStringLiteral("notes.template.hint"));
    hint->setText(notesUiText(u"notes.template.hint"));
    hint->setWordWrap(true);
    rows->addWidget(hint);
}

void NoteInspectorView::setNote(const NoteItem &note)
{
    // Both comparisons are made before m_note is overwritten, as afterwards there is nothing left
    // to compare with.
    const bool otherNote = note.id != m_note.id;
    const bool bodyChanged = note.body != m_note.body;
    m_note = note;
    // A question asked about one note must not change the next. reject() runs
    // onTemplateDialogFinished() at once, which finds no accepting button clicked, forgets the
    // pending template and applies nothing.
    if (otherNote && m_templateDialog)
        m_templateDialog->reject();
    if (bodyChanged || otherNote) {
        // Typing mostly leaves the links as they were: nothing to match again then.
        QList<NotesKnowledgeIndex::Link> links = NotesKnowledgeIndex::links(m_note.body);
        if (links != m_links) {
            m_links = std::move(links);
            const QList<NoteItem> before = m_linked;
            matchLinks();
            // Different links can still name the same notes, for example when a link gives a
            // note's id where it gave its title before. The buttons are then kept as they are.
            if (m_linked != before)
                rebuildNoteButtons(m_linkRows, m_linked, u"notes.links.empty");
        }
    }
    // For the same note the stored lists are not read on each edit; onNotesDidChange() reads them
    // again once a change is announced.
    if (otherNote)
        readStored();
    m_agenda->setDate(m_note.updatedAt.isValid() ? m_note.updatedAt : now());
}

void NoteInspectorView::setAllNotes(QList<NoteItem> allNotes)
{
    // The body is not parsed again: m_links stays valid, and only the notes it can resolve to have
    // changed. A link that named nothing may find its note now, and the other way round.
    m_allNotes = std::move(allNotes);
    const QList<NoteItem> before = m_linked;
    matchLinks();
    if (m_linked != before)
        rebuildNoteButtons(m_linkRows, m_linked, u"notes.links.empty");
}

void NoteInspectorView::setEditable(bool editable)
{
    // Set before the dialog is rejected, because reject() leads straight into
    // onTemplateDialogFinished(), which reads it.
    m_editable = editable;
    for (QToolButton *button : std::as_const(m_templateButtons))
        button->setEnabled(editable);
    m_insertLink->setEnabled(editable);
    if (!editable && m_templateDialog)
        m_templateDialog->reject();
}

// Collects the ids and titles of the links into sets first and then walks the notes once, so a
// long list is not searched again for each link. With links titled "beta" and "Alpha" and the
// notes Alpha, Beta, Gamma, the titles become {beta, alpha} and the answer is Alpha, Beta: the
// order of the links plays no part.
QList<NoteItem> NoteInspectorView::linkedNotes(
    const QList<NotesKnowledgeIndex::Link> &links, const QList<NoteItem> &allNotes)
{
    if (links.isEmpty())
        return {};
    // Link titles and note titles are lowered with the same locale. If the two sides differed, a
    // letter whose lower case depends on the language could keep a link from finding its note.
    const QLocale locale = notesUiLocale();
    QSet<QString> ids;
    QSet<QString> titles;
    for (const NotesKnowledgeIndex::Link &link : links) {
        if (link.targetID)
            ids.insert(*link.targetID);
        if (link.targetTitle)
            titles.insert(locale.toLower(*link.targetTitle));
    }
    QList<NoteItem> linked;
    QSet<QString> seen;
    for (const NoteItem &candidate : allNotes) {
        // The id is tried first, and without any linked title the candidate's title is not lowered
        // at all.
        const bool named
            = ids.contains(candidate.id) || (!titles.isEmpty() && titles.contains(locale.toLower(candidate.title)));
        // Guards against a note that stands twice in `allNotes`: the first one is taken.
        if (named && !seen.contains(candidate.id)) {
            seen.insert(candidate.id);
            linked.append(candidate);
        }
    }
    return linked;
}

QString NoteInspectorView::withEmptyLink(const QString &body)
{
    // An empty body becomes "[[]]", and "ab" becomes "ab", a line feed and "[[]]".
    return body.isEmpty() ? QStringLiteral("[[]]") : body + QStringLiteral("\n[[]]");
}

void NoteInspectorView::matchLinks()
{
    m_linked = linkedNotes(m_links, m_allNotes);
}

NotesDatabase *NoteInspectorView::database() const
{
    if (m_services.database)
        return m_services.database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

QDateTime NoteInspectorView::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

void NoteInspectorView::readStored()
{
    // Counted up even when no database is there, so that a read still under way is out of date
    // from here on and cannot fill the lists again.
    const std::uint64_t read = ++m_storedRead;
    NotesDatabase *db = database();
    // Another note's lists go at once; the same note's stay until the new ones come.
    if (!db || m_storedNoteID != m_note.id) {
        // Without a database this is reached for the same note too: no read will follow to replace
        // the lists, so they are emptied now.
        m_storedNoteID = m_note.id;
        showStored({});
    }
    if (db)
        detach(readStoredAsync(*db, read), QStringLiteral("note inspector links"));
}

QCoro::Task<void> NoteInspectorView::readStoredAsync(NotesDatabase &db, std::uint64_t read)
{
    // The view can be destroyed while the read is under way. After the co_await no member may be
    // touched before this pointer has been checked.
    QPointer<NoteInspectorView> self(this);
    // Off the main thread, in one piece of work on the gate.
    auto reading = MurmelaSQLiteGate::awaitSync([&db, note = m_note] {
        // The work has its own copy of the note, since m_note may be replaced on the main thread
        // meanwhile. The database is held by reference and has to outlive the read.
        Stored stored;
        for (const QString &id : db.backlinkNoteIDs(note)) {
            // A note gone to the trash or away since its links were indexed is left out.
            if (std::optional<NoteItem> source = db.note(id))
                stored.backlinks.append(std::move(*source));
        }
        stored.calendarLinks = db.calendarLinks(note.id);
        return stored;
    });
    Stored stored = co_await std::move(reading);
    // A newer read, or another note, decides instead.
    if (self && read == m_storedRead)
        showStored(std::move(stored));
}

void NoteInspectorView::showStored(Stored stored)
{
    // Most notes have neither: the rows shown are not built again for the same lists.
    if (m_shownOnce && stored.backlinks == m_backlinks && stored.calendarLinks == m_calendarLinks)
        return;
    // Lets the first call through even if both lists are empty and so equal to the members;
    // otherwise the two sections would start without their empty texts.
    m_shownOnce = true;
    m_backlinks = std::move(stored.backlinks);
    // Stored before the rebuild, because rebuildCalendarLinks() takes its rows from the member and
    // not from an argument.
    m_calendarLinks = std::move(stored.calendarLinks);
    rebuildNoteButtons(m_backlinkRows, m_backlinks, u"notes.backlinks.empty");
    rebuildCalendarLinks();
}

void NoteInspectorView::onNotesDidChange(const QVariantMap &userInfo)
{
    // An object that is no note id names no note: several changed, this one perhaps among them.
    const QVariant object = userInfo.value(QStringLiteral("object"));
    // A string naming another note ends here. This note's id, a missing object or one of another
    // type goes on to a new read.
    if (object.typeId() == QMetaType::QString && object.toString() != m_note.id)
        return;
    readStored();
}

void NoteInspectorView::rebuildNoteButtons(QVBoxLayout *rows, const QList<NoteItem> &notes, QStringView emptyKey)
{
    clearLayoutLater(rows);
    QWidget *box = rows->parentWidget();
    if (notes.isEmpty()) {
        rows->addWidget(inspectorEmptyLabel(box, emptyKey));
        return;
    }
    // Looked up once and shared by the buttons of the list.
    const QIcon icon = NotesSymbolIcon::icon(QStringLiteral("note.text"));
    // mid() copes with short lists: twelve notes give the first eight buttons, three notes give
    // three.
    for (const NoteItem &linked : notes.mid(0, kMaxNoteButtons)) {
        const QString title = linked.title.isEmpty() ? notesUiText(u"notes.untitled") : linked.title;
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("notes.link.") + linked.id);
        button->setAutoRaise(true);
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // One line: a long title is cut short, and the whole of it is in the tool tip.
        button->setText(button->fontMetrics().elidedText(title, Qt::ElideRight, kInspectorButtonTextWidth));
        button->setToolTip(title);
        // The visible text may end in an ellipsis, so assistive tools are given the whole title.
        button->setAccessibleName(title);
        // Copied for the lambda: `linked` refers into a temporary list that is gone after the
        // loop.
        const QString id = linked.id;
        connect(button, &QToolButton::clicked, this, [this, id] { openNote(id); });
        rows->addWidget(button, 0, Qt::AlignLeft);
    }
}

void NoteInspectorView::rebuildCalendarLinks()
{
    clearLayoutLater(m_calendarRows);
    if (m_calendarLinks.isEmpty()) {
        m_calendarRows->addWidget(inspectorEmptyLabel(m_calendarRows->parentWidget(), u"notes.calendarLinks.empty"));
        return;
    }
    // Calendar links have no upper count, unlike the note buttons.
    for (const NoteCalendarLink &link : std::as_const(m_calendarLinks))
        m_calendarRows->addWidget(calendarRow(link));
}

QString NoteInspectorView::calendarName(const NoteCalendarLink &link) const
{
    // The link keeps the item's id, not its calendar: the agenda's events of the day name it.
    for (const NotesAgendaStore::Item &item : m_agenda->store().items()) {
        // An item without a calendar title is passed over, and the search goes on to the next.
        if (item.id == link.providerItemID && !item.calendarTitle.isEmpty())
            return item.calendarTitle;
    }
    // Reached also while the agenda has no events yet. The store's changed signal then rebuilds
    // the rows, and the name takes the place of this general word.
    return notesUiText(u"notes.calendarLinks.calendar");
}

void NoteInspectorView::refreshCalendar()
{
    // The two answers may come in either order: links drawn before the events are known get their
    // names when the store reports a change, and links drawn later find the names already there.
    readStored();
    m_agenda->reload();
}

QWidget *NoteInspectorView::calendarRow(const NoteCalendarLink &link)
{
    auto *row = new QWidget(m_calendarRows->parentWidget());
    row->setObjectName(QStringLiteral("notes.calendarLink.") + link.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const QColor orange = ScreenStyle::toneColor(this, ScreenStyle::Tone::Warning);
    line->addWidget(link.orphaned
            ? inspectorSymbolLabel(row, QStringLiteral("calendar.badge.exclamationmark"), orange)
            : inspectorSymbolLabel(row, QStringLiteral("calendar"), palette().color(QPalette::Highlight)),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = ScreenStyle::label(row, ScreenStyle::TextRole::Caption);
    ScreenStyle::applyText(title, ScreenStyle::TextRole::Caption, false, true);
    title->setObjectName(QStringLiteral("notes.calendarLink.title"));
    // Keeps a title that looks like markup from being drawn as rich text.
    title->setTextFormat(Qt::PlainText);
    // A link saved without a title is shown by its item's id, so that the row is not blank.
    title->setText(link.titleSnapshot.isEmpty() ? link.providerItemID : link.titleSnapshot);
    title->setWordWrap(true);
    // Room for two lines: at a line spacing of 16 pixels that is 32, and a longer title is cut off
    // below.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    texts->addWidget(title);
    QLabel *provider = ScreenStyle::label(row, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    provider->setObjectName(QStringLiteral("notes.calendarLink.provider"));
    provider->setText(calendarName(link));
    texts->addWidget(provider);
    if (link.orphaned) {
        QLabel *orphan = ScreenStyle::label(row, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Warning);
        orphan->setObjectName(QStringLiteral("notes.calendarLinks.orphan"));
        orphan->setText(notesUiText(u"notes.calendarLinks.orphan"));
        orphan->setWordWrap(true);
        texts->addWidget(orphan);
    }
    line->addLayout(texts, 1);
    return row;
}

void NoteInspectorView::chooseTemplate(NoteTemplate noteTemplate)
{
    // One question at a time: a second dialog would overwrite m_pendingTemplate while the first
    // still waits for its answer.
    if (!m_editable || m_templateDialog)
        return;
    if (noteTemplate == NoteTemplate::blank) {
        applyEdit(NoteTemplates::applying(noteTemplate, m_note, now()));
        return;
    }
    m_pendingTemplate = noteTemplate;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("notes.template.confirm"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Question);
    dialog->setWindowTitle(notesUiText(u"notes.template.confirmTitle"));
    dialog->setText(notesUiText(u"notes.template.confirmTitle"));
    dialog->setInformativeText(notesUiText(u"notes.template.confirmBody"));
    QPushButton *apply = dialog->addButton(notesUiText(u"notes.template.confirmApply"), QMessageBox::AcceptRole);
    apply->setObjectName(QStringLiteral("notes.template.confirmApply"));
    QPushButton *cancel = dialog->addButton(notesUiText(u"common.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("common.cancel"));
    dialog->setDefaultButton(apply);
    dialog->setEscapeButton(cancel);
    connect(dialog, &QMessageBox::finished, this, &NoteInspectorView::onTemplateDialogFinished);
    m_templateDialog = dialog;
    // open() returns at once; the answer arrives in onTemplateDialogFinished(). Until then the
    // note can change or lose its editing, which is why both are looked at again there.
    dialog->open();
}

void NoteInspectorView::onTemplateDialogFinished()
{
    QMessageBox *dialog = m_templateDialog;
    // Cleared before anything else, so that code reached from applyEdit() finds no open dialog and
    // does not reject this one a second time.
    m_templateDialog = nullptr;
    if (!dialog)
        return;
    // Taken out on a refusal as well, so no template stays pending after the dialog.
    const std::optional<NoteTemplate> chosen = std::exchange(m_pendingTemplate, std::nullopt);
    // A dialog closed by reject() has no clicked button, and its role is then not the accepting
    // one.
    const bool confirmed = dialog->buttonRole(dialog->clickedButton()) == QMessageBox::AcceptRole;
    // Deleted later because this runs inside a signal of the dialog itself.
    dialog->deleteLater();
    // Applied to the note as it is now, not as it was when the question came up: setNote() may
    // have brought newer text meanwhile.
    if (chosen && confirmed && m_editable)
        applyEdit(NoteTemplates::applying(*chosen, m_note, now()));
}

void NoteInspectorView::insertLink()
{
    if (!m_editable)
        return;
    NoteItem edited = m_note;
    // The body alone is changed; the edit time stays as it was in the copy.
    edited.body = withEmptyLink(m_note.body);
    applyEdit(edited);
}

void NoteInspectorView::applyEdit(const NoteItem &edited)
{
    if (edited == m_note)
        return;
    // The signal carries no note, so note() must already hold the edit when it goes out. Going
    // through setNote() also brings the link rows up to date.
    setNote(edited);
    Q_EMIT noteEdited();
}

// The id is copied into the queued call, since the reference may not last until then. The call is
// bound to this view and is dropped if the view is destroyed first.
void NoteInspectorView::openNote(const QString &noteID)
{
    // Later: opening another note replaces the editor, and this inspector with the clicked button.
    QMetaObject::invokeMethod(
        this,
        [this, noteID] {
            if (m_onOpenNote)
                m_onOpenNote(noteID);
        },
        Qt::QueuedConnection);
}

} // namespace murmela

#include "moc_NoteInspectorView.cpp"
