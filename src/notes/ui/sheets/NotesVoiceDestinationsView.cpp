/*
 * Builds the sheet once and refills its rows from the database. The constructor makes only the
 * title, hint, empty scroll list and dismiss button; a show or a language change then runs the
 * reload, which settles one entry per slot in memory and builds a row of widgets from each. An
 * edit in a row goes back by slot number, changes the entry in memory and queues a write of the
 * whole entry. Rows are not rebuilt by an edit, so the field being typed in keeps its cursor.
 */
#include "notes/ui/sheets/NotesVoiceDestinationsView.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/HotkeyBinding.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/NotesLayouts.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

// A null database is allowed: the shared one is then looked up at each use, so the sheet may be
// built before it exists.
NotesVoiceDestinationsView::NotesVoiceDestinationsView(
    std::function<void()> onDismiss, NotesDatabase *database, QWidget *parent)
    : QWidget(parent)
    , m_onDismiss(std::move(onDismiss))
    , m_database(database)
{
    setObjectName(QStringLiteral("notes.voiceDestinations"));
    setFixedSize(420, 420);
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel *title = ScreenStyle::label(this, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Primary, true);
    title->setObjectName(QStringLiteral("notes.voiceDestinations.title"));
    column->addWidget(title);
    QLabel *hint = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    hint->setObjectName(QStringLiteral("notes.voiceDestinations.hint"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(280);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(4, 0, 4, 0);
    m_rows->setSpacing(0);
    // The list already has its layout when the scroll area takes it; the scroll area needs that
    // order to size its content.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *dismiss = new QPushButton(this);
    dismiss->setObjectName(QStringLiteral("notes.voiceDestinations.dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    buttons->addWidget(dismiss);
    column->addLayout(buttons);
    // The labels and the button are captured as pointers. They are children of this view, and the
    // connection below has the view as its context, so the lambda is not called after they are
    // gone.
    auto retitle = [title, hint, dismiss] {
        const AppLanguageStore &store = AppLanguageStore::shared();
        title->setText(store.t(u"notes.voiceDestinations"));
        // The slots' keys as this desktop names them: Ctrl+Alt+1 to 8.
        hint->setText(store.t(u"notes.voiceDestinationsHint")
                          .replace(QLatin1String("%@"),
                              HotkeyBinding::modifierPrefix(HotkeyModifier::Control | HotkeyModifier::Option)));
        dismiss->setText(store.t(u"common.dismiss"));
    };
    retitle();
    // The rows carry translated placeholders and accessible names, so a new language rebuilds them
    // as well as the fixed texts.
    connect(&language, &AppLanguageStore::revisionChanged, this, [this, retitle] {
        retitle();
        reload();
    });
}

// The database given at construction wins over the shared one. The result is null when there is
// neither, and callers must check for it.
NotesDatabase *NotesVoiceDestinationsView::database() const
{
    if (m_database)
        return m_database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

void NotesVoiceDestinationsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

// Without a database both lists are empty, yet eight rows still appear, with default labels and
// nothing to pick. Edits not yet stored are replaced by what the database returns.
void NotesVoiceDestinationsView::reload()
{
    NotesDatabase *db = database();
    const QList<NoteVoiceDestination> stored = db ? db->voiceDestinations() : QList<NoteVoiceDestination> {};
    m_folders = db ? db->folders(false) : QList<NoteFolder> {};
    // Keyed by slot, so a later entry for the same slot replaces an earlier one. With slots 2 and
    // 9 stored, the loop below takes 2 from the map, fills 1 and 3 to 8 with defaults and never
    // asks for 9.
    QMap<int, NoteVoiceDestination> bySlot;
    for (const NoteVoiceDestination &destination : stored)
        bySlot.insert(destination.slot, destination);
    m_destinations.clear();
    // Appending in slot order puts slot n at index n - 1. A default lives only in memory until its
    // row is edited.
    for (int slot = 1; slot <= kSlots; ++slot)
        m_destinations.append(bySlot.value(
            slot, {slot, QStringLiteral("Slot ") + QString::number(slot), QLatin1String(NotesDatabase::kInboxID)}));
    rebuildRows();
}

// Gives -1 for a slot outside 1 to 8, and for every slot before the first reload, while the list
// is still empty.
int NotesVoiceDestinationsView::indexOf(int slot) const
{
    for (int index = 0; index < m_destinations.size(); ++index)
        if (m_destinations[index].slot == slot)
            return index;
    return -1;
}

QString NotesVoiceDestinationsView::label(int slot) const
{
    const int index = indexOf(slot);
    return index < 0 ? QString() : m_destinations[index].label;
}

// Runs for each change of the text. The entry is changed before the save, which reads both label
// and folder from it; an unknown slot changes and writes nothing.
void NotesVoiceDestinationsView::setLabel(int slot, const QString &label)
{
    const int index = indexOf(slot);
    if (index < 0)
        return;
    m_destinations[index].label = label;
    save(index);
}

// An unknown slot answers with the Inbox, the same folder a slot without a stored entry gets.
QString NotesVoiceDestinationsView::folderID(int slot) const
{
    const int index = indexOf(slot);
    return index < 0 ? QLatin1String(NotesDatabase::kInboxID) : m_destinations[index].folderID;
}

// Also writes the slot's current label, so a folder picked while the label is blank is refused
// along with it.
void NotesVoiceDestinationsView::setFolderID(int slot, const QString &folderID)
{
    const int index = indexOf(slot);
    if (index < 0)
        return;
    m_destinations[index].folderID = folderID;
    save(index);
}

// The index must come from a successful indexOf; it is not checked here.
void NotesVoiceDestinationsView::save(int index)
{
    // Label and folder go together; the store refuses a blank label.
    // On the database's queue, in the order typed; it is written also when the sheet is closed.
    const NoteVoiceDestination &destination = m_destinations[index];
    // The lambda captures the entry by value, although the name is a reference, so a later edit or
    // reload cannot change what this write stores. It does not capture the view, but it does hold
    // the plain database pointer, which must stay valid until the queued work has run. Without a
    // database the edit stays in memory only.
    if (NotesDatabase *db = database())
        detach(MurmelaSQLiteGate::awaitSync([db, destination] {
            return db->setVoiceDestination(destination.slot, destination.label, destination.folderID);
        }),
            QStringLiteral("voice destination save"));
}

void NotesVoiceDestinationsView::rebuildRows()
{
    clearLayoutLater(m_rows);
    const AppLanguageStore &language = AppLanguageStore::shared();
    QWidget *list = m_rows->parentWidget();
    for (const NoteVoiceDestination &destination : m_destinations) {
        // Copied for the lambdas below: the loop's reference points into a list that the next
        // reload clears.
        const int slot = destination.slot;
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("notes.voiceDestinations.slot.%1").arg(slot));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        auto *first = new QHBoxLayout;
        QLabel *hotkey = ScreenStyle::label(row, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        // The fixed-width font makes the chords line up from row to row; it takes the label's
        // point size to match the caption text.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(hotkey->font().pointSizeF());
        hotkey->setFont(mono);
        // The slot's chord in the names Linux desktops use.
        hotkey->setText(
            HotkeyBinding::modifierPrefix(HotkeyModifier::Control | HotkeyModifier::Option) + QString::number(slot));
        first->addWidget(hotkey);
        // The text is set in the constructor, before the signal is connected, so filling the rows
        // does not write the slots back.
        auto *field = new QLineEdit(destination.label, row);
        field->setObjectName(QStringLiteral("notes.voiceDestinations.label"));
        field->setPlaceholderText(language.t(u"notes.destinationLabel"));
        connect(field, &QLineEdit::textChanged, this, [this, slot](const QString &text) { setLabel(slot, text); });
        first->addWidget(field, 1);
        column->addLayout(first);
        auto *picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("notes.voiceDestinations.folder"));
        picker->setAccessibleName(language.t(u"notes.folder"));
        // The visible text is the name and the item data is the ID, so folders with equal names
        // remain distinct choices.
        for (const NoteFolder &folder : m_folders)
            picker->addItem(folder.name, folder.id);
        // A folder that is gone, or not listed, selects nothing.
        picker->setCurrentIndex(picker->findData(destination.folderID));
        // This signal comes from a user's choice, not from the setCurrentIndex call above. A
        // stored folder that is not listed is therefore kept until the user picks another.
        connect(picker, &QComboBox::activated, this,
            [this, slot, picker](int index) { setFolderID(slot, picker->itemData(index).toString()); });
        column->addWidget(picker);
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so the rows stay together at the top.
    m_rows->addStretch(1);
}

} // namespace murmela

#include "moc_NotesVoiceDestinationsView.cpp"
