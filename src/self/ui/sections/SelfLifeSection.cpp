/*
 * Shows the life status the service holds and sends the user's changes back to it. The answers to
 * a load, a sync run and a saved switch all end up in m_life or m_error, and refresh() then
 * redraws the widgets from those members. A switch edit changes m_life first, so it shows at once,
 * and waits in m_patches until savePatches() has had its answer. The coroutines can outlive the
 * widget, so after each wait they check a QPointer before touching a member.
 */
#include "self/ui/sections/SelfLifeSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/UiText.h"
#include "foundation/L10n/UiCountText.h"
#include "self/client/SelfClient.h"
#include "foundation/ui/PickedButton.h"

namespace murmela {

using namespace SelfSections;
using namespace Qt::StringLiterals;

SelfLifeSection::SelfLifeSection(SelfSessionProvider session, Actions actions, QWidget *parent)
    : QGroupBox(uitext::t(u"self.life.title"), parent)
    , m_session(std::move(session))
    , m_actions(std::move(actions))
    , m_errorLine(caption(this, u"self-life-error"_s, Tint::orange))
    , m_progress(activityIndicator(this))
    , m_enabled(new QCheckBox(uitext::t(u"self.lifeEnabled"), this))
    , m_details(new QWidget(this))
    , m_syncNotes(new QCheckBox(uitext::t(u"self.life.syncNotes"), m_details))
    , m_syncHistory(new QCheckBox(uitext::t(u"self.life.syncHistory"), m_details))
    , m_sources(caption(m_details, u"self-life-source-count"_s))
    , m_lastSync(caption(m_details, u"self-life-last-sync"_s, Tint::secondary, 0.8))
    , m_syncButton(new QPushButton(m_details))
    , m_openGraph(new QPushButton(uitext::t(u"self.life.openGraph"), m_details))
    , m_openMind(new QPushButton(uitext::t(u"self.life.openMind"), m_details))
    , m_lists(new QWidget(m_details))
    , m_listRows(new QVBoxLayout(m_lists))
{
    setObjectName(u"self-life-section"_s);
    m_enabled->setObjectName(u"self-life-enabled"_s);
    m_syncNotes->setObjectName(u"self-life-sync-notes"_s);
    m_syncHistory->setObjectName(u"self-life-sync-history"_s);
    m_syncButton->setObjectName(u"self-life-sync-button"_s);
    m_openGraph->setObjectName(u"self-life-open-graph"_s);
    m_openGraph->setAccessibleName(m_openGraph->text());
    m_openMind->setObjectName(u"self-life-open-mind"_s);
    m_openMind->setAccessibleName(m_openMind->text());
    // The box shows what switchOn() reads from the status, and a change by the user goes to
    // editSwitch(). A new switch needs a row here, an enumerator, and a case in both of those
    // methods.
    const std::pair<QCheckBox *, Switch> switches[]
        = {{m_enabled, Switch::enabled}, {m_syncNotes, Switch::syncNotes}, {m_syncHistory, Switch::syncHistory}};
    for (const auto &[box, which] : switches) {
        // The init capture copies the structured binding, so each lambda keeps its own switch
        // after the loop has moved on.
        onCheckedByUser(
            box, this, [this, which = which] { return switchOn(which); },
            [this, which = which](bool on) { editSwitch(which, on); });
    }
    connect(m_syncButton, &QPushButton::clicked, this, [this] { detach(runSync(), u"life sync run"_s); });
    connect(m_openGraph, &QPushButton::clicked, this, [this] {
        // Either action may be left unset by the owner, and calling an empty std::function would
        // throw.
        if (m_actions.openGraph)
            m_actions.openGraph();
    });
    connect(m_openMind, &QPushButton::clicked, this, [this] {
        if (m_actions.openMind)
            m_actions.openMind();
    });
    // Passing `this` ties the observer to the section. A reload asked for this way may overlap one
    // started by showEvent().
    NotificationCenter::shared().observe(
        QLatin1String(kFocusNotification), this, [this](const QVariantMap &) { detach(load(), u"life status"_s); });

    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(2);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    details->addWidget(m_syncNotes);
    details->addWidget(m_syncHistory);
    details->addWidget(m_sources);
    details->addWidget(m_lastSync);
    details->addWidget(m_syncButton, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_openGraph);
    buttons->addWidget(m_openMind);
    buttons->addStretch(1);
    details->addLayout(buttons);
    details->addWidget(m_lists);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(m_errorLine);
    layout->addWidget(m_progress);
    layout->addWidget(m_enabled);
    layout->addWidget(m_details);
    // No status is there yet, so this hides the main switch and the details. The sync button gets
    // its text only from a refresh that has a status.
    refresh();
}

// Fetches the status and replaces m_life with it. A failed load sets m_error and leaves the last
// known status on screen.
QCoro::Task<void> SelfLifeSection::load()
{
    QPointer<SelfLifeSection> self(this);
    // A count rather than a flag, because loads can overlap: with two out, the first answer brings
    // it from 2 to 1 and the section still counts as loading.
    ++m_loadsInFlight;
    refresh();
    auto fetching = askService<SelfClient::LifeStatus>(
        m_session, [=](const SelfSession &session) { return SelfClient::life(session.baseURL, session.token); });
    const Answer<SelfClient::LifeStatus> answer = co_await fetching;
    if (!self)
        co_return;
    --m_loadsInFlight;
    if (answer.value) {
        // A copy, so that the waiting edits can be laid over it before it becomes m_life. The
        // patch being saved is still first in m_patches, so it is covered too.
        SelfClient::LifeStatus life = *answer.value;
        // Edits still on their way stay on screen until their own answer.
        for (const SelfClient::LifePatch &patch : std::as_const(m_patches))
            apply(life, patch);
        m_life = life;
        m_error.reset();
    } else {
        m_error = answer.error;
    }
    refresh();
}

// Asks the service for a sync run and takes the status it answers. m_busy turns the button off and
// changes its text for as long as the run is out, on failure as on success.
QCoro::Task<void> SelfLifeSection::runSync()
{
    QPointer<SelfLifeSection> self(this);
    m_busy = true;
    refresh();
    auto syncing = askService<SelfClient::LifeStatus>(
        m_session, [=](const SelfSession &session) { return SelfClient::syncLife(session.baseURL, session.token); });
    const Answer<SelfClient::LifeStatus> answer = co_await syncing;
    if (!self)
        co_return;
    if (answer.value) {
        SelfClient::LifeStatus life = *answer.value;
        m_life = life;
        m_error.reset();
    } else {
        m_error = answer.error;
    }
    m_busy = false;
    refresh();
}

bool SelfLifeSection::switchOn(Switch which) const
{
    if (!m_life)
        return false;
    switch (which) {
    case Switch::enabled:
        return m_life->enabled;
    case Switch::syncNotes:
        return m_life->sync_notes;
    case Switch::syncHistory:
        return m_life->sync_history;
    }
    return false;
}

// Puts the edit on screen, then in the queue, and starts a saver only if none is running. Two
// quick flips give one savePatches() loop that sends two patches in the order they were made.
void SelfLifeSection::editSwitch(Switch which, bool on)
{
    // Without a status there is nothing to lay the edit over, so it is not queued.
    if (!m_life) {
        refresh();
        return;
    }
    // Only the flipped switch is set; the other optionals stay empty, and apply() passes over
    // them.
    SelfClient::LifePatch patch;
    switch (which) {
    case Switch::enabled:
        patch.enabled = on;
        break;
    case Switch::syncNotes:
        patch.sync_notes = on;
        break;
    case Switch::syncHistory:
        patch.sync_history = on;
        break;
    }
    apply(*m_life, patch);
    m_patches.append(patch);
    refresh();
    // A running saver reads m_patches again after each answer and finds the patch just appended. A
    // second saver would send the same first patch twice.
    if (!m_saving)
        detach(savePatches(), u"life switches"_s);
}

// Sends the queued patches one by one until none is left. Edits made meanwhile are appended
// behind, and m_saving stays true throughout, so this is the only loop that takes patches out.
QCoro::Task<void> SelfLifeSection::savePatches()
{
    QPointer<SelfLifeSection> self(this);
    m_saving = true;
    while (self && !m_patches.isEmpty()) {
        // Copied, because the list can grow and move its storage during the wait. The patch stays
        // in the list until its answer, so that a load() ending in between still applies it.
        const SelfClient::LifePatch patch = m_patches.constFirst();
        auto saving = askService<SelfClient::LifeStatus>(m_session, [patch](const SelfSession &session) {
            return SelfClient::updateLife(session.baseURL, session.token, patch);
        });
        const Answer<SelfClient::LifeStatus> answer = co_await saving;
        if (!self)
            co_return;
        // Edits only append, so the first patch is still the one just answered. It goes on failure
        // too, and is not tried again.
        m_patches.removeFirst();
        const bool failed = !answer.value;
        if (answer.value) {
            SelfClient::LifeStatus life = *answer.value;
            // The answer knows nothing of edits made after this patch. If "notes on" is answered
            // while "history on" still waits, the answer has history off, and this loop puts it
            // back on.
            for (const SelfClient::LifePatch &later : std::as_const(m_patches))
                apply(life, later);
            m_life = life;
            m_error.reset();
        } else {
            m_error = answer.error;
        }
        refresh();
        // The failed edit has left the queue but is still in m_life, where editSwitch() applied
        // it.
        if (failed) {
            // The service's values back on the switches.
            auto reloading = load();
            // Awaited, so the next patch goes out only when the reload has ended. The loop
            // condition then checks whether the section still exists.
            co_await reloading;
        }
    }
    if (self)
        m_saving = false;
}

// Copies the fields set in `patch` and leaves the others alone, so patches applied in queue order
// end with the newest value of each switch.
void SelfLifeSection::apply(SelfClient::LifeStatus &life, const SelfClient::LifePatch &patch)
{
    if (patch.enabled)
        life.enabled = *patch.enabled;
    if (patch.sync_notes)
        life.sync_notes = *patch.sync_notes;
    if (patch.sync_history)
        life.sync_history = *patch.sync_history;
}

void SelfLifeSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the application itself reloads.
    if (!event->spontaneous())
        detach(load(), u"life status"_s);
}

void SelfLifeSection::refresh()
{
    showLine(m_errorLine, m_error);
    // Only while a load is out: a bar left showing after a failure animates for good.
    m_progress->setVisible(m_loadsInFlight > 0 && !m_life);
    m_enabled->setVisible(m_life.has_value());
    // With life off, only the main switch and any error line remain, whatever else the status
    // holds.
    m_details->setVisible(m_life && m_life->enabled);
    if (!m_life)
        return;
    const SelfClient::LifeStatus &life = *m_life;
    m_enabled->setChecked(life.enabled);
    m_syncNotes->setChecked(life.sync_notes);
    m_syncHistory->setChecked(life.sync_history);
    m_sources->setText(uiCountText(u"self.life.sources", life.source_count));
    // The line is hidden without a last run. Its three values fill the placeholders by position:
    // notes, history, then milliseconds.
    m_lastSync->setVisible(life.sync_stats.has_value());
    if (life.sync_stats) {
        m_lastSync->setText(AppLanguageStore::fillPlaceholders(uitext::t(u"self.life.lastSync"),
            {QString::number(life.sync_stats->notes_upserted), QString::number(life.sync_stats->history_upserted),
                QString::number(life.sync_stats->duration_ms)}));
    }
    m_syncButton->setText(uitext::t(m_busy ? u"self.life.syncing" : u"self.life.syncNow"));
    m_syncButton->setAccessibleName(m_syncButton->text());
    // Off during a run, and also when the status says that cloud sync is not available.
    m_syncButton->setEnabled(!m_busy && life.cloud_sync);
    m_openMind->setVisible(life.notebook_id.has_value());
    fillLists();
}

// Rebuilds the rows of recognised people, projects and goals. It needs a loaded status, as it
// reads m_life unchecked; refresh() calls it only after its own test.
void SelfLifeSection::fillLists()
{
    clearRows(m_listRows);
    const std::optional<SelfClient::LifeSections> &sections = m_life->life_sections;
    m_lists->setVisible(sections.has_value());
    if (!sections)
        return;
    using Items = std::optional<QList<SelfClient::LifeSectionItem>>;
    // Pointers into m_life, good only because nothing replaces the status before this method
    // returns. The order here is the order on screen.
    const std::pair<const char16_t *, const Items *> groups[] = {{u"self.life.sectionPeople", &sections->people},
        {u"self.life.sectionProjects", &sections->projects}, {u"self.life.sectionGoals", &sections->goals}};
    for (const auto &[key, items] : groups) {
        // A missing group and an empty one are treated alike: neither gets a heading.
        const QList<SelfClient::LifeSectionItem> list = items->value_or(QList<SelfClient::LifeSectionItem>());
        if (list.isEmpty())
            continue;
        QLabel *heading = caption(m_lists, u"self-life-group"_s, std::nullopt);
        semibold(heading);
        heading->setText(uitext::t(QStringView(key)));
        m_listRows->addWidget(heading);
        // mid() stops at the end of the list, so with kShownItems at 5 a group of 8 shows its
        // first 5 and a group of 3 shows all 3.
        for (const SelfClient::LifeSectionItem &item : list.mid(0, kShownItems)) {
            QLabel *line = caption(m_lists, u"self-life-item-"_s + item.id, std::nullopt);
            line->setText(u"• "_s + item.name);
            m_listRows->addWidget(line);
        }
    }
}

} // namespace murmela
