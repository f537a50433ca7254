/*
 * Shows each stored cloud copy of a conflicting note beside the local note and carries out the
 * resolution the user picks. Each resolution is a callback in two stages: the first writes the
 * database inside MurmelaSQLiteGate::awaitSync, and the second, returned only when that write
 * succeeded, updates the conflict list. settleThenPush runs both stages, redraws, pushes, then
 * redraws again before it reports the change. Redraws are numbered so that a slow one cannot
 * replace a newer one, and a shared alive flag tells a resumed coroutine whether the sheet still
 * exists.
 */
#include "notes/ui/sheets/NotesConflictSheet.h"

#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/store/NotesConflictResolver.h"
#include "notes/database/NotesDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

const QString kEmDash = QStringLiteral("\u2014");

// Canonically equivalent texts count as equal; nothing is trimmed and case matters.
bool sameText(const QString &a, const QString &b)
{
    // The plain comparison spares identical texts the normalization. An é stored as U+00E9 equals
    // an e followed by U+0301, while "Note" and "note" differ.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString shown(const QString &value)
{
    // Only an empty value becomes the dash; one made of spaces is shown as it is.
    return value.isEmpty() ? kEmDash : value;
}

QList<NotesSyncPayload::Note> storedConflicts()
{
    return SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey));
}

void announce(const QString &noteID)
{
    // The note's ID travels under the "object" key of the posted map.
    NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), noteID}});
}

QCoro::Task<bool> installedPush()
{
    // The sync runner is looked up when the push starts, so it is the one current at that moment
    // and not the one from when the sheet was built.
    QCoro::Task<bool> pushing = NotesConflictResolver::pushIfCloudSync(NotesAssistEnvironment::current().syncRunner);
    co_return co_await std::move(pushing);
}

QFrame *tinted(QWidget *parent, const QString &name, const QString &rgba, int radius)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // QLabel is itself a QFrame, so the rule names this one frame; a bare QFrame selector would
    // tint the labels inside as well. An unescaped dot would begin a class selector, hence
    // "notes.conflicts.mine" is written as "notes\.conflicts\.mine". The name is copied first
    // because replace changes the string in place.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: %3px; }")
                             .arg(QString(name).replace(u'.', QStringLiteral("\\.")), rgba, QString::number(radius)));
    return frame;
}

} // namespace

// An empty push dependency is replaced here, so m_push can be called without a check. A null
// database stays null in the member, and database() looks for the shared one at each use.
NotesConflictSheet::NotesConflictSheet(
    std::function<void()> onChanged, std::function<void()> onDismiss, Dependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_onDismiss(std::move(onDismiss))
    , m_database(dependencies.database)
    , m_push(dependencies.push ? std::move(dependencies.push) : Push(&installedPush))
{
    setObjectName(QStringLiteral("notes.conflicts"));
    setMinimumSize(520, 420);
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    QLabel *title = ScreenStyle::label(this, ScreenStyle::TextRole::Title2, ScreenStyle::Tone::Primary, true);
    title->setText(language.t(u"notes.conflicts.sheetTitle"));
    column->addWidget(title);
    QLabel *body = ScreenStyle::label(this, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    body->setWordWrap(true);
    body->setText(language.t(u"notes.conflicts.sheetBody"));
    column->addWidget(body);
    auto *scroll = new QScrollArea(this);
    // The list follows the width of the scroll area, which lets the word-wrapped labels in the
    // cards wrap instead of widening it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(20);
    // The list gets its layout before it is handed over, as QScrollArea needs in order to size it.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *dismiss = new QPushButton(language.t(u"notes.conflicts.dismiss"), this);
    dismiss->setObjectName(QStringLiteral("notes.conflicts.dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    buttons->addWidget(dismiss);
    column->addLayout(buttons);
    // Registered before the first rebuild, so a change that arrives while the first read is
    // pending starts a newer redraw instead of being missed.
    NotificationCenter::shared().observe(
        QLatin1String(SyncConflictStore::kChangedNotification), this, [this](const QVariantMap &) { rebuild(); });
    rebuild();
}

// Coroutines still suspended hold their own reference to this flag, so they can read it after the
// sheet is gone.
NotesConflictSheet::~NotesConflictSheet()
{
    *m_alive = false;
}

// An injected database wins over the shared one. The result is null when there is neither; a
// resolution then stores nothing, and a redraw treats every entry as having no local note.
NotesDatabase *NotesConflictSheet::database() const
{
    if (m_database)
        return m_database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

void NotesConflictSheet::resolve(Stored store)
{
    // Set before the coroutine starts, because card() reads it for any card drawn while the
    // resolution runs.
    m_busy = true;
    // Drawn again only after the database answered, which the redraw's read queues behind.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // The cards share these object names, so one resolution disables the note-wide buttons on
        // all of them. The dismiss button stays usable.
        const QString name = button->objectName();
        if (name == u"notes.conflicts.keepMine" || name == u"notes.conflicts.useCloud"
            || name == u"notes.conflicts.merge")
            button->setEnabled(false);
    }
    detach(settleThenPush(std::move(store)), QStringLiteral("conflict resolution"));
}

QCoro::Task<void> NotesConflictSheet::settleThenPush(Stored store)
{
    // The flag and the push function are copied into the coroutine before it first suspends. After
    // any co_await the sheet may have been destroyed, so a member may be touched only once *alive
    // has been checked again.
    const std::shared_ptr<bool> alive = m_alive;
    const Push push = m_push;
    // The database may be held by an index rebuild or a sync: the write waits on its queue, and
    // the conflict list and the windows follow here once it answered.
    auto storing = MurmelaSQLiteGate::awaitSync([store = std::move(store), db = database()]() -> std::function<void()> {
        // No database, a refused write and a thrown error all end in an empty function, so the
        // conflict entry stays listed.
        if (!db)
            return nullptr;
        try {
            return store(*db);
        } catch (...) {
            return nullptr;
        }
    });
    const std::function<void()> settle = co_await std::move(storing);
    // A stored decision settles its entry even when the sheet went meanwhile.
    if (settle)
        settle();
    // Shows the stored result without waiting for the push. m_busy is still true here, so the
    // note-wide buttons on these cards are drawn disabled until the second redraw.
    if (*alive)
        rebuild();
    try {
        QCoro::Task<bool> pushing = push();
        co_await std::move(pushing);
    } catch (...) {
        // The sync status line tells of a failed push.
    }
    if (!*alive)
        co_return;
    // Cleared before the redraw because card() reads it to enable the buttons; in the reverse
    // order the new cards would keep them disabled.
    m_busy = false;
    // Told once the sheet shows what the resolution left.
    QCoro::Task<void> redrawing = redraw();
    co_await std::move(redrawing);
    // The redraw suspended too, so the flag is checked once more before a member is used.
    if (*alive && m_onChanged)
        m_onChanged();
}

void NotesConflictSheet::keepMine(const NotesSyncPayload::Note &entry)
{
    // Only the ID is handed on, so the values drawn on the card play no part in this write.
    resolve([id = entry.id](NotesDatabase &db) -> std::function<void()> {
        if (!NotesConflictResolver::storeKeptLocal(id, db))
            return nullptr;
        return [id] { NotesConflictResolver::settle(id); };
    });
}

void NotesConflictSheet::useCloud(const NotesSyncPayload::Note &entry)
{
    resolve([entry](NotesDatabase &db) -> std::function<void()> {
        // The cloud copy stays listed until it is stored here.
        if (!db.applySyncNote(entry))
            return nullptr;
        // The ID is copied because this runs after the database task, when the closure that held
        // the entry may be gone. The entry is removed before the announcement, so a listener that
        // reads the conflict list then does not find it.
        return [id = entry.id] {
            SyncConflictStore::removeNoteConflict(id);
            announce(id);
        };
    });
}

void NotesConflictSheet::merge(const NotesSyncPayload::Note &entry, const std::optional<NoteItem> &local)
{
    // The merge button is disabled without a local note, but the method is public, so the
    // condition is checked here too.
    if (!local)
        return;
    resolve([entry, local = *local](NotesDatabase &db) -> std::function<void()> {
        if (!NotesConflictResolver::storeMerged(local, entry, db))
            return nullptr;
        return [id = local.id] { NotesConflictResolver::settle(id); };
    });
}

void NotesConflictSheet::keepFieldMine(const NotesSyncPayload::Note &entry, const NoteItem &local, Field field)
{
    // The note saved carries both local fields whichever one was chosen, so title and body take
    // the same path.
    Q_UNUSED(field)
    // The field keeps its local value; the save marks the note for the push.
    saveField(entry, local);
}

void NotesConflictSheet::useFieldCloud(const NotesSyncPayload::Note &entry, const NoteItem &local, Field field)
{
    // Works on a copy, so the field that was not chosen keeps its local value.
    NoteItem note = local;
    if (field == Field::title)
        note.title = entry.title;
    else
        note.body = entry.body;
    saveField(entry, note);
}

void NotesConflictSheet::saveField(const NotesSyncPayload::Note &entry, NoteItem note)
{
    note.updatedAt = QDateTime::currentDateTimeUtc();
    // The entry can go only when both fields agree. With local "Plan A"/"x" and cloud "Plan
    // B"/"y", taking the cloud title saves "Plan B"/"x" and the entry stays; taking the cloud body
    // from the redrawn card then saves "Plan B"/"y", and the entry is removed.
    const bool agrees = sameText(note.title, entry.title) && sameText(note.body, entry.body);
    resolve([note, agrees](NotesDatabase &db) -> std::function<void()> {
        if (!db.updateNote(note))
            return nullptr;
        // The announcement is made in both cases, since the note was written even if the conflict
        // remains.
        return [id = note.id, agrees] {
            if (agrees)
                SyncConflictStore::removeNoteConflict(id);
            announce(id);
        };
    });
}

// Returns before the cards are drawn. Code that needs them in place has to await redraw(), as
// settleThenPush does at its end.
void NotesConflictSheet::rebuild()
{
    detach(redraw(), QStringLiteral("conflict sheet redraw"));
}

QCoro::Task<void> NotesConflictSheet::redraw()
{
    const std::shared_ptr<bool> alive = m_alive;
    // If redraw 4 is still waiting for its read when redraw 5 begins, 4 finds m_redraws at 5 and
    // leaves without drawing.
    const quint64 drawing = ++m_redraws;
    // Taken once, before the suspension, so the cards drawn later match the IDs whose notes were
    // read.
    const QList<NotesSyncPayload::Note> entries = storedConflicts();
    QStringList ids;
    for (const NotesSyncPayload::Note &entry : entries)
        ids.append(entry.id);
    // The cards' notes in one task: the database may be held by an index rebuild or a sync.
    auto reading = MurmelaSQLiteGate::awaitSync(
        [ids = std::move(ids), db = database()]() -> std::optional<QHash<QString, NoteItem>> {
            // An empty hash and nullopt mean different things: the first draws every entry as
            // cloud-only, the second reports a failed read and leaves the old cards in place.
            QHash<QString, NoteItem> local;
            if (!db)
                return local;
            try {
                for (const QString &id : ids) {
                    // A note that does not exist is left out of the hash, which is how the drawing
                    // below recognises a cloud-only entry.
                    if (std::optional<NoteItem> note = db->note(id))
                        local.insert(id, std::move(*note));
                }
            } catch (...) {
                return std::nullopt;
            }
            return local;
        });
    // Of the checks that follow, the alive flag has to come first, because m_redraws belongs to a
    // sheet that may be gone.
    const std::optional<QHash<QString, NoteItem>> local = co_await std::move(reading);
    // Gone, or a newer redraw on its way; an unread list keeps the cards on show.
    if (!*alive || drawing != m_redraws || !local)
        co_return;
    clearLayoutLater(m_cards);
    QWidget *list = m_cards->parentWidget();
    if (entries.isEmpty()) {
        QLabel *none = ScreenStyle::label(list, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
        none->setObjectName(QStringLiteral("notes.conflicts.noneLeft"));
        none->setText(notesUiText(u"notes.conflicts.noneLeft"));
        m_cards->addWidget(none);
    }
    for (const NotesSyncPayload::Note &entry : entries) {
        const auto found = local->constFind(entry.id);
        m_cards->addWidget(card(entry, found == local->cend() ? std::nullopt : std::optional<NoteItem>(*found)));
    }
    // Added last at each draw, so spare height collects below the cards and a short list stays at
    // the top.
    m_cards->addStretch(1);
}

QWidget *NotesConflictSheet::card(const NotesSyncPayload::Note &entry, const std::optional<NoteItem> &local)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    QWidget *list = m_cards->parentWidget();
    // The ID in the object name gives each card's style rule its own selector.
    QFrame *box
        = tinted(list, QStringLiteral("notes.conflicts.card.") + entry.id, QStringLiteral("rgba(255, 149, 0, 20)"), 8);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    QLabel *heading = ScreenStyle::label(box, ScreenStyle::TextRole::Headline);
    heading->setObjectName(QStringLiteral("notes.conflicts.heading"));
    // The local title comes first, then the cloud title, then the untitled text: an empty local
    // title beside a cloud title "Trip" gives "Trip".
    if (local && !local->title.isEmpty())
        heading->setText(local->title);
    else if (!entry.title.isEmpty())
        heading->setText(entry.title);
    else
        heading->setText(language.t(u"notes.untitled"));
    column->addWidget(heading);
    if (!local) {
        QLabel *cloudOnly = ScreenStyle::label(box, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        cloudOnly->setObjectName(QStringLiteral("notes.conflicts.cloudOnly"));
        cloudOnly->setText(language.t(u"notes.conflicts.cloudOnly"));
        column->addWidget(cloudOnly);
    } else {
        // The handlers capture this note and the entry by value, since they run on a later click,
        // when the lists read by redraw() no longer exist.
        const NoteItem note = *local;
        column->addWidget(fieldCompare(
            box, language.t(u"notes.conflicts.fieldTitle"), note.title, entry.title,
            [this, entry, note] { keepFieldMine(entry, note, Field::title); },
            [this, entry, note] { useFieldCloud(entry, note, Field::title); }, QStringLiteral("title")));
        column->addWidget(fieldCompare(
            box, language.t(u"notes.conflicts.fieldBody"), note.body, entry.body,
            [this, entry, note] { keepFieldMine(entry, note, Field::body); },
            [this, entry, note] { useFieldCloud(entry, note, Field::body); }, QStringLiteral("body")));
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto button = [&](const char16_t *key, const QString &name, bool enabled, auto action) {
        auto *pressed = new QPushButton(language.t(key), box);
        pressed->setObjectName(QStringLiteral("notes.conflicts.") + name);
        pressed->setEnabled(enabled);
        connect(pressed, &QPushButton::clicked, this, action);
        buttons->addWidget(pressed);
    };
    // Keeping or merging needs a local note, while taking the cloud copy works without one. The
    // enabled state is fixed at drawing time, so a change of m_busy shows on new cards only after
    // a redraw.
    button(u"notes.conflicts.keepMine", QStringLiteral("keepMine"), !m_busy && local.has_value(),
        [this, entry] { keepMine(entry); });
    button(u"notes.conflicts.useCloud", QStringLiteral("useCloud"), !m_busy, [this, entry] { useCloud(entry); });
    button(u"notes.conflicts.merge", QStringLiteral("merge"), !m_busy && local.has_value(),
        [this, entry, local] { merge(entry, local); });
    buttons->addStretch(1);
    column->addLayout(buttons);
    return box;
}

QWidget *NotesConflictSheet::fieldCompare(QWidget *parent, const QString &label, const QString &mine,
    const QString &cloud, const std::function<void()> &onKeepMine, const std::function<void()> &onUseCloud,
    const QString &name)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("notes.conflicts.field.") + name);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *caption = ScreenStyle::label(block, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Primary, true);
    caption->setText(label);
    column->addWidget(caption);
    // Equal values are shown once and without buttons, as there is nothing to choose.
    if (sameText(mine, cloud)) {
        QLabel *value = ScreenStyle::label(block, ScreenStyle::TextRole::Caption);
        value->setObjectName(QStringLiteral("notes.conflicts.same"));
        value->setWordWrap(true);
        value->setText(shown(mine));
        // Room for four lines and 2 pixels: at a line spacing of 15 that is 62 pixels, and longer
        // text is cut off.
        value->setMaximumHeight(value->fontMetrics().lineSpacing() * 4 + 2);
        column->addWidget(value);
        return block;
    }
    auto *panes = new QHBoxLayout;
    panes->setSpacing(12);
    auto pane = [&](const char16_t *key, const QString &value, const QString &tint, const QString &paneName) {
        QFrame *frame = tinted(block, QStringLiteral("notes.conflicts.") + paneName, tint, 6);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(4);
        QLabel *which = ScreenStyle::label(frame, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Primary, true);
        which->setText(language.t(key));
        inner->addWidget(which);
        QLabel *text = ScreenStyle::label(frame, ScreenStyle::TextRole::Caption);
        text->setObjectName(QStringLiteral("notes.conflicts.value"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setText(shown(value));
        inner->addWidget(text);
        inner->addStretch(1);
        // The equal stretch gives both panes the same width, and the top alignment lets the
        // shorter one keep its own height.
        panes->addWidget(frame, 1, Qt::AlignTop);
    };
    pane(u"notes.conflicts.mineLabel", mine, QStringLiteral("rgba(0, 122, 255, 15)"), QStringLiteral("mine"));
    pane(u"notes.conflicts.cloudLabel", cloud, QStringLiteral("rgba(255, 149, 0, 20)"), QStringLiteral("cloud"));
    column->addLayout(panes);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *keep = new QPushButton(language.t(u"notes.conflicts.keepFieldMine"), block);
    keep->setObjectName(QStringLiteral("notes.conflicts.keepFieldMine"));
    // The connection stores its own copy of the function, so the reference parameter need not
    // outlive this call.
    connect(keep, &QPushButton::clicked, this, onKeepMine);
    buttons->addWidget(keep);
    auto *take = new QPushButton(language.t(u"notes.conflicts.useFieldCloud"), block);
    take->setObjectName(QStringLiteral("notes.conflicts.useFieldCloud"));
    connect(take, &QPushButton::clicked, this, onUseCloud);
    buttons->addWidget(take);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return block;
}

} // namespace murmela

#include "moc_NotesConflictSheet.cpp"
