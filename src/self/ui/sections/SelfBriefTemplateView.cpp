/*
 * Shows the service's brief templates, runs briefs and sends the custom templates back. Members
 * hold the state, and refresh() redraws the widgets from them, so the methods change members first
 * and call refresh() afterwards. The brief and save coroutines also raise m_busy, which disables
 * the buttons until the answer is in. As the view may be destroyed while a request is under way,
 * these coroutines and reload() keep a QPointer to it and test it after waiting, before they write
 * a member.
 */
#include "self/ui/sections/SelfBriefTemplateView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "self/briefs/SelfBriefScheduler.h"
#include "self/client/SelfClient.h"
#include "foundation/ui/PickedButton.h"

namespace murmela {

using namespace SelfSections;
using namespace Qt::StringLiterals;

namespace {

// The templates of one list with the objects they came as, so unknown elements survive.
QList<SelfBriefTemplate> templatesOf(const QList<SelfClient::BriefTemplateAPI> &records, const QJsonArray &wire)
{
    // Records and wire objects are paired by position, so decoding must keep each element and its
    // order. Past the end of the array at() gives an undefined value, and toObject() makes an
    // empty object of it.
    QList<SelfBriefTemplate> templates;
    for (qsizetype i = 0; i < records.size(); ++i)
        templates.append(SelfBriefTemplate::fromAPI(records.at(i), wire.at(i).toObject()));
    return templates;
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here:
// m_sections must stay declared ahead of m_sectionRows, whose layout is built on it.
SelfBriefTemplateView::SelfBriefTemplateView(
    SelfSessionProvider session, SelfBriefScheduler *scheduler, QWidget *parent)
    : QGroupBox(uitext::t(u"self.brief.templatesTitle"), parent)
    , m_session(std::move(session))
    , m_scheduler(scheduler)
    , m_notificationsOn(SelfBriefScheduler::remindersOn())
    , m_errorLine(caption(this, u"self-brief-error"_s, Tint::error))
    , m_picker(new QComboBox(this))
    , m_description(caption(this, u"self-brief-description"_s))
    , m_notifications(new QCheckBox(uitext::t(u"self.brief.notifications"), this))
    , m_previewButton(new QPushButton(uitext::t(u"self.brief.preview"), this))
    , m_dailyButton(new QPushButton(uitext::t(u"self.brief.dailyNow"), this))
    , m_weeklyButton(new QPushButton(uitext::t(u"self.brief.weeklyNow"), this))
    , m_saveButton(new QPushButton(uitext::t(u"self.brief.saveCustom"), this))
    , m_summary(caption(this, u"self-brief-preview-summary"_s, std::nullopt, 0.95))
    , m_sections(new QWidget(this))
    , m_sectionRows(new QVBoxLayout(m_sections))
{
    setObjectName(u"self-brief-templates-section"_s);
    m_picker->setObjectName(u"self-brief-template-picker"_s);
    m_notifications->setObjectName(u"self-brief-notifications"_s);
    m_previewButton->setObjectName(u"self-brief-preview"_s);
    m_dailyButton->setObjectName(u"self-brief-daily"_s);
    m_weeklyButton->setObjectName(u"self-brief-weekly"_s);
    m_saveButton->setObjectName(u"self-brief-save-custom"_s);
    m_notifications->setChecked(m_notificationsOn);
    // The activated signal comes only from a choice by the user. With currentIndexChanged, the
    // clearing and refilling in refresh() would come back here as a selection.
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { setSelectedID(m_picker->itemData(index).toString()); });
    onCheckedByUser(
        m_notifications, this, [this] { return m_notificationsOn; }, [this](bool on) { setNotificationsOn(on); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { detach(runPreview(), u"brief preview"_s); });
    connect(m_dailyButton, &QPushButton::clicked, this, [this] { detach(runDaily(), u"daily brief"_s); });
    connect(m_weeklyButton, &QPushButton::clicked, this, [this] { detach(runWeekly(), u"weekly brief"_s); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { detach(saveCustom(), u"brief templates"_s); });

    auto *pickerRow = new QFormLayout;
    pickerRow->addRow(uitext::t(u"self.brief.templatePicker"), m_picker);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_dailyButton);
    buttons->addWidget(m_weeklyButton);
    buttons->addStretch(1);
    m_sectionRows->setContentsMargins(0, 0, 0, 0);
    m_sectionRows->setSpacing(6);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(m_errorLine);
    layout->addLayout(pickerRow);
    layout->addWidget(m_description);
    layout->addWidget(m_notifications);
    layout->addLayout(buttons);
    layout->addWidget(m_saveButton, 0, Qt::AlignLeft);
    layout->addWidget(m_summary);
    layout->addWidget(m_sections);
    // Needs all widgets in place. Until the first reload the picker is empty and the save button
    // hidden, as both lists are still empty.
    refresh();
}

QCoro::Task<void> SelfBriefTemplateView::reload()
{
    QPointer<SelfBriefTemplateView> self(this);
    try {
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto reading = SelfClient::read(session.baseURL, session.token, u"/self/brief/templates"_s);
        const QByteArray body = co_await reading;
        const auto response = SelfClient::decode<SelfClient::BriefTemplatesResponse>(body);
        // After the awaits only locals have been used so far; the lines below write members.
        if (!self)
            co_return;
        // The body is parsed a second time because templatesOf() needs the raw objects beside the
        // decoded records.
        const QJsonObject wire = QJsonDocument::fromJson(body).object();
        m_templates = templatesOf(response.items, wire.value(u"items"_s).toArray());
        m_custom = templatesOf(response.custom, wire.value(u"custom"_s).toArray());
        const bool kept = std::any_of(m_templates.cbegin(), m_templates.cend(),
            [this](const SelfBriefTemplate &item) { return item.id == m_selectedID; });
        // Only the service's own list counts here, not the custom one. With templates a and b, a
        // selection of b stays, a selection of c falls to a, and an empty list falls back to
        // "default".
        if (!kept)
            m_selectedID = m_templates.isEmpty() ? u"default"_s : m_templates.constFirst().id;
        // Reached only once the lists have been read, so a failed request schedules nothing.
        if (m_notificationsOn && m_scheduler)
            m_scheduler->scheduleDefaults();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // A failed request or decode jumps here before the assignments, so the lists and the
        // selection of the last successful load stay.
        m_error = failureMessage(error);
    }
    refresh();
}

// The selected ID is copied into the request at the start; picking another template while the
// preview runs does not change it.
QCoro::Task<void> SelfBriefTemplateView::runPreview()
{
    SelfClient::BriefGenerateRequest body;
    body.template_id = m_selectedID;
    auto running = runBrief(u"/self/brief/generate"_s, body);
    co_await running;
}

// The selected template is not passed on; the path alone says which brief is wanted.
QCoro::Task<void> SelfBriefTemplateView::runDaily()
{
    auto running = runBrief(u"/self/brief/daily"_s, std::nullopt);
    co_await running;
}

QCoro::Task<void> SelfBriefTemplateView::runWeekly()
{
    auto running = runBrief(u"/self/brief/weekly"_s, std::nullopt);
    co_await running;
}

// Path and body are taken by value: the callers pass temporaries that are gone before they await
// the task, so a reference would dangle when the coroutine resumes.
QCoro::Task<void> SelfBriefTemplateView::runBrief(QString path, std::optional<SelfClient::BriefGenerateRequest> body)
{
    QPointer<SelfBriefTemplateView> self(this);
    m_busy = true;
    // The failure of an earlier request is no word on this one.
    m_error.reset();
    refresh();
    // The lambda works on its own copies of path and body and uses no member of the view.
    auto posting = askService<SelfClient::Brief>(m_session,
        [=](const SelfSession &session) { return SelfClient::postBrief(session.baseURL, session.token, path, body); });
    const Answer<SelfClient::Brief> answer = co_await posting;
    if (!self)
        co_return;
    // On failure m_preview is left alone, so the last brief stays visible below the error line.
    if (answer.value) {
        SelfClient::Brief brief = *answer.value;
        m_preview = brief;
        m_error.reset();
    } else {
        m_error = answer.error;
    }
    m_busy = false;
    refresh();
}

// Sends the custom templates as last loaded, each through toWire(), and reads the lists back once
// the service has answered.
QCoro::Task<void> SelfBriefTemplateView::saveCustom()
{
    QPointer<SelfBriefTemplateView> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    bool saved = false;
    try {
        QJsonArray custom;
        for (const SelfBriefTemplate &item : std::as_const(m_custom))
            custom.append(item.toWire());
        const QByteArray body = QJsonDocument(QJsonObject {{u"custom"_s, custom}}).toJson(QJsonDocument::Compact);
        auto asking = requireSession(m_session);
        const SelfSession session = co_await asking;
        auto sending = SelfClient::send("PUT", session.baseURL, session.token, u"/self/brief/templates"_s, body);
        const QByteArray answer = co_await sending;
        // The decoded value is dropped; what counts is that decoding did not throw, as only then
        // is saved set. The lists themselves come from reload().
        SelfClient::decode<SelfClient::BriefTemplatesResponse>(answer);
        saved = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = failureMessage(error);
    }
    // m_busy stays true through the reload, so the buttons remain disabled when reload() redraws.
    // If reading back fails, reload() catches that itself and leaves its message in m_error.
    if (saved && self) {
        auto reloading = reload();
        co_await reloading;
    }
    // Tested again because the reload waited too.
    if (!self)
        co_return;
    m_busy = false;
    refresh();
}

// The ID is not checked against the list. An unknown one leaves the picker without a choice and
// the description without text, until a successful reload() replaces it.
void SelfBriefTemplateView::setSelectedID(const QString &id)
{
    m_selectedID = id;
    refresh();
}

// An unchanged value returns early and touches neither the stored setting nor the scheduler. The
// member is set before refresh(), which writes it back into the checkbox; the other way round the
// box would jump to the old state.
void SelfBriefTemplateView::setNotificationsOn(bool on)
{
    if (on == m_notificationsOn)
        return;
    m_notificationsOn = on;
    SelfBriefScheduler::setRemindersOn(on);
    if (m_scheduler) {
        if (on)
            m_scheduler->scheduleDefaults();
        else
            m_scheduler->cancelAll();
    }
    refresh();
}

void SelfBriefTemplateView::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they do not ask the service again.
    if (!event->spontaneous())
        detach(reload(), u"brief templates"_s);
}

void SelfBriefTemplateView::refresh()
{
    showLine(m_errorLine, m_error);
    m_picker->clear();
    for (const SelfBriefTemplate &item : std::as_const(m_templates))
        m_picker->addItem(item.name, item.id);
    // findData() gives -1 for an ID that is not in the list, which leaves the picker with no
    // current entry.
    m_picker->setCurrentIndex(m_picker->findData(m_selectedID));
    const auto selected = std::find_if(m_templates.cbegin(), m_templates.cend(),
        [this](const SelfBriefTemplate &item) { return item.id == m_selectedID; });
    showLine(m_description, selected != m_templates.cend() ? std::optional(selected->description) : std::nullopt);
    m_notifications->setChecked(m_notificationsOn);
    for (QPushButton *button : {m_previewButton, m_dailyButton, m_weeklyButton, m_saveButton})
        button->setEnabled(!m_busy);
    // Offered only while there are custom templates, so a click never sends an empty list.
    m_saveButton->setVisible(!m_custom.isEmpty());
    showLine(m_summary, m_preview ? std::optional(m_preview->summary) : std::nullopt);
    clearRows(m_sectionRows);
    // No preview and a preview without sections both become an empty map, so the loop and the
    // visibility below need no further case.
    const QMap<QString, QString> sections
        = m_preview ? m_preview->sections.value_or(QMap<QString, QString>()) : QMap<QString, QString>();
    // QMap orders its keys by plain comparison of the texts.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        auto *block = new QWidget(m_sections);
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel *key = caption(block, u"self-brief-section-key"_s, std::nullopt);
        semibold(key);
        // The service's key is shown as it came, without translation.
        key->setText(it.key());
        QLabel *text = caption(block, u"self-brief-section-text"_s, std::nullopt);
        text->setText(it.value());
        lines->addWidget(key);
        lines->addWidget(text);
        m_sectionRows->addWidget(block);
    }
    // A hidden widget takes no room in the layout, so no gap remains where there are no sections.
    m_sections->setVisible(!sections.isEmpty());
}

} // namespace murmela
