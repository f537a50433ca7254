/*
 * Runs a debounced memory search and lists the hits in groups by source. A changed query, a
 * toggled scope or the first showing goes through scheduleSearch to the coroutine runSearch, which
 * asks for a session and then for the hits. Its outcome is kept in members for the hits, counts,
 * error and busy state, and refresh redraws the chips, messages and groups from them. Every run
 * takes a number, so an answer that a newer run has overtaken is dropped. The source filter works
 * on the hits already held and starts no search.
 */
#include "self/ui/memory/MemorySearchView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "account/UrlError.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/HubLinks.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/PickedButton.h"
#include "foundation/ui/TextContrast.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindTheme.h"
#include "self/ui/memory/MemoryChips.h"
#include "self/ui/memory/MemoryScopeFilterView.h"

namespace murmela {

namespace {

// The quiet time in milliseconds that must pass after the last start before the search runs.
constexpr int kQuietMs = 350;

QString text(const char16_t *key)
{
    return AppLanguageStore::shared().t(key);
}

// Gives nullptr for a source it does not know, which sourceLabel turns into the raw key.
const char16_t *labelKey(const QString &source)
{
    if (source == u"note")
        return u"memory.sourceNote";
    if (source == u"mind")
        return u"memory.sourceMind";
    if (source == u"email")
        return u"memory.sourceEmail";
    if (source == u"graph")
        return u"memory.sourceGraph";
    if (source == u"episode")
        return u"memory.sourceEpisode";
    return nullptr;
}

// Any key other than the first four is counted as episodes. A response without an episode count
// gives 0, which disables that chip in refresh.
qint64 chipCount(const MemoryClient::Counts &counts, const QString &key)
{
    if (key == u"note")
        return counts.notes;
    if (key == u"mind")
        return counts.mind;
    if (key == u"email")
        return counts.email;
    if (key == u"graph")
        return counts.graph;
    return counts.episodes.value_or(0);
}

QFont smaller(QFont font, double points)
{
    font.setPointSizeF(font.pointSizeF() - points);
    return font;
}

// Holds one pending action at a time. Starts at 0 ms and 200 ms lead to a single call at about 550
// ms, with the second action, because the second start replaces the first and restarts the timer.
class TimerDebounce final : public MemorySearchView::Debounce
{
public:
    TimerDebounce()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kQuietMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }
    void start(std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start();
    }
    // Drops the action as well as stopping the timer, so whatever it captured is released now and
    // not at the next start.
    void cancel() override
    {
        m_timer.stop();
        m_fire = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

// One hit: its title on one line and up to two lines of its excerpt, on a card; a click, Return
// or Space opens it.
class HitRow final : public QFrame
{
public:
    HitRow(const MemoryClient::Hit &hit, const AppearancePalette &look, std::function<void()> open, QWidget *parent)
        : QFrame(parent)
        , m_open(std::move(open))
    {
        setObjectName(QStringLiteral("memory-hit-") + hit.stableID());
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Matched by a property: ids may hold characters a selector cannot.
        setProperty("memoryHit", true);
        setStyleSheet(
            QStringLiteral("*[memoryHit=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }"
                           "*[memoryHit=\"true\"]:focus { border-color: %3; }")
                .arg(look.cardFill.name(QColor::HexArgb), look.cardBorder.name(QColor::HexArgb), look.accent.name()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(2);
        const QString title = hit.title.isEmpty() ? text(u"memory.untitled") : hit.title;
        auto *titleLabel = new QLabel(this);
        titleLabel->setTextFormat(Qt::PlainText);
        QFont titleFont = smaller(font(), 1);
        titleFont.setWeight(QFont::DemiBold);
        titleLabel->setFont(titleFont);
        // The cut is at a fixed 520 pixels, measured with the label's own font. The full title
        // stays in the tooltip and the accessible name.
        titleLabel->setText(QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, 520));
        titleLabel->setToolTip(title);
        // Ignored makes the layout disregard the text's width, so a long title cannot widen the
        // column.
        titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titleLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look.bodyText.name()));
        column->addWidget(titleLabel);
        setAccessibleName(title);
        if (!hit.snippet.isEmpty()) {
            auto *snippet = new QLabel(hit.snippet, this);
            snippet->setTextFormat(Qt::PlainText);
            snippet->setWordWrap(true);
            snippet->setFont(smaller(font(), 2));
            // Two line spacings: with a spacing of 15 pixels the label ends at 30, and further
            // wrapped lines are clipped.
            snippet->setMaximumHeight(QFontMetrics(snippet->font()).lineSpacing() * 2);
            snippet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
            snippet->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look.mutedText.name()));
            column->addWidget(snippet);
            setAccessibleDescription(hit.snippet);
        }
    }

protected:
    // Opens on release, with the left button and the pointer still inside the row, so dragging off
    // the row gives up the click.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        else
            QFrame::mouseReleaseEvent(event);
    }
    // Other keys go on to QFrame, so the row does not swallow keys its parents may handle.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            m_open();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

std::unique_ptr<MemorySearchView::Debounce> MemorySearchView::timerDebounce()
{
    return std::make_unique<TimerDebounce>();
}

// The order is part of the contract: it sets the order of the groups and of the chips, and chip()
// and refresh() turn a position here into a chip index by adding one for the leading chip that
// shows all hits.
QStringList MemorySearchView::sourceKeys()
{
    return {QStringLiteral("note"), QStringLiteral("mind"), QStringLiteral("email"), QStringLiteral("graph"),
        QStringLiteral("episode")};
}

MemorySearchView::MemorySearchView(Environment environment, Options options, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_options(std::move(options))
    , m_scopes(MemoryScopePreferences::load())
{
    setObjectName(QStringLiteral("memory-search"));
    // scheduleSearch and the destructor use the debounce, and runSearch the search function,
    // without a null check, so both gaps are filled here. The other callbacks may stay empty and
    // are tested where they are called.
    if (!m_options.debounce)
        m_options.debounce = timerDebounce();
    if (!m_env.search)
        m_env.search = MemoryClient::search;
    const AppearancePalette look = this->look();
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget's id, so the fill and border do not spread to the child
    // widgets.
    setStyleSheet(QStringLiteral("QWidget#memory-search { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(look.panelFill.name(QColor::HexArgb), look.panelBorder.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    if (m_options.showsSearchField) {
        auto *title = new QLabel(text(u"memory.searchTitle").toUpper(), this);
        title->setTextFormat(Qt::PlainText);
        QFont titleFont = smaller(font(), 2);
        titleFont.setWeight(QFont::DemiBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look.mutedText.name()));
        column->addWidget(title);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("memory-search-field"));
        m_field->setPlaceholderText(text(u"memory.searchPlaceholder"));
        // A screen reader reads the hint as the field's name: Qt gives it only as its description.
        m_field->setAccessibleName(m_field->placeholderText());
        AccessibleChoice::enableClearButton(m_field);
        // Every change of the text, a screen reader's too; the view's own writes are no edit.
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString &edited) {
            if (m_writingField)
                return;
            // The query is stored before queryEdited goes out. A listener that hands the same text
            // back through setQuery then finds nothing changed and starts no second search.
            setQuery(edited);
            Q_EMIT queryEdited(edited);
        });
        column->addWidget(m_field);
    }
    if (m_options.showsScopeFilter) {
        m_scopeFilter = new MemoryScopeFilterView(this);
        m_scopeFilter->setEnabledScopes(m_scopes);
        connect(m_scopeFilter, &MemoryScopeFilterView::toggled, this, &MemorySearchView::toggleScope);
        column->addWidget(m_scopeFilter);
    }

    // The chips scroll sideways when the column is narrow.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("memory-search-chips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto *chipInner = new QWidget;
    auto *chips = new QHBoxLayout(chipInner);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // The leading null key makes the chip without a filter. Chip 0 is therefore that one, and chip
    // i + 1 belongs to source i.
    QStringList keys {QString()};
    keys += sourceKeys();
    for (const QString &key : keys) {
        QPushButton *chip = MemoryChips::make(
            QStringLiteral("memory-search-chip-") + (key.isEmpty() ? QStringLiteral("all") : key), 8, 4, chipInner);
        // The filter uses nullopt for no filter, so the empty key is translated before the lambdas
        // capture it.
        const std::optional<QString> filterKey = key.isEmpty() ? std::nullopt : std::optional(key);
        onCheckedByUser(
            chip, this, [this, filterKey] { return m_filter == filterKey; },
            [this, filterKey](bool) { setFilter(filterKey); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    chipScroll->setWidget(chipInner);
    // Fixed to the chips' own height, since the vertical scroll bar is off and the row should not
    // take spare height from the column.
    chipScroll->setFixedHeight(chipInner->sizeHint().height());
    m_chipRow = chipScroll;
    column->addWidget(m_chipRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("memory-search-busy"));
    // A range from 0 to 0 makes Qt show a moving busy bar with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumSize(120, 6);
    column->addWidget(m_progress);

    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName(QStringLiteral("memory-search-error"));
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setWordWrap(true);
    m_errorLine->setFont(smaller(font(), 2));
    // Red, darkened or lightened only as far as it must be to read on the panel.
    const QColor red
        = MindColorContrast::readable({look.panelFill, ground()}, QColor(215, 0, 21), TextContrast::kMinimum);
    m_errorLine->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(red.name()));
    column->addWidget(m_errorLine);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("memory-search-empty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look.mutedText.name()));
    column->addWidget(m_empty);

    m_groups = new QWidget(this);
    m_groups->setObjectName(QStringLiteral("memory-search-groups"));
    m_groupsLayout = new QVBoxLayout(m_groups);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(8);
    column->addWidget(m_groups);
    // Brings the fresh widgets to their starting state: no counts, no error and not busy, so the
    // chip row, bar and messages are hidden.
    refresh();
}

// Drops a search that is still waiting for its quiet time. One already running is not stopped; it
// finds its QPointer null when it resumes and ends.
MemorySearchView::~MemorySearchView()
{
    m_options.debounce->cancel();
}

void MemorySearchView::setQuery(const QString &query)
{
    // The field is brought in line before the query is compared, so it is corrected even when
    // m_query already holds this text. setText emits textChanged at once, and the flag keeps that
    // from counting as an edit by the user.
    if (m_field && m_field->text() != query) {
        m_writingField = true;
        m_field->setText(query);
        m_writingField = false;
    }
    if (query == m_query)
        return;
    m_query = query;
    scheduleSearch(query);
}

void MemorySearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Appearing searches for what the embedding view holds, unless an edit already asked for a
    // search; showing again keeps what is shown.
    if (!m_appeared) {
        m_appeared = true;
        // m_scheduled is not set back once a search was asked for, so a query set before the first
        // showing is searched once and not twice.
        if (!m_scheduled)
            scheduleSearch(m_query);
    }
}

// Asks for a search even if the text is unchanged, which a new choice of scopes relies on. The
// text is fixed now, while the scopes are read when the search runs.
void MemorySearchView::scheduleSearch(const QString &text)
{
    QPointer<MemorySearchView> self(this);
    m_scheduled = true;
    m_options.debounce->cancel();
    m_options.debounce->start([self, text] {
        if (self)
            detach(self->runSearch(text), QStringLiteral("memory search"));
    });
}

// Takes the query by value: the coroutine outlives the call that started it, and a reference could
// dangle after the first co_await.
QCoro::Task<void> MemorySearchView::runSearch(QString query)
{
    QPointer<MemorySearchView> self(this);
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        // Whatever is still on its way belongs to an earlier query and is dropped.
        m_latest.cancel();
        m_hits.clear();
        m_counts.reset();
        // With nothing searched, refresh hides the chip row and shows no empty message, so a blank
        // query looks like a fresh view.
        m_searched = false;
        m_error.reset();
        m_busy = false;
        refresh();
        co_return;
    }
    // Makes every earlier run stale. If run 1 for "ca" answers after run 2 for "cat" has begun,
    // isLatest(1) is false and its hits are dropped.
    const quint64 number = m_latest.begin();
    std::optional<Session> session;
    // Without a session callback the session stays empty, which ends in the sign-in message below.
    if (m_env.session) {
        auto asking = m_env.session();
        session = co_await asking;
    }
    // The view may have been destroyed during the wait, so self is tested before m_latest, which
    // is a member of it. The same pair of tests follows each co_await.
    if (!self || !m_latest.isLatest(number))
        co_return;
    if (!session) {
        m_error = text(u"mind.signInRequired");
        m_hits.clear();
        m_searched = true;
        m_busy = false;
        refresh();
        co_return;
    }
    // An overtaken run returns without clearing this flag. That is left to the newest run, which
    // resets it on each of its ways out.
    m_busy = true;
    m_error.reset();
    refresh();
    QStringList sources;
    // Without the scope row the list stays empty, so scopes stored elsewhere are not applied where
    // the user cannot see them.
    if (m_options.showsScopeFilter) {
        for (MemoryScopePreferences::Source source : m_scopes)
            sources.append(MemoryScopePreferences::raw(source));
    }
    try {
        auto searching = m_env.search(session->baseURL, session->token, trimmed, kLimit, sources);
        MemoryClient::Response response = co_await searching;
        if (!self || !m_latest.isLatest(number))
            co_return;
        m_hits = std::move(response.items);
        m_counts = response.counts;
        m_error.reset();
    } catch (const std::exception &error) {
        // A failure of an overtaken run must not put an error over the newer run's state.
        if (!self || !m_latest.isLatest(number))
            co_return;
        // The earlier hits stay under the error line; the answer's body is never shown.
        m_error = requestFailureText(error);
    }
    // Set after a failure too, so the chips can stay beside the earlier hits; refresh holds back
    // the empty message while there is an error.
    m_searched = true;
    m_busy = false;
    refresh();
}

void MemorySearchView::toggleScope(MemoryScopePreferences::Source source)
{
    // The new list is saved first, then shown in the scope row, which does not change its chips by
    // itself.
    m_scopes = MemoryScopePreferences::toggle(m_scopes, source);
    UserDefaults::shared().setValue(
        QString::fromLatin1(MemoryScopePreferences::kDefaultsKey), MemoryScopePreferences::serialize(m_scopes));
    if (m_scopeFilter)
        m_scopeFilter->setEnabledScopes(m_scopes);
    // Called directly because setQuery would return early: the text is the same and only the
    // scopes differ.
    scheduleSearch(m_query);
}

void MemorySearchView::setFilter(const std::optional<QString> &key)
{
    // Pressing the chosen chip does not clear the filter. The refresh is still needed, since the
    // press may have unchecked the button and it has to be painted on again.
    if (key == m_filter) {
        refresh();
        return;
    }
    m_filter = key;
    refresh();
}

QList<MemoryClient::Hit> MemorySearchView::filtered() const
{
    if (!m_filter)
        return m_hits;
    QList<MemoryClient::Hit> kept;
    for (const MemoryClient::Hit &hit : m_hits) {
        if (hit.source == *m_filter)
            kept.append(hit);
    }
    return kept;
}

QPushButton *MemorySearchView::chip(const std::optional<QString> &key) const
{
    if (!key)
        return m_chips.value(0);
    // For "email" the index is 2 and the chip is number 3. An unknown key gives -1 and so nullptr.
    const qsizetype index = sourceKeys().indexOf(*key);
    return index < 0 ? nullptr : m_chips.value(index + 1);
}

QString MemorySearchView::sourceLabel(const QString &key)
{
    const char16_t *labelFor = labelKey(key);
    return labelFor ? text(labelFor) : key;
}

void MemorySearchView::select(const MemoryClient::Hit &hit)
{
    if (hit.source == u"mind") {
        // A hit inside a notebook opens its parent; a missing or empty parent id means the hit's
        // own id is taken as the notebook.
        const QString notebook = hit.parent_id && !hit.parent_id->isEmpty() ? *hit.parent_id : hit.id;
        if (m_options.onOpenMindNotebook)
            m_options.onOpenMindNotebook(notebook);
    } else if (hit.source == u"note") {
        if (m_env.openNote)
            m_env.openNote(hit.id);
    } else if (hit.source == u"episode") {
        if (m_env.openSelfSection)
            m_env.openSelfSection();
    } else if (hit.source == u"graph" || hit.source == u"email") {
        // These two sources have a general page to fall back on when the hit gives no path. Any
        // other source without a path opens nothing.
        openHubPath(
            hit.openPath().value_or(hit.source == u"email" ? QStringLiteral("/email") : QStringLiteral("/graph")));
    } else {
        openHubPath(hit.openPath());
    }
}

void MemorySearchView::openHubPath(const std::optional<QString> &path)
{
    if (!path || path->isEmpty() || !m_env.openUrl)
        return;
    // The configured hub without its end slashes, else the production hub.
    const QString base = HubLegalLinks::origin(m_env.hubBase ? m_env.hubBase() : std::nullopt);
    // One leading slash is removed because one is added in the join: "/graph" and "graph" both end
    // up as the base followed by "/graph".
    const QString tail = path->startsWith(u'/') ? path->mid(1) : *path;
    // Strict mode makes a malformed path an invalid address, which is then not opened, instead of
    // letting Qt repair it.
    const QUrl address(base + u'/' + tail, QUrl::StrictMode);
    if (address.isValid() && !address.scheme().isEmpty())
        m_env.openUrl(address);
}

// Redraws everything from the members, so a method that changes them calls this afterwards.
// stateChanged comes last, when the widgets already match the state.
void MemorySearchView::refresh()
{
    const QList<MemoryClient::Hit> shown = filtered();
    m_chipRow->setVisible(m_counts.has_value() && m_searched);
    if (m_counts) {
        const QStringList keys = sourceKeys();
        for (qsizetype i = 0; i < m_chips.size(); ++i) {
            QPushButton *chip = m_chips.at(i);
            const bool all = i == 0;
            // Shifted by one for the leading chip: chip 3 takes keys[2], which is "email".
            const QString key = all ? QString() : keys.at(i - 1);
            // The first chip counts the hits held here, while the others show the counts sent with
            // the response, so the numbers need not add up.
            const qint64 count = all ? m_hits.size() : chipCount(*m_counts, key);
            chip->setText((all ? text(u"memory.filterAll") : sourceLabel(key)) + u' ' + QString::number(count));
            MemoryChips::setOn(chip, all ? !m_filter.has_value() : m_filter == key,
                m_options.darkLook ? std::optional(look()) : std::nullopt);
            // The first chip stays enabled, so a filter can still be dropped after its own source
            // has fallen to 0.
            chip->setEnabled(all || count > 0);
        }
    }
    m_progress->setVisible(m_busy);
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    std::optional<QString> empty;
    // Two different messages: no hits at all, or hits that the chosen filter hides. While busy or
    // after an error neither is shown.
    if (m_searched && !m_busy && !m_error) {
        if (m_hits.isEmpty())
            empty = text(u"memory.searchEmpty");
        else if (shown.isEmpty())
            empty = text(u"memory.filterEmpty");
    }
    m_empty->setVisible(empty.has_value());
    m_empty->setText(empty.value_or(QString()));
    rebuildGroups();
    Q_EMIT stateChanged();
}

AppearancePalette MemorySearchView::look() const
{
    return m_options.darkLook ? AppearancePalette::darkForm(AppearanceStore::shared().theme())
                              : AppearanceStore::shared().palette();
}

// The colour assumed behind the panel when text contrast is worked out: the page of the dark look,
// else this widget's window colour.
QColor MemorySearchView::ground() const
{
    return m_options.darkLook ? look().page : palette().color(QPalette::Window);
}

void MemorySearchView::rebuildGroups()
{
    // Later, not now: a row may be the one whose press led here.
    while (QLayoutItem *item = m_groupsLayout->takeAt(0)) {
        // Hidden at once, because deleteLater leaves the widget alive until control returns to the
        // event loop. The layout item is deleted separately, as takeAt hands it to the caller.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const QList<MemoryClient::Hit> shown = filtered();
    const QColor accent
        = MindColorContrast::readable({look().panelFill, ground()}, MindTheme::accent(), TextContrast::kMinimum);
    // Groups follow the fixed source order, not the order of the hits; within a group the hits
    // keep the order of the response. A source with no hits gets no heading.
    for (const QString &key : sourceKeys()) {
        QList<MemoryClient::Hit> group;
        for (const MemoryClient::Hit &hit : shown) {
            if (hit.source == key)
                group.append(hit);
        }
        if (group.isEmpty())
            continue;
        auto *box = new QWidget(m_groups);
        box->setObjectName(QStringLiteral("memory-search-group-") + key);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(4);
        auto *label = new QLabel(sourceLabel(key), box);
        label->setTextFormat(Qt::PlainText);
        QFont labelFont = smaller(font(), 2);
        labelFont.setWeight(QFont::Bold);
        label->setFont(labelFont);
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(accent.name()));
        boxColumn->addWidget(label);
        for (const MemoryClient::Hit &hit : group) {
            QPointer<MemorySearchView> self(this);
            // The row gets its own copy of the hit, since m_hits may be replaced while an old row
            // still waits for deletion. The QPointer covers a press that arrives after the view is
            // gone.
            boxColumn->addWidget(new HitRow(
                hit, look(),
                [self, hit] {
                    if (self)
                        self->select(hit);
                },
                box));
        }
        m_groupsLayout->addWidget(box);
    }
    // An empty container would still take the column's spacing, so it is hidden when no group was
    // added.
    m_groups->setVisible(m_groupsLayout->count() > 0);
}

} // namespace murmela

#include "moc_MemorySearchView.cpp"
