/*
 * Keeps a switch for each context source and carries every change of one to where it belongs.
 * Whether the user, load() or a refused access flips a box, the change arrives in onToggled(),
 * which stores it, shows or hides the token field and, for the four sources of the service, leads
 * to a push. On first show load() fills the token fields before it applies the service's values,
 * and that order matters, because a push writes the fields back to the keychain. m_pushing and
 * m_pushAgain keep pushes from overlapping.
 */
#include "self/ui/sections/SelfPermissionsView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/UserPreferencesClient.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "self/context/SelfAppFocusTracker.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextKeychain.h"
#include "self/context/SelfMailService.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

using Row = SelfPermissionsView::Row;

// The user-defaults key of a row. The part after its last dot also names the checkbox and, behind
// "self_context_", the preference sent to the service, so changing a key changes all three.
QString keyOf(Row row)
{
    switch (row) {
    case Row::calendar:
        return QString::fromLatin1(SelfContextSync::kCalendarKey);
    case Row::mail:
        return QString::fromLatin1(SelfContextSync::kMailKey);
    case Row::slack:
        return QString::fromLatin1(SelfContextSync::kSlackKey);
    case Row::github:
        return QString::fromLatin1(SelfContextSync::kGitHubKey);
    case Row::appFocus:
        return QString::fromLatin1(SelfAppFocusTracker::kOptInKey);
    }
    return {};
}

// Meant for the two token rows only: any row other than slack gets the GitHub account.
QString accountOf(Row row)
{
    return QString::fromLatin1(
        row == Row::slack ? SelfContextKeychain::kSlackAccount : SelfContextKeychain::kGitHubAccount);
}

QLabel *smallCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

SelfPermissionsView::SelfPermissionsView(
    SessionProvider session, SelfContextSources sources, SelfContextKeychain &keychain, QWidget *parent)
    : QGroupBox(uitext::t(u"self.context.permissionsTitle"), parent)
    , m_session(std::move(session))
    , m_sources(sources)
    , m_keychain(keychain)
{
    setObjectName(QStringLiteral("self-context-permissions"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    // The token fields are made before the rows because addRow() places each one under its switch
    // and decides whether it shows.
    m_slackToken = new QLineEdit(this);
    m_slackToken->setObjectName(QStringLiteral("self-context-slack-token"));
    m_slackToken->setPlaceholderText(uitext::t(u"self.context.slackToken"));
    m_githubToken = new QLineEdit(this);
    m_githubToken->setObjectName(QStringLiteral("self-context-github-token"));
    m_githubToken->setPlaceholderText(uitext::t(u"self.context.githubToken"));
    for (QLineEdit *field : {m_slackToken, m_githubToken}) {
        field->setEchoMode(QLineEdit::Password);
        field->setVisible(false);
    }

    // The mail source may be missing altogether, which reads the same as one that is not
    // available. The row is added either way, only with another badge.
    const bool mailHere = m_sources.mail && m_sources.mail->isAvailable();
    addRow(Row::calendar, u"self.context.calendar", uitext::t(u"self.context.badgeLocal"), nullptr);
    addRow(Row::mail, u"self.context.mail",
        mailHere ? uitext::t(u"self.context.badgeLocal") : uitext::t(u"self.context.mailUnavailable"), nullptr);
    addRow(Row::slack, u"self.context.slack", uitext::t(u"self.context.badgeToken"), m_slackToken);
    addRow(Row::github, u"self.context.github", uitext::t(u"self.context.badgeToken"), m_githubToken);
    addRow(Row::appFocus, u"self.context.appFocus", uitext::t(u"self.context.appFocusHint"), nullptr);

    // Return stores the token at once. A push stores it as well, so a token typed without Return
    // is kept at the next change of a source switch.
    connect(m_slackToken, &QLineEdit::returnPressed, this,
        [this] { detach(saveToken(Row::slack), QStringLiteral("Self Slack token")); });
    connect(m_githubToken, &QLineEdit::returnPressed, this,
        [this] { detach(saveToken(Row::github), QStringLiteral("Self GitHub token")); });
}

// Builds one line with title, badge and switch, and enters it in m_rows, where toggle() and
// setTokenNote() look it up. Rows appear in the order of the calls.
void SelfPermissionsView::addRow(Row row, const char16_t *titleKey, const QString &badge, QLineEdit *tokenField)
{
    auto *line = new QWidget(this);
    auto *lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(uitext::t(titleKey), line));
    texts->addWidget(smallCaption(badge, line));
    lineLayout->addLayout(texts, 1);
    auto *toggle = new QCheckBox(line);
    toggle->setObjectName(QStringLiteral("self-context-toggle-") + keyOf(row).section(QLatin1Char('.'), -1));
    // Said after the row's title: what the switch does, so the title is not heard twice.
    toggle->setAccessibleName(
        AppLanguageStore::fillPlaceholders(uitext::t(u"self.context.toggleName"), {uitext::t(titleKey)}));
    // Set before the signal is connected below, so restoring the stored value is not taken for a
    // change: no explanation opens and nothing is pushed.
    toggle->setChecked(UserDefaults::shared().boolValue(keyOf(row)));
    lineLayout->addWidget(toggle, 0, Qt::AlignVCenter);
    layout()->addWidget(line);
    RowWidgets widgets;
    widgets.toggle = toggle;
    if (tokenField) {
        layout()->addWidget(tokenField);
        // A token field shows only while its switch is on; onToggled() keeps it so afterwards.
        tokenField->setVisible(toggle->isChecked());
        widgets.note = smallCaption(uitext::t(u"self.context.tokenNotKept"), this);
        widgets.note->setObjectName(tokenField->objectName() + QStringLiteral("-note"));
        widgets.note->setStyleSheet(QStringLiteral("color: #C25E00;"));
        // Hidden until a save reports that the token was not kept.
        widgets.note->setVisible(false);
        layout()->addWidget(widgets.note);
    }
    m_rows.emplace(row, widgets);
    connect(toggle, &QCheckBox::toggled, this, [this, row](bool on) { onToggled(row, on); });
}

QCheckBox *SelfPermissionsView::toggle(Row row) const
{
    // at() throws for a row that addRow() has not entered, so this cannot be used before the
    // constructor has added that row.
    return m_rows.at(row).toggle;
}

void SelfPermissionsView::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Loads once in the life of the view. Later shows keep what is in the fields and switches.
    if (m_shown)
        return;
    m_shown = true;
    detach(load(), QStringLiteral("Self context permissions"));
}

// Reads the stored tokens, then the account's preferences. Without a session or an answer the
// switches keep their local values, and loaded() is still emitted.
QCoro::Task<void> SelfPermissionsView::load()
{
    QPointer guard(this);
    // The tokens must be in their fields before any switch is set below. A changed switch starts a
    // push, the push runs saveToken() for both rows, and an empty field there deletes the stored
    // token.
    for (Row row : {Row::github, Row::slack}) {
        auto loading = m_keychain.load(accountOf(row));
        const std::optional<QString> token = co_await loading;
        if (!guard)
            co_return;
        (row == Row::slack ? m_slackToken : m_githubToken)->setText(token.value_or(QString()));
    }
    auto asking = m_session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard)
        co_return;
    if (session) {
        auto fetching = UserPreferencesClient::fetch(session->baseURL, session->token);
        const std::optional<UserPreferencesClient::Preferences> prefs = co_await fetching;
        if (!guard)
            co_return;
        // A value of the service acts as the user's change would.
        if (prefs) {
            // A preference the service has no value for is an empty optional and leaves the local
            // switch as it is.
            const std::pair<std::optional<bool>, Row> values[]
                = {{prefs->self_context_calendar, Row::calendar}, {prefs->self_context_mail, Row::mail},
                    {prefs->self_context_slack, Row::slack}, {prefs->self_context_github, Row::github}};
            for (const auto &[value, row] : values) {
                // setChecked() signals only a real change. A value equal to the local one does
                // nothing, while a different one runs through onToggled(), with its storing, its
                // explanation and a push.
                if (value)
                    toggle(row)->setChecked(*value);
            }
        }
    }
    Q_EMIT loaded();
}

// Handles every change of a switch, by hand or by code. The value is stored first, so it holds
// even if the push later fails.
void SelfPermissionsView::onToggled(Row row, bool on)
{
    UserDefaults::shared().setValue(keyOf(row), on);
    if (row == Row::slack)
        m_slackToken->setVisible(on);
    if (row == Row::github)
        m_githubToken->setVisible(on);
    switch (row) {
    case Row::calendar:
        // The calendar does not push from here: updateCalendarAccess() does so once it is known
        // whether access was granted.
        detach(updateCalendarAccess(on), QStringLiteral("Self calendar access"));
        return;
    case Row::appFocus:
        // The tracker reads the switch at each change of application; the service never learns it.
        if (on)
            showFirstRun(row);
        return;
    // Mail, Slack and GitHub: explained when switched on, pushed in both directions.
    default:
        if (on)
            showFirstRun(row);
        requestPush();
        return;
    }
}

// Explains what is gathered, in one text for the sources and another for app focus. At most one
// such box is open at a time.
void SelfPermissionsView::showFirstRun(Row row)
{
    const bool appFocus = row == Row::appFocus;
    // Switching on mail and then Slack while the box is open leaves the one box standing, as both
    // would say the same.
    if (m_firstRun && m_firstRun->property("appFocus").toBool() == appFocus)
        return;
    if (m_firstRun)
        m_firstRun->close();
    // App focus gathers something else than the sources: which application, when and how long.
    m_firstRun = new QMessageBox(QMessageBox::Information,
        uitext::t(appFocus ? u"self.context.appFocusFirstRunTitle" : u"self.context.firstRunTitle"),
        uitext::t(appFocus ? u"self.context.appFocusFirstRunBody" : u"self.context.firstRunBody"),
        QMessageBox::NoButton, this);
    m_firstRun->setObjectName(QStringLiteral("self-context-first-run"));
    // Remembered on the box itself, so the next call can tell which of the two texts is open.
    m_firstRun->setProperty("appFocus", appFocus);
    if (appFocus) {
        m_firstRun->addButton(uitext::t(u"self.context.appFocusKeepOn"), QMessageBox::AcceptRole);
        QAbstractButton *off
            = m_firstRun->addButton(uitext::t(u"self.context.appFocusTurnOff"), QMessageBox::RejectRole);
        // Goes through onToggled() like a click on the switch, which stores the off value. App
        // focus is not pushed, so nothing is sent.
        connect(off, &QAbstractButton::clicked, this, [this] { toggle(Row::appFocus)->setChecked(false); });
    } else {
        m_firstRun->addButton(uitext::t(u"self.context.firstRunDone"), QMessageBox::AcceptRole);
    }
    // Once the closed box is deleted, the QPointer m_firstRun turns null and a later switch-on can
    // explain again. open() returns at once instead of blocking the caller.
    m_firstRun->setAttribute(Qt::WA_DeleteOnClose);
    m_firstRun->open();
}

QCoro::Task<void> SelfPermissionsView::updateCalendarAccess(bool enabled)
{
    QPointer guard(this);
    // Switching off needs no permission and is pushed directly.
    if (!enabled) {
        requestPush();
        co_return;
    }
    // Without a calendar source nobody can be asked, and that counts as refused.
    bool granted = false;
    if (m_sources.calendar) {
        auto asking = m_sources.calendar->requestAccess();
        granted = co_await asking;
    }
    if (!guard)
        co_return;
    if (granted)
        requestPush();
    else
        // A change again: its handler pushes the calendar as off.
        toggle(Row::calendar)->setChecked(false);
}

// Starts a push, or marks the running one to go round again. Three changes during one push make
// one further round, not three.
void SelfPermissionsView::requestPush()
{
    if (m_pushing) {
        m_pushAgain = true;
        return;
    }
    m_pushing = true;
    detach(pushPrefs(), QStringLiteral("Self context preferences"));
}

// One push at a time; a change meanwhile sends the values as they are then, once.
QCoro::Task<void> SelfPermissionsView::pushPrefs()
{
    QPointer guard(this);
    do {
        // Cleared before anything is read, so a change during any wait of this round sets it again
        // and brings another round with the newer values.
        m_pushAgain = false;
        // Both tokens are written on each push, whichever switch changed and whether it is on or
        // off.
        for (Row row : {Row::github, Row::slack}) {
            auto saving = saveToken(row);
            co_await saving;
            if (!guard)
                co_return;
        }
        QJsonObject fields;
        // All four switches are sent together, read only after the token saves so that changes
        // made during those waits are included. App focus is left out because it stays on this
        // computer.
        for (Row row : {Row::calendar, Row::mail, Row::slack, Row::github})
            fields.insert(
                QStringLiteral("self_context_") + keyOf(row).section(QLatin1Char('.'), -1), toggle(row)->isChecked());
        auto asking = m_session();
        const std::optional<SelfSession> session = co_await asking;
        if (!guard)
            co_return;
        // Without a session this round sends nothing; the switches remain in the user defaults.
        if (session) {
            auto saving = UserPreferencesClient::savePreferences(fields, session->baseURL, session->token);
            co_await saving;
            if (!guard)
                co_return;
        }
    } while (m_pushAgain);
    // Nothing is awaited between the loop's last test and this line, so on the main thread no
    // change can fall in between and be lost.
    m_pushing = false;
    Q_EMIT pushesSettled();
}

// Stores the trimmed text of the row's field. Blank text, spaces included, removes the stored
// token instead.
QCoro::Task<void> SelfPermissionsView::saveToken(Row row)
{
    QPointer guard(this);
    const QString token = (row == Row::slack ? m_slackToken : m_githubToken)->text().trimmed();
    if (token.isEmpty()) {
        auto removing = m_keychain.remove(accountOf(row));
        co_await removing;
        // After a removal there is no token left to keep, so an earlier warning goes away.
        if (guard)
            setTokenNote(row, true);
        co_return;
    }
    auto saving = m_keychain.save(token, accountOf(row));
    const bool kept = co_await saving;
    if (guard)
        setTokenNote(row, kept);
}

void SelfPermissionsView::setTokenNote(Row row, bool kept)
{
    // Rows without a token field have no note, and the call does nothing for them.
    if (QLabel *note = m_rows.at(row).note)
        note->setVisible(!kept);
}

} // namespace murmela
