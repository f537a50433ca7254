/*
 * Lists the life scripts the service knows and lets the user ask what one of them would do. load()
 * runs when the section is shown and replaces the list; runNow() sends a dry-run request and turns
 * the returned plan into the preview text under the list. Both end in refresh(), which rebuilds
 * the rows from m_items, m_busy, m_error and m_preview. After waiting, both check a QPointer
 * first, because the section may have been destroyed meanwhile.
 */
#include "self/ui/sections/SelfLifeScriptsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "self/client/SelfClient.h"

namespace murmela {

using namespace SelfSections;
using namespace Qt::StringLiterals;

SelfLifeScriptsSection::SelfLifeScriptsSection(SelfSessionProvider session, QWidget *parent)
    : QGroupBox(uitext::t(u"self.lifeScripts.title"), parent)
    , m_session(std::move(session))
    , m_errorLine(caption(this, u"self-life-scripts-error"_s, Tint::orange))
    , m_empty(caption(this, u"self-life-scripts-empty"_s))
    , m_list(new QWidget(this))
    , m_listRows(new QVBoxLayout(m_list))
    , m_previewLine(caption(this, u"self-life-script-dry-run"_s, Tint::secondary, 0.8))
{
    setObjectName(u"self-life-scripts-section"_s);
    m_empty->setText(uitext::t(u"self.lifeScripts.empty"));
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(10);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    for (QWidget *row : std::initializer_list<QWidget *> {m_errorLine, m_empty, m_list, m_previewLine})
        layout->addWidget(row);
    refresh();
}

// One line per step, in the order received. A step of script "Morning" with summary "Open mail"
// that would not run for the reason "paused" reads "Morning: Open mail (paused)".
QString SelfLifeScriptsSection::planText(const SelfClient::LifeScriptDryRunResult &result)
{
    if (result.steps.isEmpty())
        return uitext::t(u"self.lifeScripts.dryRunEmpty");
    QStringList lines;
    for (const SelfClient::LifeScriptPlanStep &step : result.steps) {
        QString line = step.script_name + u": "_s + step.summary;
        // The reason is added only for a step that would not run, and an absent or empty one
        // leaves no empty brackets behind.
        if (!step.would_run && step.blocked_reason && !step.blocked_reason->isEmpty())
            line += u" ("_s + *step.blocked_reason + u")"_s;
        lines.append(line);
    }
    return lines.join(u'\n');
}

// Describes the event as "manual", whatever trigger kind the script itself has.
SelfClient::LifeScriptDryRunRequest SelfLifeScriptsSection::dryRunRequest(const SelfClient::LifeScriptItem &item)
{
    SelfClient::LifeScriptDryRunRequest request;
    request.script_id = item.id;
    request.event.kind = u"manual"_s;
    return request;
}

// On failure the earlier items and version stay, so the list remains usable below the error line.
QCoro::Task<void> SelfLifeScriptsSection::load()
{
    QPointer<SelfLifeScriptsSection> self(this);
    auto fetching = askService<SelfClient::LifeScriptsSnapshot>(
        m_session, [=](const SelfSession &session) { return SelfClient::lifeScripts(session.baseURL, session.token); });
    const Answer<SelfClient::LifeScriptsSnapshot> answer = co_await fetching;
    if (!self)
        co_return;
    if (answer.value) {
        SelfClient::LifeScriptsSnapshot snapshot = *answer.value;
        m_version = snapshot.version;
        m_items = snapshot.items;
        m_error.reset();
    } else {
        // Shows the error text from the answer itself, without mapping it to a text of this
        // section.
        m_error = answer.error;
    }
    refresh();
}

// The item is taken by value: refresh() clears the row whose button started the run, and a load
// may replace m_items while the request is waiting. The coroutine's own copy depends on neither.
QCoro::Task<void> SelfLifeScriptsSection::runNow(SelfClient::LifeScriptItem item)
{
    QPointer<SelfLifeScriptsSection> self(this);
    // Has to be set before refresh(), which then builds the run buttons disabled. A load that ends
    // meanwhile rebuilds them disabled too, so the buttons cannot start a second run until this
    // one is answered.
    m_busy = true;
    refresh();
    auto running = askService<SelfClient::LifeScriptDryRunResult>(m_session, [=](const SelfSession &session) {
        return SelfClient::dryRunLifeScript(session.baseURL, session.token, dryRunRequest(item));
    });
    const Answer<SelfClient::LifeScriptDryRunResult> answer = co_await running;
    if (!self)
        co_return;
    if (answer.value) {
        SelfClient::LifeScriptDryRunResult result = *answer.value;
        m_preview = planText(result);
        m_error.reset();
    } else {
        // The previous preview is kept, so an older plan can stand below a new error.
        m_error = answer.error;
    }
    // Cleared on success and failure alike; otherwise the run buttons would stay disabled.
    m_busy = false;
    refresh();
}

void SelfLifeScriptsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (!event->spontaneous())
        detach(load(), u"life scripts"_s);
}

// Rebuilds the rows from scratch, so a change to the state becomes visible only after a call to
// this.
void SelfLifeScriptsSection::refresh()
{
    showLine(m_errorLine, m_error);
    m_empty->setVisible(m_items.isEmpty() && !m_busy);
    showLine(m_previewLine, m_preview);
    clearRows(m_listRows);
    for (const SelfClient::LifeScriptItem &item : std::as_const(m_items)) {
        auto *block = new QWidget(m_list);
        block->setObjectName(u"self-life-script-"_s + item.id);
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto *top = new QHBoxLayout;
        QLabel *name = caption(block, u"self-life-script-name"_s, std::nullopt);
        semibold(name);
        name->setText(item.name);
        top->addWidget(name);
        // A script for which the service sent no `system` value counts as not being a system
        // script and gets no badge.
        if (item.system.value_or(false)) {
            QLabel *badge = caption(block, u"self-life-script-system"_s, std::nullopt, 0.75);
            badge->setText(uitext::t(u"self.lifeScripts.system"));
            badge->setContentsMargins(4, 0, 4, 0);
            // Half-transparent grey, alpha 38 of 255 or about 15 percent, lets the background show
            // through on light and dark themes.
            badge->setStyleSheet(u"background: rgba(128,128,128,38); border-radius: 4px;"_s);
            top->addWidget(badge);
        }
        top->addStretch(1);
        if (item.enabled) {
            QLabel *on = caption(block, u"self-life-script-on"_s, Tint::secondary, 0.75);
            on->setText(uitext::t(u"self.lifeScripts.on"));
            top->addWidget(on);
        }
        lines->addLayout(top);
        QLabel *trigger = caption(block, u"self-life-script-trigger"_s, Tint::secondary, 0.75);
        // The trigger kind is put into the text as the service names it, without translation.
        trigger->setText(
            AppLanguageStore::fillPlaceholders(uitext::t(u"self.lifeScripts.trigger"), {item.trigger.kind}));
        lines->addWidget(trigger);
        auto *run = new QPushButton(uitext::t(u"self.lifeScripts.runNow"), block);
        run->setObjectName(u"self-life-script-run-"_s + item.id);
        // The visible text is the same on all run buttons, so the script's name is added to tell
        // them apart in a screen reader.
        run->setAccessibleName(run->text() + u' ' + item.name);
        // Scripts that are switched off stay in the list, but cannot be tried from here.
        run->setEnabled(!m_busy && item.enabled);
        // The handler holds its own copy of the item, as the loop's reference points into m_items.
        connect(run, &QPushButton::clicked, this, [this, item] { detach(runNow(item), u"life script dry run"_s); });
        lines->addWidget(run, 0, Qt::AlignLeft);
        m_listRows->addWidget(block);
    }
    m_list->setVisible(!m_items.isEmpty());
}

} // namespace murmela
