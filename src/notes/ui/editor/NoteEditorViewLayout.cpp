// The note editor's widgets: how they are built and how they show the working copy. What the
// edits do with the working copy and its draft is in NoteEditorView.cpp.
#include "notes/ui/editor/NoteEditorView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "notes/ui/NotesUiText.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/NoteBodyTextEdit.h"
#include "notes/ui/editor/NoteClassifyBanner.h"
#include "notes/ui/editor/NotesCanvasView.h"
#include "notes/ui/editor/NotesMarkdownPreview.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Marks the tick of a checklist line kept unread, which stays disabled.
constexpr const char *kUnreadLine = "murmelaUnreadLine";

// Empties a layout so that it can be refilled, leaving the layout itself in place. takeAt(0) gives
// up ownership of each item, so the item is deleted here, while its widget still belongs to its
// parent widget and is removed separately.
void clearLayout(QLayout *layout)
{
    // Later: the widget may be the one whose signal led here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; until then the old
            // widget would still be painted alongside its replacements.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting a widget's layout item does not delete the widget, so this cannot pull a
        // signal's sender away while it is still running.
        delete item;
    }
}

} // namespace

// The order of the steps matters. buildHeader() creates m_commands, whose menu is built last, and
// buildBody() must come before buildSections(), because makeSections() installs the attachment
// taker on m_body. Both m_inspector and m_inspectorToggle have to exist before a resize event
// arrives, as resizeEvent() uses them unchecked.
void NoteEditorView::build()
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto *editorColumn = new QVBoxLayout;
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(0);
    columns->addLayout(editorColumn, 1);
    // Everything but the buttons scrolls: on a small window the sections stay reachable, the body
    // keeps its room and Save, Restore and Delete Forever stay in sight.
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("notes.editor.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    m_content = layout;
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(12);
    buildBanners(layout);
    m_trashNotice = plainLabel(notesUiText(u"notes.trashReadOnly"), this);
    m_trashNotice->setObjectName(QStringLiteral("notes.editor.trashNotice"));
    m_trashNotice->setWordWrap(true);
    layout->addWidget(m_trashNotice);
    buildHeader(layout);
    buildTags(layout);
    buildBody(layout);
    m_checklistBox = new QWidget(this);
    m_checklist = new QVBoxLayout(m_checklistBox);
    m_checklist->setContentsMargins(0, 0, 0, 0);
    m_checklist->setSpacing(4);
    layout->addWidget(m_checklistBox);
    buildSections(layout);
    scroll->setWidget(content);
    // The scroll area has the column's only stretch, so it absorbs changes in height while the
    // footer, added outside it, keeps its own.
    editorColumn->addWidget(scroll, 1);
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 12);
    buildFooter(footer);
    editorColumn->addLayout(footer);
    m_findSheet = new NoteFindSheet([this] { replaceAll(); }, this);
    // Called after the editor column is in `columns`, so the inspector becomes the second column
    // and gets no stretch of its own.
    buildInspector(columns);
    m_commands->buildMenu();
}

// Builds the top row with its static parts only. The pin's star and the list of folders stay empty
// until refreshHeader() fills them from the note and the inputs.
void NoteEditorView::buildHeader(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    // The editor's command group opens the row; the menu is filled once the rest is built.
    NoteEditorCommands::Actions actions;
    actions.shareToTeam = [this] {
        // The callbacks are optional, and calling an empty std::function throws, so each is tested
        // before use.
        if (m_callbacks.onShareToTeam)
            m_callbacks.onShareToTeam();
    };
    actions.exportNote = [this] { exportThisNote(); };
    actions.showVersionHistory = [this] { setShowVersionHistory(true); };
    actions.summarize = [this] { detach(runSummarize(), QStringLiteral("note summary")); };
    actions.findReplace = [this] { openFindReplace(); };
    actions.createEvent = [this] { setShowEventCreate(true); };
    actions.insertBlock = [this](NotesSlashCommand command) { insertBlock(command); };
    actions.aboutToShow = [this] { refreshCommands(); };
    m_commands = new NoteEditorCommands(std::move(actions), this);
    row->addWidget(m_commands->button());
    // The text is passed to the constructor, before textChanged is connected, so showing the
    // note's title does not count as an edit.
    m_title = new QLineEdit(m_note.title, this);
    m_title->setObjectName(QStringLiteral("notes.editor.title"));
    m_title->setPlaceholderText(notesUiText(u"notes.noteTitle"));
    m_title->setAccessibleName(notesUiText(u"notes.noteTitle"));
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    connect(m_title, &QLineEdit::textChanged, this, &NoteEditorView::onTitleEdited);
    m_pin = new QToolButton(this);
    m_pin->setObjectName(QStringLiteral("notes.editor.pin"));
    m_pin->setAutoRaise(true);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        // isEditable() is asked at the click because refreshEditable() leaves the pin enabled
        // while a note loads.
        if (m_callbacks.onTogglePin && isEditable())
            m_callbacks.onTogglePin();
    });
    m_folder = new QComboBox(this);
    m_folder->setObjectName(QStringLiteral("notes.editor.folder"));
    m_folder->setAccessibleName(notesUiText(u"notes.folder"));
    m_folder->setMaximumWidth(160);
    // `activated` fires only when the user picks an entry. With currentIndexChanged,
    // refreshHeader() would run onFolderChosen() each time it cleared and refilled the list.
    connect(m_folder, &QComboBox::activated, this, &NoteEditorView::onFolderChosen);
    row->addWidget(m_title, 1);
    row->addWidget(m_pin);
    row->addWidget(m_folder);
    buildInspectorToggle(row);
    layout->addLayout(row);
}

// Builds a strip one row high: the tag chips, then the field and button for a new tag. Both scroll
// bars are off, so a long row of chips is not given a bar that would cover it.
void NoteEditorView::buildTags(QVBoxLayout *layout)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notes.editor.tags"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The chips have a layout of their own so that refreshTags() can clear it without removing the
    // new-tag field and the + button, which share the row.
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(6);
    row->addLayout(m_chips);
    m_newTag = new QLineEdit(content);
    m_newTag->setObjectName(QStringLiteral("notes.editor.newTag"));
    m_newTag->setPlaceholderText(notesUiText(u"notes.addTag"));
    m_newTag->setFixedWidth(120);
    m_addTag = new QPushButton(QStringLiteral("+"), content);
    m_addTag->setObjectName(QStringLiteral("notes.editor.addTag"));
    // Inside a dialog, an auto-default button becomes the default one when it gets the focus and
    // would then take Enter from Save.
    m_addTag->setAutoDefault(false);
    m_addTag->setFixedWidth(32);
    connect(m_addTag, &QPushButton::clicked, this, &NoteEditorView::onAddTagPressed);
    row->addWidget(m_newTag);
    row->addWidget(m_addTag);
    row->addStretch(1);
    scroll->setWidget(content);
    // Measured only once the field and button are in the row, since they give it its height; no
    // chips exist yet. A hint of 26 gives a strip 30 pixels high.
    scroll->setFixedHeight(content->sizeHint().height() + 4);
    layout->addWidget(scroll);
}

// Builds the mode buttons and the three pages of the stack, added in the same order as the
// buttons: edit, preview, canvas. A new mode needs an entry in `segments` and a page here.
void NoteEditorView::buildBody(QVBoxLayout *layout)
{
    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    const std::pair<NoteBodyEditorMode, QStringView> segments[] = {{NoteBodyEditorMode::edit, u"notes.editMode"},
        {NoteBodyEditorMode::preview, u"notes.previewMode"}, {NoteBodyEditorMode::canvas, u"notes.canvasMode"}};
    for (const auto &[mode, key] : segments) {
        auto *button = new QPushButton(notesUiText(key), this);
        button->setObjectName(QStringLiteral("notes.editor.mode.") + toRaw(mode));
        button->setCheckable(true);
        button->setAutoDefault(false);
        // Checked before onPicked() is set up below, so marking the starting mode does not call
        // setBodyMode().
        button->setChecked(mode == m_mode);
        // Integer division gives 93, so the three buttons together take at most 279 pixels.
        button->setMaximumWidth(280 / 3);
        // The mode's number serves as the button's id, and the handler below casts it back to the
        // mode.
        m_modes->addButton(button, int(mode));
        modes->addWidget(button);
    }
    modes->addStretch(1);
    onPicked(m_modes, this, [this](int id) { setBodyMode(NoteBodyEditorMode(id)); });
    layout->addLayout(modes);

    m_bodyStack = new QStackedWidget(this);
    // The body's least room; it takes whatever else the window has.
    m_bodyStack->setMinimumHeight(220);
    m_body = new NoteBodyTextEdit(this);
    m_body->setObjectName(QStringLiteral("notes.editor.body"));
    // Filled before textChanged is connected, so loading the text is not taken for an edit by
    // onBodyEdited().
    m_body->setPlainText(m_note.body);
    connect(m_body, &QPlainTextEdit::textChanged, this, &NoteEditorView::onBodyEdited);
    m_bodyStack->addWidget(m_body);

    auto *previewScroll = new QScrollArea(this);
    previewScroll->setObjectName(QStringLiteral("notes.editor.preview"));
    previewScroll->setWidgetResizable(true);
    auto *previewContent = new QWidget(previewScroll);
    previewScroll->setWidget(previewContent);
    auto *previewLayout = new QVBoxLayout(previewContent);
    previewLayout->setContentsMargins(8, 8, 8, 8);
    previewLayout->setSpacing(10);
    m_preview = new NotesMarkdownPreviewView(previewContent);
    // The text, the images and the canvas share the outer scroll area. A second bar on the text
    // alone would scroll it apart from the rest.
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvasPreview = new NotesCanvasPreview(previewContent);
    m_previewImages = new QVBoxLayout;
    m_previewImages->setSpacing(10);
    previewLayout->addWidget(m_preview);
    previewLayout->addLayout(m_previewImages);
    previewLayout->addWidget(m_canvasPreview);
    previewLayout->addStretch(1);
    m_bodyStack->addWidget(previewScroll);

    m_canvas = new NotesCanvasView(m_canvasItems, this);
    connect(m_canvas, &NotesCanvasView::changed, this, &NoteEditorView::persistCanvasItems);
    connect(m_canvas, &NotesCanvasView::textEdited, this, &NoteEditorView::onCanvasTextEdited);
    m_bodyStack->addWidget(m_canvas);
    layout->addWidget(m_bodyStack, 1);
}

// Creates the buttons for both states of a note. refreshFooter() later decides which show: Save
// for a normal note, Restore and Delete Forever for one in the trash.
void NoteEditorView::buildFooter(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    m_noteLine = plainLabel(this);
    m_noteLine->setObjectName(QStringLiteral("notes.editor.noteLine"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_noteLine->font().pointSizeF() * 0.8);
    m_noteLine->setFont(mono);
    m_noteLine->setForegroundRole(QPalette::PlaceholderText);
    // The id gives way to the buttons on a narrow window.
    m_noteLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_noteLine->setMinimumWidth(0);
    m_save = new QPushButton(notesUiText(u"notes.save"), this);
    m_save->setObjectName(QStringLiteral("notes.editor.save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &NoteEditorView::save);
    m_restore = new QPushButton(notesUiText(u"notes.restore"), this);
    m_restore->setObjectName(QStringLiteral("notes.editor.restore"));
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onRestore)
            m_callbacks.onRestore();
    });
    m_deleteForever = new QPushButton(notesUiText(u"notes.deleteForever"), this);
    m_deleteForever->setObjectName(QStringLiteral("notes.editor.deleteForever"));
    connect(m_deleteForever, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onPermanentDelete)
            m_callbacks.onPermanentDelete();
    });
    row->addWidget(m_noteLine);
    row->addStretch(1);
    row->addWidget(m_restore);
    row->addWidget(m_deleteForever);
    row->addWidget(m_save);
    layout->addLayout(row);
}

void NoteEditorView::buildBanners(QVBoxLayout *layout)
{
    makeBanners();
    layout->addWidget(m_classifyBanner);
    layout->addWidget(m_routingBanner);
}

// The banners get functions for the folders, tags and body, so they read the editor's current
// values whenever they ask. The note's id is copied instead, which is why refillNoteSections() has
// to pass on the new one when the editor changes notes.
void NoteEditorView::makeBanners()
{
    NoteClassifyBanner::Host classify;
    classify.noteID = m_note.id;
    classify.folders = [this] { return m_inputs.folders; };
    classify.tags = [this] { return m_inputs.tags; };
    classify.takeNote = [this](const NoteItem &stored) { takeStoredNote(stored); };
    m_classifyBanner = new NoteClassifyBanner(std::move(classify), this);
    MindRoutingBanner::Host routing;
    routing.noteID = m_note.id;
    routing.body = [this] { return m_note.body; };
    routing.routing = m_services.routing;
    m_routingBanner = new MindRoutingBanner(std::move(routing), this);
}

void NoteEditorView::buildSections(QVBoxLayout *layout)
{
    makeSections();
    layout->addWidget(m_reminders);
    layout->addWidget(m_attachments);
}

// Needs m_body, so buildBody() must have run. The attachments section reads and saves the note's
// blocks through the editor, which keeps m_note the one working copy.
void NoteEditorView::makeSections()
{
    m_reminders = new NoteRemindersSection(m_note.id, m_services.reminders, this);
    NoteAttachmentsSection::Host host;
    host.blocksJSON = [this] { return m_note.blocksJSON; };
    host.saveBlocks = [this](const QString &blocksJSON) { saveBlocks(blocksJSON); };
    m_attachments = new NoteAttachmentsSection(m_note.id, std::move(host), m_services.attachments, this);
    m_attachments->setTrash(m_inputs.isTrash);
    connect(m_attachments, &NoteAttachmentsSection::imagesChanged, this, &NoteEditorView::onAttachmentImagesChanged);
    // The body keeps the taker below for as long as it likes, so the section is held weakly: once
    // it is gone, taking data returns false instead of using a dangling pointer.
    QPointer<NoteAttachmentsSection> section(m_attachments);
    // The first function only tells whether the data could be attached, as a drag needs to know
    // beforehand; the second takes it and reports whether it did.
    m_body->setAttachmentTaker({[](const QMimeData &data) { return NoteAttachmentsSection::acceptsMimeData(data); },
        [section](const QMimeData &data) { return section && section->takeMimeData(data); }});
    // After the editor is on screen, as the thumbnails may wait on the service.
    m_attachments->loadThumbnailsSoon();
}

// Points the existing banners and sections at another note instead of building new ones. m_note
// and m_inputs must already describe that note, since the id and trash state are read from them
// here.
void NoteEditorView::refillNoteSections()
{
    // Each section drops what is still out for the note before when it takes this one.
    m_classifyBanner->showNote(m_note.id);
    m_routingBanner->showNote(m_note.id);
    m_reminders->showNote(m_note.id);
    m_attachments->showNote(m_note.id);
    m_attachments->setTrash(m_inputs.isTrash);
    m_attachments->loadThumbnailsSoon();
}

void NoteEditorView::buildInspector(QHBoxLayout *columns)
{
    m_inspector = new NoteInspectorView(
        m_note, m_inputs.allNotes,
        [this](const QString &noteID) {
            if (m_callbacks.onOpenNote)
                m_callbacks.onOpenNote(noteID);
        },
        m_services.inspector, this);
    // Kept hidden explicitly, so that showing the editor does not show it too;
    // refreshInspectorShown() decides from then on.
    m_inspector->setVisible(false);
    connect(m_inspector, &NoteInspectorView::noteEdited, this, &NoteEditorView::onInspectorEdited);
    columns->addWidget(m_inspector);
}

void NoteEditorView::buildInspectorToggle(QHBoxLayout *row)
{
    m_inspectorToggle = new QToolButton(this);
    m_inspectorToggle->setObjectName(QStringLiteral("notes.inspector.toggle"));
    m_inspectorToggle->setText(notesUiText(u"notes.inspector.title"));
    m_inspectorToggle->setToolTip(notesUiText(u"notes.command.inspectorHint"));
    m_inspectorToggle->setIcon(NotesSymbolIcon::icon(QStringLiteral("sidebar.right")));
    // Without an icon an icon-only button would be blank, so it shows its title instead.
    m_inspectorToggle->setToolButtonStyle(
        m_inspectorToggle->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_inspectorToggle->setAutoRaise(true);
    m_inspectorToggle->setCheckable(true);
    m_inspectorToggle->setChecked(m_showInspector);
    // A click has already flipped the checkable button, so the new state is derived from
    // m_showInspector. If that was false, the button is checked by now and setShowInspector(true)
    // merely confirms it.
    connect(m_inspectorToggle, &QToolButton::clicked, this, [this] { setShowInspector(!m_showInspector); });
    row->addWidget(m_inspectorToggle);
}

// Records what the user wants, which may differ from what is shown: on a narrow editor
// m_showInspector stays true while the inspector is hidden.
void NoteEditorView::setShowInspector(bool show)
{
    m_showInspector = show;
    m_inspectorToggle->setChecked(show);
    refreshInspectorShown();
}

// Combines the user's wish with the width. Narrowing the editor below kInspectorRoom hides an open
// inspector and disables its button; widening it again brings the inspector back without a click.
// The width is that of the whole editor, inspector included, so showing or hiding it does not
// alter the answer.
void NoteEditorView::refreshInspectorShown()
{
    // Beside a narrow editor the inspector would squeeze the note: it waits for the room.
    const bool room = width() >= kInspectorRoom;
    m_inspector->setVisible(m_showInspector && room);
    m_inspectorToggle->setEnabled(room);
}

void NoteEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshInspectorShown();
}

// Shows the pin, folder and id of the working copy. The title is left alone, since replacing its
// text here would fire onTitleEdited().
void NoteEditorView::refreshHeader()
{
    m_pin->setText(m_note.pinned ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    m_pin->setProperty("pinned", m_note.pinned);
    m_folder->clear();
    // Stays -1 when the note's folder is not among the inputs, which leaves the box with nothing
    // selected.
    int selected = -1;
    for (const NoteFolder &folder : m_inputs.folders) {
        // Read before the folder is added, the count equals the index it is about to get: with two
        // entries present, the third gets index 2.
        if (folder.id == m_note.folderID)
            selected = m_folder->count();
        m_folder->addItem(folder.name, folder.id);
    }
    // Set even when it is -1, because a combo box selects its first entry by itself when filled
    // and would show a folder the note is not in.
    m_folder->setCurrentIndex(selected);
    m_noteLine->setText(AppLanguageStore::fillPlaceholders(notesUiText(u"notes.noteId"), {m_note.id}));
}

// Rebuilds the chips in the order of the note's tag ids. An id with no matching tag in the inputs
// gets no chip, but it stays in the note.
void NoteEditorView::refreshTags()
{
    clearLayout(m_chips);
    for (const QString &tagID : m_note.tagIDs) {
        const auto tag = std::find_if(m_inputs.tags.cbegin(), m_inputs.tags.cend(),
            [&tagID](const NoteTag &candidate) { return candidate.id == tagID; });
        if (tag == m_inputs.tags.cend())
            continue;
        auto *chip = plainLabel();
        // Plain text keeps a slug that looks like markup from being rendered as such.
        chip->setTextFormat(Qt::PlainText);
        chip->setText(QStringLiteral("#") + tag->slug);
        chip->setObjectName(QStringLiteral("notes.editor.tagChip"));
        QFont caption = chip->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        chip->setFont(caption);
        QColor accent = palette().color(QPalette::Highlight);
        // The highlight colour at an alpha of 38 out of 255 is a tint of about 15 percent. It is
        // written into the style sheet as numbers, so a chip keeps its colour until the tags are
        // refreshed.
        chip->setStyleSheet(
            QStringLiteral("QLabel { background: rgba(%1, %2, %3, 38); border-radius: 9px; padding: 4px 8px; }")
                .arg(accent.red())
                .arg(accent.green())
                .arg(accent.blue()));
        m_chips->addWidget(chip);
    }
}

// Rebuilds the whole list from the note and hides its box when there are no lines, so that an
// empty one takes no room.
void NoteEditorView::refreshChecklist()
{
    clearLayout(m_checklist);
    m_checklistBox->setVisible(!m_note.checklist.isEmpty());
    if (m_note.checklist.isEmpty())
        return;
    auto *heading = plainLabel(notesUiText(u"notes.tasks"), m_checklistBox);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_checklist->addWidget(heading);
    for (int i = 0; i < m_note.checklist.size(); ++i) {
        const NoteChecklistItem &item = m_note.checklist.at(i);
        QString label = item.text;
        // The reminder goes on a second line of the label, exactly as it is stored.
        if (item.remindAt && !item.remindAt->isEmpty())
            label += QStringLiteral("\n") + *item.remindAt;
        auto *toggle = new QCheckBox(label, m_checklistBox);
        toggle->setObjectName(QStringLiteral("notes.editor.checklistItem"));
        // Set before `toggled` is connected, so showing a ticked line does not report a change.
        toggle->setChecked(item.checked);
        // A line this device could not read is kept as it came: it cannot be ticked here.
        toggle->setProperty(kUnreadLine, item.unread.has_value());
        toggle->setEnabled(isEditable() && !item.unread);
        // Each box remembers its line by position. After lines are added, removed or reordered,
        // the list must be refreshed, or a tick would go to the wrong line.
        connect(toggle, &QCheckBox::toggled, this, [this, i](bool checked) { onChecklistToggled(i, checked); });
        m_checklist->addWidget(toggle);
    }
}

void NoteEditorView::refreshPreview()
{
    // Laid out only on show: a body's preview costs the layout of all its text, and the preview
    // is drawn afresh whenever it is picked.
    if (m_mode != NoteBodyEditorMode::preview)
        return;
    const bool hasText = !m_note.body.trimmed().isEmpty();
    // A body of nothing but white space hides the text view, so the images and canvas move up into
    // its place.
    m_preview->setVisible(hasText);
    if (hasText)
        m_preview->setLines(NotesMarkdownPreview::lines(m_note.body));
    clearLayout(m_previewImages);
    // Images in block order; one not loaded yet takes no place.
    for (const QString &attachmentID : NotesBlocksCodec::imageAttachmentIDs(m_note.blocksJSON)) {
        const QImage image = m_attachmentImages.value(attachmentID);
        if (image.isNull())
            continue;
        auto *label = plainLabel();
        label->setObjectName(QStringLiteral("notes.editor.previewImage"));
        // Only taller images are scaled, with their proportions kept: 800 by 480 becomes 400 by
        // 240, while 300 by 200 stays as it is.
        label->setPixmap(
            QPixmap::fromImage(image.height() > 240 ? image.scaledToHeight(240, Qt::SmoothTransformation) : image));
        m_previewImages->addWidget(label);
    }
    // Read from the note's blocks, not from m_canvasItems, so the preview shows what the working
    // copy holds.
    m_canvasPreview->setItems(NotesBlocksCodec::canvasItems(m_note.blocksJSON), m_attachmentImages);
}

// Applies two levels of access. `editable` governs the title, body and checklist; `controls`
// governs the rest and is false only for a note that is in the trash or deleted. The trash notice
// follows `controls`, so it also appears for a deleted note.
void NoteEditorView::refreshEditable()
{
    const bool editable = isEditable();
    // While a note loads only its fields wait: the other controls check isEditable() themselves,
    // and turning each off and on again at every selection would cost a frame.
    const bool controls = !m_inputs.isTrash && !m_deleted;
    m_trashNotice->setVisible(!controls);
    m_title->setReadOnly(!editable);
    m_body->setReadOnly(!editable);
    m_folder->setEnabled(controls);
    m_pin->setEnabled(controls);
    m_newTag->setEnabled(controls);
    m_addTag->setEnabled(controls);
    m_canvas->setEnabled(controls);
    m_inspector->setEditable(controls);
    m_reminders->setReadOnly(!controls);
    // Repeats the rule of refreshChecklist() using the mark left on each box, so an unread line
    // stays disabled when the note becomes editable. Boxes still awaiting deletion may be found
    // too, but they are already hidden.
    for (QCheckBox *toggle : m_checklistBox->findChildren<QCheckBox *>())
        toggle->setEnabled(editable && !toggle->property(kUnreadLine).toBool());
    // An open sheet would still offer Replace on a note that cannot be edited now.
    if (!editable)
        m_findSheet->hide();
}

// A deleted note outside the trash still shows Save, but disabled, and the same goes for a note
// that is loading.
void NoteEditorView::refreshFooter()
{
    m_save->setVisible(!m_inputs.isTrash);
    m_save->setEnabled(!m_deleted && !m_loading);
    m_restore->setVisible(m_inputs.isTrash);
    m_deleteForever->setVisible(m_inputs.isTrash);
}

} // namespace murmela
