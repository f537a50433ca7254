/*
 * Shows what the user's calendar, mail, Slack and GitHub sources hold. reload() first runs
 * SelfContextSync::refresh() with the session, then asks each source that is present and switched
 * on for its list, and render() builds the groups from the stored lists. m_busy admits one reload
 * at a time. The panel may be destroyed during any wait, so reload() tests a QPointer after each
 * one before it goes on.
 */
#include "self/ui/sections/SelfContextPanel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "self/errors/SelfApiErrors.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

bool enabled(const char *key)
{
    return UserDefaults::shared().boolValue(QString::fromLatin1(key));
}

QLabel *captionLabel(const QString &text, QWidget *parent, int lines = 0)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    // Measured after setFont(), so the cap follows the smaller font: two lines at a spacing of 14
    // give 30 pixels, and text beyond that is cut off. Zero sets no cap.
    if (lines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
    return label;
}

// A group's header: its symbol, its title and, when given, the whole list's count.
QWidget *header(const QString &title, const QString &icon, std::optional<qsizetype> count, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    const QIcon symbol = themedIcon(icon);
    // Where the theme lacks the symbol no label is added, so the title starts at the left edge
    // without a gap.
    if (!symbol.isNull()) {
        auto *image = new QLabel(row);
        image->setPixmap(symbol.pixmap(14, 14));
        layout->addWidget(image);
    }
    QLabel *text
        = captionLabel(count ? title + QStringLiteral(" (") + QString::number(*count) + QLatin1Char(')') : title, row);
    text->setObjectName(QStringLiteral("self-context-header"));
    QFont bold = text->font();
    bold.setWeight(QFont::DemiBold);
    text->setFont(bold);
    layout->addWidget(text, 1);
    return row;
}

QWidget *slotRow(const SelfCalendarService::BusySlot &slot, QWidget *parent)
{
    // The UI language's forms, as the other Self times.
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    // Dates are taken after the change to local time, as the day may differ: 23:30 UTC on the 4th
    // is 01:30 on the 5th at UTC+2.
    const QDateTime start = slot.start.toLocalTime();
    const QDateTime end = slot.end.toLocalTime();
    QString text;
    // The end of an all-day slot is the midnight after its last day, so one second is taken off.
    // From the 3rd 00:00 to the 5th 00:00 the last day is the 4th and a range is shown; to the 4th
    // 00:00 it is the 3rd, and the single date stands alone.
    if (slot.isAllDay) {
        // Its days, not the midnights that bound them ("12:00 AM – 12:00 AM").
        const QDate last = end.addSecs(-1).date();
        text = locale.toString(start.date(), QLocale::ShortFormat);
        if (last > start.date())
            text += QStringLiteral(" \u2013 ") + locale.toString(last, QLocale::ShortFormat);
        text += QStringLiteral(" \u00B7 ") + uitext::t(u"self.context.allDay");
    } else {
        // Only the start carries a date: a slot from 23:00 to 01:00 shows the first day and the
        // two times.
        text = locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(start.time(), QLocale::ShortFormat) + QStringLiteral(" \u2013 ")
            + locale.toString(end.time(), QLocale::ShortFormat);
    }
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *symbol = new QLabel(row);
    symbol->setObjectName(
        slot.isAllDay ? QStringLiteral("self-context-slot-all-day") : QStringLiteral("self-context-slot-timed"));
    // Named for screen readers and tests even where the theme has no such symbol.
    const QIcon icon
        = themedIcon(slot.isAllDay ? QStringLiteral("dialog-warning") : QStringLiteral("appointment-soon"));
    symbol->setPixmap(icon.pixmap(12, 12));
    // Hidden without an icon, so the empty label takes no room in the row.
    symbol->setVisible(!icon.isNull());
    layout->addWidget(symbol);
    QLabel *label = captionLabel(text, row);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

SelfContextPanel::SelfContextPanel(SessionProvider session, SelfContextSources sources, QWidget *parent)
    : QGroupBox(uitext::t(u"self.context.panelTitle"), parent)
    , m_session(std::move(session))
    , m_sources(sources)
    , m_errorLabel(captionLabel(QString(), this))
    , m_refresh(new QPushButton(uitext::t(u"self.context.refresh"), this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("self-context-panel"));
    m_errorLabel->setObjectName(QStringLiteral("self-context-error"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #D0342C;"));
    m_refresh->setObjectName(QStringLiteral("self-context-refresh"));
    m_layout->addWidget(m_errorLabel);
    m_layout->addWidget(m_refresh, 0, Qt::AlignLeft);
    connect(m_refresh, &QPushButton::clicked, this, [this] { detach(reload(), QStringLiteral("Self context panel")); });
    // Called after the error line and the button were added, so the groups, which render()
    // appends, come below them.
    render();
}

// Spontaneous show events count here as well, so restoring a minimised window can also start a
// reload.
void SelfContextPanel::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    if (!m_busy)
        detach(reload(), QStringLiteral("Self context panel"));
}

// A call during a running reload returns at once and emits nothing. Without a session, after a
// failed refresh and at the end, m_busy is cleared, the panel redrawn and reloaded() emitted, in
// that order.
QCoro::Task<void> SelfContextPanel::reload()
{
    QPointer guard(this);
    if (m_busy)
        co_return;
    // Any exit added below must set this back to false while the panel exists; otherwise the check
    // above refuses all later reloads and the button stays disabled.
    m_busy = true;
    // The failure of an earlier refresh is no word on this one.
    m_error.reset();
    render();
    auto asking = m_session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard)
        co_return;
    // No session is not treated as an error: the message stays empty and the lists of an earlier
    // reload remain on show.
    if (!session) {
        m_busy = false;
        render();
        Q_EMIT reloaded();
        co_return;
    }
    try {
        // Comes before the lists are read. If it throws, no source is asked below, and the earlier
        // lists stay under the error.
        auto refreshing = SelfContextSync::refresh(m_sources, session->baseURL, session->token);
        co_await refreshing;
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        m_error = SelfApiErrors::failureText(error);
        m_busy = false;
        render();
        Q_EMIT reloaded();
        co_return;
    }
    if (!guard)
        co_return;
    // The lists shown are asked again, each switch read just before its source.
    if (enabled(SelfContextSync::kCalendarKey) && m_sources.calendar) {
        auto reading = m_sources.calendar->busySlots(SelfContextSync::kCalendarHours, QDateTime::currentDateTimeUtc());
        // Awaited into a local first: the panel may be gone by the time the answer comes, and
        // m_calendar with it.
        QList<SelfCalendarService::BusySlot> slots = co_await reading;
        if (!guard)
            co_return;
        m_calendar = std::move(slots);
    } else {
        // Switched off or without a source, the list is emptied so that its group disappears
        // instead of showing old entries.
        m_calendar.clear();
    }
    // The lists are replaced one after another, but nothing is drawn until the render() at the
    // end, so the groups change together.
    if (enabled(SelfContextSync::kMailKey) && m_sources.mail) {
        auto reading = m_sources.mail->unreadSubjects(SelfContextSync::kMailLimit);
        QList<SelfMailService::MailItem> items = co_await reading;
        if (!guard)
            co_return;
        m_mail = std::move(items);
    } else {
        m_mail.clear();
    }
    if (enabled(SelfContextSync::kSlackKey) && m_sources.slack) {
        auto reading = m_sources.slack->recentMentions(SelfContextSync::kSlackLimit);
        QList<SelfSlackService::Mention> mentions = co_await reading;
        if (!guard)
            co_return;
        m_slack = std::move(mentions);
    } else {
        m_slack.clear();
    }
    if (enabled(SelfContextSync::kGitHubKey) && m_sources.github) {
        auto reading = m_sources.github->myAssignedItems();
        QList<SelfGitHubService::Item> items = co_await reading;
        if (!guard)
            co_return;
        m_github = std::move(items);
    } else {
        m_github.clear();
    }
    m_error.reset();
    // Must come before render(), which enables the button from it.
    m_busy = false;
    render();
    // Emitted last, so listeners find the new lists and m_busy already false, and no member is
    // touched after they have run.
    Q_EMIT reloaded();
}

// Rebuilds all groups from the stored lists rather than updating rows; an empty list gets neither
// header nor rows.
void SelfContextPanel::render()
{
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_refresh->setEnabled(!m_busy);
    // Takes the rows with it, as they are its children, and the layout drops its entry for a
    // deleted widget. The first call comes from the constructor, so the pointer has to start out
    // null.
    delete m_groups;
    m_groups = new QWidget(this);
    m_groups->setObjectName(QStringLiteral("self-context-groups"));
    auto *rows = new QVBoxLayout(m_groups);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // The calendar differs from the groups below: its header has no count and all its slots are
    // listed.
    if (!m_calendar.isEmpty()) {
        rows->addWidget(
            header(uitext::t(u"self.context.calendar"), QStringLiteral("x-office-calendar"), std::nullopt, m_groups));
        for (const SelfCalendarService::BusySlot &slot : m_calendar)
            rows->addWidget(slotRow(slot, m_groups));
    }
    if (!m_mail.isEmpty()) {
        rows->addWidget(
            header(uitext::t(u"self.context.mail"), QStringLiteral("mail-unread"), m_mail.size(), m_groups));
        // mid() returns what there is when the list is shorter than the limit, so no size check is
        // needed. The header above still counts the whole list.
        for (const SelfMailService::MailItem &item : m_mail.mid(0, kMailRows))
            rows->addWidget(captionLabel(item.subject, m_groups));
    }
    if (!m_slack.isEmpty()) {
        rows->addWidget(
            header(uitext::t(u"self.context.slack"), QStringLiteral("user-available"), m_slack.size(), m_groups));
        // The channel goes in front, as in "general: hello", and a long mention is cut after two
        // lines.
        for (const SelfSlackService::Mention &mention : m_slack.mid(0, kSlackRows))
            rows->addWidget(captionLabel(mention.channel + QStringLiteral(": ") + mention.text, m_groups, 2));
    }
    if (!m_github.isEmpty()) {
        rows->addWidget(
            header(uitext::t(u"self.context.github"), QStringLiteral("text-x-script"), m_github.size(), m_groups));
        // Type and title share a single line, as in "[issue] Title"; a title that wraps is cut off
        // there.
        for (const SelfGitHubService::Item &item : m_github.mid(0, kGitHubRows))
            rows->addWidget(
                captionLabel(QLatin1Char('[') + item.type + QStringLiteral("] ") + item.title, m_groups, 1));
    }
    m_layout->addWidget(m_groups);
    // Made anew while the panel may be on screen: shown now, not at the next turn of the loop.
    m_groups->show();
}

} // namespace murmela
