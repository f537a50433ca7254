/*
 * Fetches one page of episodes from the service and rebuilds the day blocks on screen from it.
 * Showing the section, choosing a kind and a successful deletion lead into load(), which numbers
 * its runs through m_loads so that a late answer to an older request is ignored. Deletion goes
 * from a row's menu through requestDelete(), a reused message box and onConfirmFinished() to
 * deleteEpisode(), which reloads the page instead of editing m_clusters. The coroutines change
 * member state and then call refresh(), which redraws from it. After waiting they check a QPointer
 * before touching members, because the section may be gone by then.
 */
#include "self/ui/sections/SelfEpisodesSection.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "foundation/L10n/UiCountText.h"
#include "self/client/SelfClient.h"

namespace murmela {

using namespace SelfSections;
using namespace Qt::StringLiterals;

// The filter box and kindTag() both read this table. It holds text keys rather than texts, so the
// lookup in the UI language happens where an entry is used. "all" must stay first: kindTag() skips
// it by position, and m_kindFilter starts with that id while the box starts on its first item.
const QList<std::pair<QString, QString>> &SelfEpisodesSection::kindChoices()
{
    static const QList<std::pair<QString, QString>> choices {{u"all"_s, u"self.episodes.filterAll"_s},
        {u"dictate"_s, u"self.episodes.kindDictate"_s}, {u"note"_s, u"self.episodes.kindNote"_s},
        {u"email"_s, u"self.episodes.kindEmail"_s}, {u"meet"_s, u"self.episodes.kindMeet"_s},
        {u"app_focus"_s, u"self.episodes.kindAppFocus"_s}, {u"other"_s, u"self.episodes.kindOther"_s}};
    return choices;
}

// Builds the fixed widgets and fetches nothing; the first load comes from showEvent().
SelfEpisodesSection::SelfEpisodesSection(SelfSessionProvider session, QWidget *parent)
    : QGroupBox(uitext::t(u"self.episodes.title"), parent)
    , m_session(std::move(session))
    , m_kinds(new QComboBox(this))
    , m_progress(activityIndicator(this))
    , m_errorLine(caption(this, u"self-episodes-error"_s, Tint::orange))
    , m_empty(caption(this, u"self-episodes-empty"_s))
    , m_list(new QWidget(this))
    , m_listRows(new QVBoxLayout(m_list))
{
    setObjectName(u"self-episodes-section"_s);
    QLabel *hint = caption(this, u"self-episodes-hint"_s);
    hint->setText(uitext::t(u"self.episodes.hint"));
    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(uitext::t(u"self.episodes.filterLabel"), this);
    filterLabel->setBuddy(m_kinds);
    m_kinds->setObjectName(u"self-episodes-kind-filter"_s);
    m_kinds->setAccessibleName(filterLabel->text());
    for (const auto &[id, key] : kindChoices())
        m_kinds->addItem(uitext::t(key), id);
    // activated fires for the user's choices and not for setCurrentIndex(), so setKindFilter() can
    // move the box without calling itself again.
    connect(m_kinds, &QComboBox::activated, this,
        [this](int index) { setKindFilter(m_kinds->itemData(index).toString()); });
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_kinds, 1);
    m_empty->setText(uitext::t(u"self.episodes.empty"));
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(10);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(hint);
    layout->addLayout(filterRow);
    for (QWidget *row : std::initializer_list<QWidget *> {m_progress, m_errorLine, m_empty, m_list})
        layout->addWidget(row);
    // m_loading starts as true, so this first pass shows the progress bar and not the "empty" text
    // before anything was asked.
    refresh();
}

// The text is put in capitals. Leaving out the first entry keeps the filter's "all" text from
// becoming a tag: "app_focus" finds its own entry, while "all" or an unlisted kind falls through
// to the last line.
QString SelfEpisodesSection::kindTag(const QString &kind)
{
    // The service's own names ("app_focus") are not words of the UI language.
    for (const auto &[id, key] : kindChoices().mid(1)) {
        if (id == kind)
            return uitext::t(key).toUpper();
    }
    return uitext::t(u"self.episodes.kindOther").toUpper();
}

// Kinds without a case here, "other" among them, get teal.
Tint SelfEpisodesSection::kindTint(const QString &kind)
{
    if (kind == u"dictate")
        return Tint::purple;
    if (kind == u"note")
        return Tint::blue;
    if (kind == u"email")
        return Tint::orange;
    if (kind == u"meet")
        return Tint::pink;
    if (kind == u"app_focus")
        return Tint::secondary;
    return Tint::teal;
}

// The time is converted to the machine's zone and written in the system's short format, not that
// of the UI language. An episode at 22:30 UTC reads as half past midnight on a machine two hours
// ahead.
std::optional<QString> SelfEpisodesSection::formatTime(const QString &occurredAt)
{
    const std::optional<QDateTime> time = SelfEpisodesCluster::parseInternetDateTime(occurredAt);
    if (!time)
        return std::nullopt;
    return QLocale::system().toString(time->toLocalTime().time(), QLocale::ShortFormat);
}

// Label, middle dot, count: a cluster labelled "Today" with three items gives "Today · " and the
// count text for 3. refresh() puts the result in capitals.
QString SelfEpisodesSection::clusterHeader(const EpisodeDayCluster &cluster)
{
    const QString count = uiCountText(u"self.episodes.clusterCount", cluster.items.size());
    return cluster.label + u" \u00B7 "_s + count;
}

// Earlier clusters stay in place while the request runs and also when it fails, so the error line
// then stands above the previous list.
QCoro::Task<void> SelfEpisodesSection::load()
{
    QPointer<SelfEpisodesSection> self(this);
    const quint64 number = ++m_loads;
    m_loading = true;
    refresh();
    // "all" is an id of the filter box only; the request carries no kind at all in that case.
    const std::optional<QString> kind = m_kindFilter == u"all" ? std::nullopt : std::optional(m_kindFilter);
    auto fetching = askService<SelfClient::EpisodeListResponse>(m_session, [kind](const SelfSession &session) {
        return SelfClient::fetchEpisodes(session.baseURL, session.token, kPageSize, kind);
    });
    const Answer<SelfClient::EpisodeListResponse> answer = co_await fetching;
    // A kind chosen meanwhile started a newer load: its answer is the one to show.
    if (!self || number != m_loads)
        co_return;
    // Example: run 4 is waiting when a new choice starts run 5. The answer to 4 finds m_loads at 5
    // and leaves above, with m_loading still true, and run 5 ends the loading state here.
    if (answer.value) {
        m_clusters = SelfEpisodesCluster::groupByDay(answer.value->items, QDateTime::currentDateTime());
        m_error.reset();
    } else {
        m_error = uitext::t(u"self.episodes.loadFailed");
    }
    m_loading = false;
    refresh();
}

// The id is taken by value because the coroutine outlives the caller's string. The row stays in
// the list, dimmed, until the service has answered and the page was fetched again.
QCoro::Task<void> SelfEpisodesSection::deleteEpisode(QString id)
{
    QPointer<SelfEpisodesSection> self(this);
    m_pendingDeleteId.reset();
    // episodeRow() compares against this id, so it has to be set before refresh() builds the
    // dimmed row.
    m_deletingId = id;
    refresh();
    bool deleted = false;
    try {
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto deleting = SelfClient::deleteEpisode(session.baseURL, session.token, id);
        co_await deleting;
        // Reached only if neither getting the session nor the delete call threw.
        deleted = true;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_error = uitext::t(u"self.episodes.deleteFailed");
    }
    // The reload is outside the try block, so the "delete failed" text covers just the session and
    // the delete call. It uses the filter as it stands now, which may have changed since the
    // deletion began.
    if (deleted && self) {
        auto reloading = load();
        co_await reloading;
    }
    if (!self)
        co_return;
    // After a failure this brings the row back to full opacity, next to the error text.
    m_deletingId.reset();
    refresh();
}

// Choosing the current kind again does nothing, so it does not trigger a new request.
void SelfEpisodesSection::setKindFilter(const QString &kind)
{
    if (kind == m_kindFilter)
        return;
    m_kindFilter = kind;
    // Keeps the box in step when the call did not come from it. An id the box does not hold gives
    // index -1, which leaves nothing selected.
    m_kinds->setCurrentIndex(m_kinds->findData(kind));
    detach(load(), u"episodes"_s);
}

void SelfEpisodesSection::requestDelete(const QString &id)
{
    // The box is built once and reused, so the id is kept here and not in its connection; a later
    // request replaces it.
    m_pendingDeleteId = id;
    if (!m_confirm) {
        m_confirm = new QMessageBox(QMessageBox::Warning, uitext::t(u"self.episodes.deleteConfirm"),
            uitext::t(u"self.episodes.deleteConfirm"), QMessageBox::NoButton, this);
        m_confirm->setObjectName(u"self-episodes-delete-confirm"_s);
        QPushButton *remove = m_confirm->addButton(uitext::t(u"self.episodes.delete"), QMessageBox::DestructiveRole);
        remove->setObjectName(u"self-episodes-delete-confirmed"_s);
        QPushButton *cancel = m_confirm->addButton(uitext::t(u"clipboard.cancel"), QMessageBox::RejectRole);
        // Enter falls on cancel by default, and Escape or closing the box counts as cancel too.
        // Deleting takes a deliberate press of the other button.
        m_confirm->setDefaultButton(cancel);
        m_confirm->setEscapeButton(cancel);
        connect(m_confirm, &QMessageBox::finished, this,
            [this, remove] { onConfirmFinished(m_confirm->clickedButton() == remove); });
    }
    // Never a nested loop: the answer comes through `finished`.
    m_confirm->open();
}

// The id is copied out and cleared first, so a cancelled question leaves nothing pending for the
// next one.
void SelfEpisodesSection::onConfirmFinished(bool confirmed)
{
    const std::optional<QString> id = m_pendingDeleteId;
    m_pendingDeleteId.reset();
    if (confirmed && id)
        detach(deleteEpisode(*id), u"episode deletion"_s);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; they do not reload the page.
void SelfEpisodesSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (!event->spontaneous())
        detach(load(), u"episodes"_s);
}

// The row owns its labels, its menu action and its opacity effect, so they go when the row goes.
QWidget *SelfEpisodesSection::episodeRow(const SelfClient::Episode &episode, QWidget *parent)
{
    auto *row = new QFrame(parent);
    row->setObjectName(u"self-episode-"_s + episode.id);
    row->setFrameShape(QFrame::StyledPanel);
    row->setAutoFillBackground(true);
    row->setBackgroundRole(QPalette::AlternateBase);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(8, 8, 8, 8);
    lines->setSpacing(4);
    auto *top = new QHBoxLayout;
    QLabel *tag = caption(row, u"self-episode-kind"_s, kindTint(episode.kind), 0.75);
    tag->setText(kindTag(episode.kind));
    semibold(tag);
    top->addWidget(tag);
    top->addStretch(1);
    if (const std::optional<QString> time = formatTime(episode.occurred_at)) {
        QLabel *when = caption(row, u"self-episode-time"_s, Tint::secondary, 0.75);
        when->setText(*time);
        top->addWidget(when);
    }
    lines->addLayout(top);
    QLabel *title = caption(row, u"self-episode-title"_s, std::nullopt, 1.0);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    // The font must be set before the height is computed below, since fontMetrics() follows the
    // label's font.
    title->setFont(medium);
    title->setText(episode.title);
    // Two lines at most.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    lines->addWidget(title);
    if (!episode.snippet.isEmpty()) {
        QLabel *snippet = caption(row, u"self-episode-snippet"_s);
        snippet->setText(episode.snippet);
        // With a line spacing of 15 the limit is 15 * 2 + 2 = 32 pixels; longer text is cut off
        // there.
        snippet->setMaximumHeight(snippet->fontMetrics().lineSpacing() * 2 + 2);
        lines->addWidget(snippet);
    }
    row->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *remove = new QAction(uitext::t(u"self.episodes.delete"), row);
    remove->setObjectName(u"self-episode-delete-"_s + episode.id);
    // Copied for the handler, because `episode` refers into m_clusters, which a load replaces.
    const QString id = episode.id;
    connect(remove, &QAction::triggered, this, [this, id] { requestDelete(id); });
    row->addAction(remove);
    if (m_deletingId == episode.id) {
        auto *dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.5);
        row->setGraphicsEffect(dim);
    }
    return row;
}

// Safe to repeat at any state change: the rows are thrown away and built anew from m_clusters, so
// nothing may be stored in a row widget.
void SelfEpisodesSection::refresh()
{
    m_progress->setVisible(m_loading && m_clusters.isEmpty());
    showLine(m_errorLine, m_error);
    // With no clusters, one of three things shows: progress while loading, the error after a
    // failure, or this text after an empty answer.
    m_empty->setVisible(!m_loading && m_clusters.isEmpty() && !m_error);
    clearRows(m_listRows);
    for (const EpisodeDayCluster &cluster : m_clusters) {
        auto *block = new QWidget(m_list);
        block->setObjectName(cluster.key);
        auto *rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(6);
        QLabel *header = caption(block, u"self-episodes-cluster-"_s + cluster.key);
        semibold(header);
        header->setText(clusterHeader(cluster).toUpper());
        rows->addWidget(header);
        for (const SelfClient::Episode &episode : cluster.items)
            rows->addWidget(episodeRow(episode, block));
        m_listRows->addWidget(block);
    }
    m_list->setVisible(!m_clusters.isEmpty());
}

} // namespace murmela
