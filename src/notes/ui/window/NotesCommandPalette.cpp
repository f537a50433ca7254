/*
 * Filters commands and searches notes from one text field, and runs the chosen entry through the
 * host's callbacks. An edit refreshes the commands at once and, if the text is worth searching,
 * restarts a pause timer whose end launches a detached search. An answer is stored together with
 * the query it was made for, and a result counts as current only while that query equals the
 * field's text. Return shares this state and may start the search early, then waits for its
 * answer. Coroutines and callbacks can outlive the widget, so they check a shared alive flag
 * before touching members again.
 */
#include "notes/ui/window/NotesCommandPalette.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/NotesSymbols.h"
#include "storage/MurmelaSQLiteGate.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The title is a translation key, not text: label() and filter() look it up when they run, so the
// static catalog does not tie itself to one language.
NotesCommandPaletteAction action(const char *id, const char *titleKey, const char *icon, QStringList keywords)
{
    return {QLatin1String(id), QLatin1String(titleKey), QLatin1String(icon), std::move(keywords)};
}

QString scopeSymbol(NotesSearchScope scope)
{
    // Hits of scope `all` share the note symbol. With no default label, a compiler can warn when a
    // scope is added and not handled here.
    switch (scope) {
    case NotesSearchScope::calendar:
        return QStringLiteral("calendar");
    case NotesSearchScope::mind:
        return QStringLiteral("brain.head.profile");
    case NotesSearchScope::all:
    case NotesSearchScope::notes:
        break;
    }
    return QStringLiteral("note.text");
}

// The notes database answers on its gate's thread.
QCoro::Task<QList<NotesHybridSearchHit>> databaseSearch(NotesSearchScope scope, QString term, int limit)
{
    // Without a shared database the search answers with no hits instead of failing, so the palette
    // still works as a command list.
    if (!NotesDatabase::hasShared())
        co_return QList<NotesHybridSearchHit> {};
    NotesDatabase *db = &NotesDatabase::shared();
    // Taken before the job is handed over and captured by value, so the job works on its own copy
    // on the gate's thread.
    const NotesHybridSearch::Texts texts = NotesHybridSearch::Texts::current();
    auto running = MurmelaSQLiteGate::awaitSync(
        [db, scope, term, limit, texts] { return NotesHybridSearch::search(*db, term, scope, limit, texts); });
    co_return co_await std::move(running);
}

// A flat row: an 18-point symbol, then a title and an optional second line.
QPushButton *rowButton(QWidget *parent, const QString &symbol, const QString &title, const QString &subtitle)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    auto *icon = plainLabel(button);
    icon->setFixedWidth(18);
    icon->setPixmap(notesSymbol(symbol).pixmap(16, 16));
    // The labels lie on top of the button and would otherwise take the mouse events; letting them
    // through makes the whole row clickable.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *first = ScreenStyle::label(button, ScreenStyle::TextRole::Body);
    first->setText(title);
    first->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(first);
    if (!subtitle.isEmpty()) {
        QLabel *second = ScreenStyle::label(button, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        // Line breaks and runs of spaces collapse to single spaces: "a\n  b" becomes "a b".
        second->setText(subtitle.simplified());
        second->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    // QPushButton derives its size hint from its own text and icon, both empty here, and ignores
    // the layout inside it. Without this minimum the row would be too low for its labels.
    button->setMinimumHeight(line->sizeHint().height());
    // The button has no text of its own, so assistive tools need the title given here.
    button->setAccessibleName(title);
    return button;
}

} // namespace

const QList<NotesCommandPaletteAction> &NotesCommandPaletteAction::catalog()
{
    // Built once, on the first call. The order matters: it is the order of the rows, and Return
    // runs the first match.
    static const QList<NotesCommandPaletteAction> kCatalog {
        action("dailyNote", "notes.dailyNote", "calendar.badge.plus",
            {QStringLiteral("today"), QStringLiteral("journal"), QStringLiteral("daily")}),
        action("new", "notes.newNote", "square.and.pencil", {QStringLiteral("create"), QStringLiteral("note")}),
        action("search", "notes.search", "magnifyingglass", {QStringLiteral("find"), QStringLiteral("filter")}),
        action(
            "inspector", "notes.inspector.title", "sidebar.right", {QStringLiteral("info"), QStringLiteral("links")}),
        action("pin", "notes.command.pin", "pin", {QStringLiteral("favorite")}),
        action("reminder", "notes.addReminder", "bell", {QStringLiteral("notify"), QStringLiteral("due")}),
        action("move", "notes.bulkMove", "folder", {QStringLiteral("folder")}),
        action("tag", "notes.addTag", "number", {QStringLiteral("label")}),
        action("focus", "notes.focusMode", "arrow.up.left.and.arrow.down.right",
            {QStringLiteral("distraction"), QStringLiteral("zen")}),
        action("findReplace", "notes.findReplace", "text.magnifyingglass", {QStringLiteral("replace")}),
        action("voiceDestinations", "notes.voiceDestinations", "mic.badge.plus",
            {QStringLiteral("hotkey"), QStringLiteral("slot")}),
        action("conflicts", "notes.conflicts.review", "exclamationmark.arrow.triangle.2.circlepath",
            {QStringLiteral("sync")}),
    };
    return kCatalog;
}

QList<NotesCommandPaletteAction> NotesCommandPaletteAction::voiceSlotActions()
{
    // The eight entries share one title key. filter() compares that title without its number, so
    // typing "3" finds slot 3 through the keyword "3" and the id "voice-3".
    QList<NotesCommandPaletteAction> slots;
    for (int slot = 1; slot <= 8; ++slot)
        slots.append({QStringLiteral("voice-%1").arg(slot), QStringLiteral("notes.command.voiceSlot"),
            QStringLiteral("mic.fill"),
            {QStringLiteral("slot"), QString::number(slot), QStringLiteral("destination"), QStringLiteral("voice")}});
    return slots;
}

QList<NotesCommandPaletteAction> NotesCommandPaletteAction::all()
{
    return catalog() + voiceSlotActions();
}

// An empty searcher falls back to the notes database. The closing rebuild() lists every command:
// the field and `m_hitsQuery` are both empty, which counts as a query with no hits.
NotesCommandPalette::NotesCommandPalette(Callbacks callbacks, Searcher searcher, QWidget *parent)
    : QFrame(parent)
    , m_callbacks(std::move(callbacks))
    , m_searcher(searcher ? std::move(searcher) : Searcher(&databaseSearch))
{
    setObjectName(QStringLiteral("notes.commandPalette"));
    setFixedWidth(420);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    // The dot in the object name is escaped because a selector would otherwise read what follows
    // it as a class.
    setStyleSheet(QStringLiteral("#notes\\.commandPalette { background-color: palette(base); border-radius: 12px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 84));
    setGraphicsEffect(shadow);

    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(8);
    auto *symbol = plainLabel(this);
    symbol->setPixmap(notesSymbol(QStringLiteral("command")).pixmap(16, 16));
    header->addWidget(symbol);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("notes.commandPalette.search"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(language.t(u"notes.commandPalette.placeholder"));
    header->addWidget(m_field, 1);
    auto *dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("notes.commandPalette.close"));
    dismiss->setAutoRaise(true);
    dismiss->setIcon(notesSymbol(QStringLiteral("xmark.circle.fill")));
    dismiss->setAccessibleName(language.t(u"common.dismiss"));
    dismiss->setToolTip(language.t(u"common.dismiss"));
    header->addWidget(dismiss);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notes.commandPalette.list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(320);
    // A bar that is always there keeps the rows at the same width whether or not the list
    // overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(list);
    column->addWidget(scroll);

    m_pause.setSingleShot(true);
    m_pause.setInterval(kSearchPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &NotesCommandPalette::startSearch);
    connect(m_field, &QLineEdit::textChanged, this, &NotesCommandPalette::onQueryEdited);
    connect(m_field, &QLineEdit::returnPressed, this,
        [this] { detach(runFirst(), QStringLiteral("command palette return")); });
    connect(dismiss, &QToolButton::clicked, this, &NotesCommandPalette::close);
    rebuild();
}

// Suspended coroutines hold their own reference to the flag, so they can still read false from it
// after the palette is gone.
NotesCommandPalette::~NotesCommandPalette()
{
    *m_alive = false;
}

void NotesCommandPalette::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString NotesCommandPalette::query() const
{
    return m_field->text();
}

void NotesCommandPalette::setQuery(const QString &query)
{
    // The palette listens to textChanged, which also fires for text set by code, so this takes the
    // same path as typing. Setting the text already shown emits nothing and starts no search.
    m_field->setText(query);
}

bool NotesCommandPalette::searches(const QString &query)
{
    const NotesSearchQuery parsed = parseNotesSearchScope(query);
    // Size counts UTF-16 units. "a" alone does not search, "ab" does, and a scope prefix is enough
    // whatever the length of its term, even with none; onQueryEdited() sorts out that last case.
    return parsed.term.size() > 1 || parsed.scope != NotesSearchScope::all;
}

QList<NotesCommandPaletteAction> NotesCommandPalette::filter(const QString &query)
{
    // Blank input counts as empty and gives the full list. Otherwise a command stays if its
    // translated title, a keyword or its id contains the text, ignoring case: "zen" finds `focus`
    // through its keyword.
    const QString normalised = query.trimmed().toLower();
    if (normalised.isEmpty())
        return Action::all();
    // A scope prefix asks for search hits only.
    if (parseNotesSearchScope(query).scope != NotesSearchScope::all)
        return {};
    const AppLanguageStore &language = AppLanguageStore::shared();
    QList<Action> kept;
    for (const Action &candidate : Action::all()) {
        bool matches = language.t(candidate.titleKey).toLower().contains(normalised);
        for (const QString &keyword : candidate.keywords)
            matches = matches || keyword.toLower().contains(normalised);
        if (matches || candidate.id.toLower().contains(normalised))
            kept.append(candidate);
    }
    return kept;
}

QString NotesCommandPalette::label(const Action &action)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    // "voice-3" splits into "voice" and "3", and the 3 is written with the digits of the current
    // language. "voiceDestinations" lacks the hyphen and keeps its plain title, as does an id
    // whose last piece is not a number.
    if (action.id.startsWith(QLatin1String("voice-"))) {
        const QStringList pieces = action.id.split(u'-', Qt::SkipEmptyParts);
        bool number = false;
        const int slot = pieces.isEmpty() ? 0 : pieces.last().toInt(&number);
        if (number) {
            const QLocale locale(toRaw(language.current()));
            return AppLanguageStore::fillPlaceholders(language.t(action.titleKey), {locale.toString(slot)});
        }
    }
    return language.t(action.titleKey);
}

QList<NotesHybridSearchHit> NotesCommandPalette::searchHits() const
{
    // Old hits are hidden rather than erased. After "ab" was answered, typing "abc" yields an
    // empty list here, and going back to "ab" shows the stored hits again at once.
    return m_hitsQuery == query() ? m_hits : QList<Hit> {};
}

void NotesCommandPalette::onQueryEdited()
{
    const QString current = query();
    if (searches(current) && !parseNotesSearchScope(current).term.isEmpty()) {
        // Starting a running timer restarts it. With the 150 ms pause, edits at 0, 100 and 200 ms
        // lead to one search at 350 ms.
        m_pause.start();
    } else {
        // Nothing to search: known to have no hits.
        m_pause.stop();
        // Storing the query as answered keeps runFirst() from waiting for a search that will not
        // come. One still running for earlier text is turned away in search() because its query no
        // longer matches.
        m_hits.clear();
        m_hitsQuery = current;
    }
    rebuild();
}

void NotesCommandPalette::startSearch()
{
    // runFirst() can get here before the pause ends; a timer left running would call this a second
    // time.
    m_pause.stop();
    const QString current = query();
    // A search already running for this text is kept. Starting another would raise the generation
    // and throw away the answer that is on its way.
    if (m_searching && m_searchingQuery == current)
        return;
    m_searching = true;
    m_searchingQuery = current;
    detach(search(++m_searchGeneration, current), QStringLiteral("command palette search"));
}

// The query is taken by value so that it lives in the coroutine's frame across the suspension,
// while the field may change.
QCoro::Task<void> NotesCommandPalette::search(quint64 generation, QString query)
{
    const std::shared_ptr<bool> alive = m_alive;
    const NotesSearchQuery parsed = parseNotesSearchScope(query);
    QList<Hit> hits;
    try {
        QCoro::Task<QList<Hit>> running = m_searcher(parsed.scope, parsed.term, kSearchLimit);
        hits = co_await std::move(running);
    } catch (...) {
        // A failed search is published like one without hits, so a waiting runFirst() wakes up and
        // goes on to the commands.
        hits.clear();
    }
    // Only the newest search publishes, and only for the query still typed.
    if (!*alive || generation != m_searchGeneration)
        co_return;
    // Cleared before the query is compared: if the text has changed, this answer is dropped, and
    // returning to the same text must be able to start a new search. An outdated generation leaves
    // the flag alone, since it then belongs to the newer search.
    m_searching = false;
    if (query != this->query())
        co_return;
    // Caps the list even when a supplied searcher ignores the limit.
    m_hits = hits.mid(0, kSearchLimit);
    // Must be set before the next two calls: rebuild() shows hits only for a matching query, and
    // runFirst() tests this field when the signal wakes it.
    m_hitsQuery = query;
    rebuild();
    Q_EMIT hitsChanged();
}

QCoro::Task<void> NotesCommandPalette::runFirst()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString current = query();
    // A scope prefix with no term passes searches() too, but onQueryEdited() has already marked it
    // as answered, so it skips the wait.
    if (m_hitsQuery != current && searches(current)) {
        // Return before the pause ended: this query's one search starts now.
        if (m_pause.isActive() || !(m_searching && m_searchingQuery == current))
            startSearch();
        // Each wake-up checks again, since the palette may be gone or the text changed meanwhile.
        // In both cases Return runs nothing.
        while (*alive && query() == current && m_hitsQuery != current) {
            auto answered = qCoro(this, &NotesCommandPalette::hitsChanged);
            co_await std::move(answered);
        }
        if (!*alive || query() != current)
            co_return;
    }
    const QList<Hit> hits = searchHits();
    if (!hits.isEmpty()) {
        const Hit first = hits.first();
        choose([this, first] {
            if (m_callbacks.onSearchHit)
                m_callbacks.onSearchHit(first);
        });
        co_return;
    }
    // A scoped query without hits ends here, because filter() offers no commands for it; the
    // palette stays open.
    const QList<Action> actions = filtered();
    if (actions.isEmpty())
        co_return;
    const Action first = actions.first();
    choose([this, first] {
        if (m_callbacks.onAction)
            m_callbacks.onAction(first);
    });
}

void NotesCommandPalette::close()
{
    // Reports to the host and does nothing else: the widget is neither hidden nor deleted here.
    if (m_callbacks.onClose)
        m_callbacks.onClose();
}

void NotesCommandPalette::choose(const std::function<void()> &call)
{
    // The host may delete the palette in either callback.
    const std::shared_ptr<bool> alive = m_alive;
    // The chosen entry runs before the close is reported, and the flag is read after both calls
    // because members may be gone by then.
    call();
    if (!*alive)
        return;
    close();
    if (!*alive)
        return;
    // For a palette the host keeps, this resets it to the full command list: clearing the field
    // runs onQueryEdited(), which drops the hits and rebuilds.
    m_field->clear();
}

void NotesCommandPalette::rebuild()
{
    // This can run inside a row's own click, by way of choose() and the cleared field, so the old
    // rows have to outlive this call.
    clearLayoutLater(m_rows);
    QWidget *list = m_rows->parentWidget();
    const QList<Hit> hits = searchHits();
    // Hits come above the commands, the same precedence runFirst() uses, so Return runs the
    // topmost row once the search has answered.
    if (!hits.isEmpty()) {
        QLabel *section = ScreenStyle::label(list, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary, true);
        section->setObjectName(QStringLiteral("notes.commandPalette.hits"));
        section->setText(notesUiText(u"notes.search.hybridSection"));
        section->setContentsMargins(12, 8, 12, 0);
        m_rows->addWidget(section);
        for (const Hit &hit : hits) {
            QPushButton *row = rowButton(list, scopeSymbol(hit.scope), hit.title, hit.subtitle);
            row->setObjectName(QStringLiteral("notes.commandPalette.search.") + hit.id);
            // The hit is captured by value because `m_hits` can be replaced while the row still
            // exists.
            connect(row, &QPushButton::clicked, this, [this, hit] {
                choose([this, hit] {
                    if (m_callbacks.onSearchHit)
                        m_callbacks.onSearchHit(hit);
                });
            });
            m_rows->addWidget(row);
        }
    }
    for (const Action &entry : filtered()) {
        QPushButton *row = rowButton(list, entry.icon, label(entry), QString());
        row->setObjectName(QStringLiteral("notes.commandPalette.") + entry.id);
        connect(row, &QPushButton::clicked, this, [this, entry] {
            choose([this, entry] {
                if (m_callbacks.onAction)
                    m_callbacks.onAction(entry);
            });
        });
        m_rows->addWidget(row);
    }
    // Takes up the spare height so that a short list stays at the top.
    m_rows->addStretch(1);
}

} // namespace murmela

#include "moc_NotesCommandPalette.cpp"
