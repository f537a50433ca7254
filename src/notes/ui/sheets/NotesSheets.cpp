/*
 * Takes what the user typed or picked, checks it, hands it to the store and turns the answer into
 * either a closed dialog or an error line. A sheet's constructor fills the frame's content area,
 * calls addButtons() and connects its confirm step; the search text, the selected folder and the
 * picked notes are read again from the store at the press. Store writes for folders, tags and bulk
 * changes go through writeThen(), which holds back a second press until the answer is in. A saved
 * search is added on the spot, while the carry-forward sheet waits twice in a coroutine and keeps
 * its own flag.
 */
#include "notes/ui/sheets/NotesSheets.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/store/NotesDailyNote.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "notes/store/NotesStore.h"
#include "notes/ui/NotesDialogs.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

constexpr int kNarrow = 320;
constexpr int kSaveSearchWidth = 340;
constexpr int kCarryForwardWidth = 380;

// Plain text matters here because captions also show what users wrote: a task reading
// "<b>milk</b>" appears exactly so. Word wrap lets long text grow downwards, as the sheet's width
// is fixed.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    label->setWordWrap(true);
    return label;
}

QLabel *secondaryCaption(const QString &text, QWidget *parent)
{
    QLabel *label = captionLabel(text, parent);
    // A palette role instead of a fixed colour, so the text follows a change of theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLineEdit *field(const QString &placeholderKey, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(notesUiText(placeholderKey));
    // The placeholder is the field's sole label and vanishes once something is typed; the
    // accessible name keeps it available to screen readers.
    edit->setAccessibleName(edit->placeholderText());
    return edit;
}

// Built from the failures alone: with 8 notes changed and 2 failed, the text is made for 2.
QString partialText(const NotesBulkResult &result)
{
    return uiCountText(u"notes.sheet.someFailed", result.failed);
}

} // namespace

// Stacks title, content and error line in that order. The content has a layout of its own, so
// widgets a subclass adds later still land above the error, and the button row appended by
// addButtons() lands below it.
NotesSheetFrame::NotesSheetFrame(const QString &titleKey, int width, QWidget *parent)
    : QDialog(parent)
{
    asNotesSheet(this, notesUiText(titleKey));
    // accept() and reject() both lead to deletion through this flag. Code that resumes after a
    // wait must therefore check that the sheet still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(width);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    auto *title = plainLabel(notesUiText(titleKey), this);
    title->setObjectName(QStringLiteral("notes.sheet.title"));
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title->setFont(headline);
    stack->addWidget(title);
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    stack->addLayout(m_content);
    m_error = captionLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("notes.sheet.error"));
    ScreenStyle::applyTone(m_error, ScreenStyle::Tone::Danger);
    m_error->hide();
    stack->addWidget(m_error);
}

QString NotesSheetFrame::errorText() const
{
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false while the dialog is not on screen. An error set before the sheet is shown is thus
    // reported too.
    return m_error->isHidden() ? QString() : m_error->text();
}

// Returns null for an empty key, so a caller that connects the result must pass a key. Each call
// appends another row; a sheet calls it once.
QPushButton *NotesSheetFrame::addButtons(const QString &confirmKey)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *dismiss = new QPushButton(notesUiText(u"common.dismiss"), this);
    dismiss->setObjectName(QStringLiteral("common.dismiss"));
    // Return belongs to the confirm button, or to nothing.
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Set before reject(), which emits finished(): a handler of that signal can already ask
        // how the sheet was closed.
        m_dismissedByButton = true;
        reject();
    });
    row->addWidget(dismiss);
    QPushButton *confirm = nullptr;
    if (!confirmKey.isEmpty()) {
        confirm = new QPushButton(notesUiText(confirmKey), this);
        confirm->setObjectName(confirmKey);
        confirm->setDefault(true);
        row->addWidget(confirm);
    }
    // The cast holds because the constructor installed a QVBoxLayout as the top layout; a subclass
    // must not replace it with another kind.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    return confirm;
}

void NotesSheetFrame::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
}

// Connected to textChanged by the sheets with a text field, so the first edit after a refusal
// removes the message.
void NotesSheetFrame::clearError()
{
    m_error->clear();
    m_error->hide();
}

NotesNewFolderSheet::NotesNewFolderSheet(NotesStore &store, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.newFolder"), kNarrow, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("notes.newFolderSheet"));
    m_name = field(QStringLiteral("notes.folderName"), this);
    content()->addWidget(m_name);
    connect(addButtons(QStringLiteral("common.add")), &QPushButton::clicked, this, &NotesNewFolderSheet::confirm);
    connect(m_name, &QLineEdit::textChanged, this, &NotesNewFolderSheet::clearError);
}

// Trimming serves the check alone: "   " is refused, while " Work " goes to the store with its
// spaces.
void NotesNewFolderSheet::confirm()
{
    const QString name = m_name->text();
    if (NotesEmptyGuard::trimmed(name).isEmpty()) {
        showError(notesUiText(u"notes.sheet.folderNameEmpty"));
        return;
    }
    if (m_store.viewingTeamNotes()) {
        // The team service answers later; a refusal lands in the team list's error line.
        detach(m_store.createTeamFolder(name), QStringLiteral("team folder create"));
        accept();
        return;
    }
    const QString parentID = m_store.selectedFolderID();
    // The first lambda returns the store's task and is not a coroutine itself. As a coroutine it
    // would read its captures after writeThen() had destroyed them. The second may use `this`,
    // since it runs only if the sheet still exists.
    writeThen<NotesFolderMade>([this, name, parentID] { return m_store.createFolderAsync(name, parentID); },
        [this](const NotesFolderMade &made) {
            if (made.folder) {
                accept();
                return;
            }
            // A missing folder has two explanations: nesting beyond the limit gets its own
            // message, anything else the general one.
            showError(notesUiText(made.tooDeep ? u"notes.sheet.folderTooDeep" : u"notes.sheet.saveFailed"));
        });
}

NotesNewTagSheet::NotesNewTagSheet(NotesStore &store, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.newTag"), kNarrow, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("notes.newTagSheet"));
    m_slug = field(QStringLiteral("notes.tagSlug"), this);
    content()->addWidget(m_slug);
    content()->addWidget(secondaryCaption(notesUiText(u"notes.tagHint"), this));
    connect(addButtons(QStringLiteral("common.add")), &QPushButton::clicked, this, &NotesNewTagSheet::confirm);
    connect(m_slug, &QLineEdit::textChanged, this, &NotesNewTagSheet::clearError);
}

// The slug is worked out here just to refuse text that leaves nothing of it; the store receives
// the text as typed.
void NotesNewTagSheet::confirm()
{
    const QString text = m_slug->text();
    if (NotesDatabase::tagSlug(text).isEmpty()) {
        showError(notesUiText(u"notes.sheet.tagEmpty"));
        return;
    }
    writeThen<std::optional<NoteTag>>([this, text] { return m_store.createTagAsync(text, m_store.selectedFolderID()); },
        [this](const std::optional<NoteTag> &tag) {
            if (tag) {
                accept();
                return;
            }
            showError(notesUiText(u"notes.sheet.saveFailed"));
        });
}

NotesSaveSearchSheet::NotesSaveSearchSheet(
    NotesStore &store, NotesSavedSearchStore &savedSearches, const QString &initialName, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.saveSearch"), kSaveSearchWidth, parent)
    , m_store(store)
    , m_savedSearches(savedSearches)
{
    setObjectName(QStringLiteral("notes.saveSearchSheet"));
    m_name = field(QStringLiteral("notes.savedSearchName"), this);
    m_name->setText(initialName);
    content()->addWidget(m_name);
    QLabel *query = secondaryCaption(m_store.searchText(), this);
    query->setObjectName(QStringLiteral("notes.saveSearch.query"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Takes over the caption's reduced size before the font is replaced; the system's fixed font
    // would otherwise bring its own size.
    mono.setPointSizeF(query->font().pointSizeF());
    query->setFont(mono);
    query->setTextFormat(Qt::PlainText);
    content()->addWidget(query);
    connect(addButtons(QStringLiteral("common.add")), &QPushButton::clicked, this, &NotesSaveSearchSheet::confirm);
    connect(m_name, &QLineEdit::textChanged, this, &NotesSaveSearchSheet::clearError);
    // finished() comes after accept() as well as reject(), so a dismissed sheet reports its name
    // too. The field can still be read, because the dialog's deletion is deferred.
    connect(this, &QDialog::finished, this, [this] { Q_EMIT nameKept(m_name->text()); });
}

// add() gives no result that is used here, so success is read off the list: it must have grown and
// end with this query. With 3 searches before, 4 after and the query last, the sheet closes; if
// the count is still 3, it stays open with the error.
void NotesSaveSearchSheet::confirm()
{
    const QString query = NotesEmptyGuard::trimmed(m_store.searchText());
    if (query.isEmpty()) {
        showError(notesUiText(u"notes.sheet.searchEmpty"));
        return;
    }
    const qsizetype before = m_savedSearches.items().size();
    m_savedSearches.add(m_name->text(), query);
    const QList<NotesSavedSearch> &after = m_savedSearches.items();
    if (after.size() > before && after.constLast().query == query) {
        accept();
        return;
    }
    showError(notesUiText(u"notes.sheet.saveFailed"));
}

NotesBulkMoveSheet::NotesBulkMoveSheet(NotesStore &store, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.moveToFolder"), kNarrow, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("notes.bulkMoveSheet"));
    m_folders = new QListWidget(this);
    m_folders->setObjectName(QStringLiteral("notes.bulkMove.folders"));
    m_folders->setMinimumHeight(180);
    m_folders->setMaximumHeight(320);
    // The rows are a copy of the folders at opening. The id travels with each row because the name
    // is only what is shown.
    for (const NoteFolder &folder : m_store.folders()) {
        auto *item = new QListWidgetItem(folder.name, m_folders);
        item->setData(Qt::UserRole, folder.id);
    }
    content()->addWidget(m_folders);
    // No confirm button: clicking a row is the confirmation. Stepping through the rows with the
    // arrow keys moves nothing.
    addButtons(QString());
    connect(m_folders, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { move(item->data(Qt::UserRole).toString()); });
}

// The selection is checked at the click, since it belongs to the store and not to this sheet. One
// failure is enough to keep the sheet open, even when other notes were moved.
void NotesBulkMoveSheet::move(const QString &folderID)
{
    if (m_store.combineSelection().isEmpty()) {
        showError(notesUiText(u"notes.sheet.nothingPicked"));
        return;
    }
    writeThen<NotesBulkResult>([this, folderID] { return m_store.bulkMoveSelectedAsync(folderID); },
        [this](const NotesBulkResult &result) {
            if (result.failed > 0) {
                showError(partialText(result));
                return;
            }
            accept();
        });
}

NotesBulkTagSheet::NotesBulkTagSheet(NotesStore &store, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.bulkTag"), kNarrow, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("notes.bulkTagSheet"));
    m_slug = field(QStringLiteral("notes.tagSlug"), this);
    content()->addWidget(m_slug);
    content()->addWidget(secondaryCaption(notesUiText(u"notes.tagHint"), this));
    connect(addButtons(QStringLiteral("common.add")), &QPushButton::clicked, this, &NotesBulkTagSheet::confirm);
    connect(m_slug, &QLineEdit::textChanged, this, &NotesBulkTagSheet::clearError);
}

void NotesBulkTagSheet::confirm()
{
    if (NotesDatabase::tagSlug(m_slug->text()).isEmpty()) {
        showError(notesUiText(u"notes.sheet.tagEmpty"));
        return;
    }
    if (m_store.combineSelection().isEmpty()) {
        showError(notesUiText(u"notes.sheet.nothingPicked"));
        return;
    }
    writeThen<NotesBulkResult>([this, slug = m_slug->text()] { return m_store.bulkAddTagAsync(slug); },
        [this](const NotesBulkResult &result) {
            // Failures are tested first, so a run with 0 changed and 3 failed reports the 3 and
            // not the general message below.
            if (result.failed > 0) {
                showError(partialText(result));
                return;
            }
            // The pick stays whole only when the tag itself could not be written.
            if (result.changed == 0 && !m_store.combineSelection().isEmpty()) {
                showError(notesUiText(u"notes.sheet.saveFailed"));
                return;
            }
            accept();
        });
}

// The lines are gathered once, and confirm() writes this same list. `day` decides which lines are
// listed; the clock, asked at the press, decides which daily note receives them.
NotesCarryForwardSheet::NotesCarryForwardSheet(NotesStore &store, const QDate &day, Services services, QWidget *parent)
    : NotesSheetFrame(QStringLiteral("notes.journal.carryOverConfirm"), kCarryForwardWidth, parent)
    , m_store(store)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.journal.carryOver.sheet"));
    setAccessibleName(notesUiText(u"notes.journal.carryOverConfirm"));
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTime(); };
    m_items = NotesJournalCarryOver::openTasks(m_store.notes(), day);
    content()->addWidget(secondaryCaption(notesUiText(u"notes.journal.carryOverConfirmBody"), this));
    for (const NotesJournalCarryOver::PreviewItem &item : std::as_const(m_items)) {
        QLabel *line = captionLabel(QStringLiteral("\u2022 ") + item.text, this);
        line->setTextFormat(Qt::PlainText);
        content()->addWidget(line);
    }
    m_confirm = addButtons(QStringLiteral("notes.journal.carryOverAdd"));
    connect(m_confirm, &QPushButton::clicked, this, &NotesCarryForwardSheet::confirm);
}

void NotesCarryForwardSheet::confirm()
{
    if (m_saving)
        return;
    detach(carryForward(), QStringLiteral("journal carry-over"));
}

// Opens the daily note, adds the lines to it in memory, then saves it. Both waits can outlive the
// sheet, so `self` is tested after each before a member is touched.
QCoro::Task<void> NotesCarryForwardSheet::carryForward()
{
    QPointer<NotesCarryForwardSheet> self(this);
    m_saving = true;
    m_confirm->setEnabled(false);
    auto opening = NotesDailyNoteService::open(m_services.now(), m_store, m_store.db());
    std::optional<NoteItem> daily = co_await std::move(opening);
    if (!self)
        co_return;
    // Released here so that the early exits below leave a working button. Nothing waits between
    // this point and the next time the flag is set, so no press can slip in.
    m_saving = false;
    m_confirm->setEnabled(true);
    if (!daily) {
        showError(notesUiText(u"notes.sheet.dailyNoteFailed"));
        co_return;
    }
    std::optional<NoteItem> carried;
    // The callback stores nothing yet: it keeps the finished note and reports success, and the
    // actual save follows below, where it can be awaited.
    NotesCarryForwardService::apply(m_items, *daily, true, [&carried](const NoteItem &note) {
        carried = note;
        return true;
    });
    // The callback was not called, so there is no note to save and the sheet closes as done.
    if (!carried) {
        accept();
        co_return;
    }
    m_saving = true;
    m_confirm->setEnabled(false);
    QCoro::Task<bool> saving = m_store.saveNoteAsync(*carried);
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    m_saving = false;
    m_confirm->setEnabled(true);
    if (!saved) {
        // The lines stay listed here: a press again tries them again.
        showError(notesUiText(u"notes.sheet.saveFailed"));
        co_return;
    }
    accept();
}

} // namespace murmela

#include "moc_NotesSheets.cpp"
