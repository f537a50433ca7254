/*
 * Builds the note editor's more-button and its menu, and exports a note as Markdown. The
 * constructor makes only the button; buildMenu adds the items and keeps the three actions whose
 * state depends on the note, which refresh then updates. Most items call a function from
 * m_actions, while focus mode is posted as a notification. exportNote is static and uses none of
 * this state.
 */
#include "notes/ui/editor/NoteEditorCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "base/NotificationCenter.h"
#include "foundation/ui/InstantMenuButton.h"
#include "notes/store/NotesCommandChannel.h"
#include "notes/services/NotesMarkdownExport.h"
#include "notes/ui/NotesQtFileDialogs.h"
#include "notes/ui/NotesSymbols.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

// `parent` is given to both this object and the button, so the button is not a child of this
// object.
NoteEditorCommands::NoteEditorCommands(Actions actions, QWidget *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
    m_button = new InstantMenuButton(parent);
    m_button->setObjectName(QStringLiteral("notes.editor.moreMenu"));
    m_button->setText(notesUiText(u"notes.editor.more"));
    m_button->setToolTip(notesUiText(u"notes.editor.more"));
    m_button->setAccessibleName(notesUiText(u"notes.editor.more"));
    m_button->setIcon(notesSymbol(QStringLiteral("ellipsis.circle")));
    // Without an icon for the symbol, an icon-only button would be blank, so the text is shown
    // instead.
    m_button->setToolButtonStyle(m_button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAutoRaise(true);
}

// Meant to run once: another call would make a second menu and point m_menu and the kept actions
// at it.
void NoteEditorCommands::buildMenu()
{
    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("notes.editor.moreMenu.items"));
    const auto item = [this](QStringView key, auto &&action) {
        QAction *made = m_menu->addAction(notesUiText(key));
        made->setObjectName(key.toString());
        connect(made, &QAction::triggered, this, std::forward<decltype(action)>(action));
        return made;
    };
    // Wraps a copy of the callback, so an item whose callback was left unset does nothing when
    // chosen instead of throwing std::bad_function_call.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    m_shareAction = item(u"notes.shareToTeam", run(m_actions.shareToTeam));
    m_exportAction = item(u"notes.exportNote", run(m_actions.exportNote));
    item(u"notes.versionHistory.button", run(m_actions.showVersionHistory));
    m_summarizeAction = item(u"notes.summarize", run(m_actions.summarize));
    item(u"notes.findReplace", run(m_actions.findReplace));
    item(u"notes.eventCreate.action", run(m_actions.createEvent));
    item(u"notes.focusMode",
        [] { NotificationCenter::shared().post(QLatin1String(NotesCommandChannel::kFocusMode), {}); });
    m_menu->addSeparator();
    for (const NotesSlashCommand command : NotesSlashCommands::allCases()) {
        // Each item captures its own command by value, as the loop variable is gone by the time
        // the item is chosen.
        item(NotesSlashCommands::labelKey(command), [this, command] {
            if (m_actions.insertBlock)
                m_actions.insertBlock(command);
        });
    }
    connect(m_menu, &QMenu::aboutToShow, this, run(m_actions.aboutToShow));
    m_button->setMenu(m_menu);
}

void NoteEditorCommands::refresh(const NoteItem &note, bool trash, bool summarizing)
{
    // The action pointers are null until buildMenu has run, so an earlier call changes nothing,
    // not even the button's visibility.
    if (!m_menu)
        return;
    // Spaces count: only a note without a single character has nothing to act on.
    const bool hasContent = !note.title.isEmpty() || !note.body.isEmpty();
    m_shareAction->setEnabled(hasContent);
    m_exportAction->setEnabled(hasContent);
    m_summarizeAction->setEnabled(hasContent && !summarizing);
    m_summarizeAction->setText(summarizing ? notesUiText(u"notes.summarizing") : notesUiText(u"notes.summarize"));
    m_button->setVisible(!trash);
}

// Ids are turned into names through the given lists. A folder id not found leaves folderName
// without a value, an unknown tag id is left out, and the slugs keep the order of note.tagIDs.
void NoteEditorCommands::exportNote(const NoteItem &note, const QList<NoteFolder> &folders, const QList<NoteTag> &tags,
    NotesFileDialogs *fileDialogs, QWidget *parent)
{
    std::optional<QString> folderName;
    const auto folder = std::find_if(folders.cbegin(), folders.cend(),
        [&note](const NoteFolder &candidate) { return candidate.id == note.folderID; });
    if (folder != folders.cend())
        folderName = folder->name;
    QStringList slugs;
    for (const QString &tagID : std::as_const(note.tagIDs)) {
        const auto tag = std::find_if(
            tags.cbegin(), tags.cend(), [&tagID](const NoteTag &candidate) { return candidate.id == tagID; });
        if (tag != tags.cend())
            slugs.append(tag->slug);
    }
    const QString text = NotesMarkdownExport::renderNote(note, folderName, slugs, false);
    // Only an empty title gives "note.md". A title of one space is not empty, so it goes through
    // sanitizeFilename and gets ".md" appended.
    const QString name = note.title.isEmpty() ? QStringLiteral("note.md")
                                              : NotesMarkdownExport::sanitizeFilename(note.title) + u".md"_qs;
    // Lives until the function returns, so the reference below stays valid throughout savePanel
    // when the caller passes no dialogs.
    NotesQtFileDialogs desktopPanels(parent);
    NotesFileDialogs &dialogs = fileDialogs ? *fileDialogs : desktopPanels;
    NotesMarkdownExport::savePanel(dialogs, text, name);
}

} // namespace murmela

#include "moc_NoteEditorCommands.cpp"
