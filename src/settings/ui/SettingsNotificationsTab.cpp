/*
 * Builds the Notifications page from blocks that are run again on each redraw, and one fixed
 * section for quiet hours. A pick is stored locally first; then a push method gathers the whole
 * group and starts a coroutine that sends it to the account. Choice rows also queue a redraw,
 * which moves the checkmark. Reminders and smart notes go out as preference fields, the rest as
 * one patch from NotifySettingsStore. The page does not wait for the answer, and a failed or
 * skipped push leaves the local values alone.
 */
#include "settings/ui/SettingsNotificationsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "account/AuthStore.h"
#include "account/PreferenceDomainsClient.h"
#include "account/UserPreferencesClient.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "foundation/NotifySettingsStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/PlainLabel.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "platform/NotificationAuthorization.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

using uitext::t;

namespace {

struct Choice
{
    // Compared with the stored value's raw word to place the checkmark, and parsed by fromRaw on a
    // pick, so it must be spelled as the enum's raw words are. A bare pointer is enough because
    // the rows below use string literals.
    const char *raw;
    QString title;
    QString hint;
};

// A category's title key and the flag it switches. The pointer to member lets one loop and
// setCategory serve all the flags: for tips, m_prefs.*field is m_prefs.tips.
struct CategoryRow
{
    const char16_t *label;
    bool NotificationPreferences::*field;
};

const QList<CategoryRow> kCategories {
    {u"settings.notifications.category.dictation", &NotificationPreferences::dictationIssues},
    {u"settings.notifications.category.tips", &NotificationPreferences::tips},
    {u"settings.notifications.category.insights", &NotificationPreferences::insights},
    {u"settings.notifications.category.sync", &NotificationPreferences::sync},
    {u"settings.notifications.category.notes", &NotificationPreferences::notes},
    {u"settings.notifications.category.mind", &NotificationPreferences::mind},
    {u"settings.notifications.category.self", &NotificationPreferences::selfCat},
    {u"settings.notifications.category.updates", &NotificationPreferences::updates},
};

// One push: a token that is valid now (refreshed when it has run out), then the request. Signed
// out, or without any session to be had, nothing is sent.
QCoro::Task<void> push(QPointer<SettingsNotificationsTab> tab, AuthStore *auth, QString base,
    std::function<QCoro::Task<bool>(QString base, QString token)> send)
{
    // The parameters are held by value, since the coroutine may resume after its caller has
    // returned. Signed out, control goes straight to the signal below.
    if (auth->isLoggedIn()) {
        try {
            auto pendingToken = auth->validAccessToken(base);
            const QString token = co_await pendingToken;
            auto pendingSend = send(base, token);
            // The answer is not used: the values are already stored locally and nothing on the
            // page waits for it.
            co_await pendingSend;
        } catch (...) {
            // No session: the values stay here, and the next sync sends them.
        }
    }
    // The tab may have been destroyed during either wait; the QPointer is null then and no signal
    // is sent.
    if (tab)
        Q_EMIT tab->pushFinished();
}

} // namespace

SettingsNotificationsTab::SettingsNotificationsTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_page(new SettingsPage(t(u"settings.tab.notifications"), this))
    , m_prefs(context.configStore->config().notificationPreferences)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    SettingsPage *page = m_page;
    // Adds a row for each choice and marks the one whose raw word equals the selected one; a value
    // outside the list marks none. The handler is copied into each row, because the rows outlive
    // this call. It stores the pick before the redraw is queued, so the rebuild finds the new
    // value.
    const auto rowsOf = [page](QGroupBox *section, const QList<Choice> &choices, const QString &selected,
                            std::function<void(const QString &raw)> pick) {
        for (const Choice &each : choices) {
            const QString raw = QString::fromLatin1(each.raw);
            SettingsPage::choiceRow(section, each.title, each.hint, raw == selected, [page, pick, raw] {
                pick(raw);
                page->redraw();
            });
        }
    };
    // Sends both reminder fields whichever of them changed, reading them from the store, so a
    // handler must store its new value before calling this.
    const auto pushReminders = [this] {
        pushFields({{QStringLiteral("reminders_target"), toRaw(ReminderPreferencesStore::target())},
            {QStringLiteral("reminders_auto_from_voice"), ReminderPreferencesStore::autoFromVoice()}});
    };
    const auto pushSmartNotes = [this] {
        pushFields({{QStringLiteral("notes_auto_folder"), toRaw(SmartNotesPreferencesStore::autoFolder())},
            {QStringLiteral("notes_default_type"), toRaw(SmartNotesPreferencesStore::defaultType())}});
    };

    // The helpers are locals of the constructor and are captured by value, because the block runs
    // this builder again on each redraw. The stored values are read inside it, so each run shows
    // the current ones.
    page->addBlock([rowsOf, pushReminders, pushSmartNotes](QVBoxLayout *into) {
        QGroupBox *reminders
            = SettingsPage::section(into, t(u"settings.reminders.section"), t(u"settings.reminders.sectionHint"));
        const QList<Choice> targets {
            {"murmela_only", t(u"settings.reminders.target.murmela"), t(u"settings.reminders.target.murmelaHint")},
            {"system_reminders", t(u"settings.reminders.target.systemReminders"),
                t(u"settings.reminders.target.systemRemindersHint")},
            {"system_calendar", t(u"settings.reminders.target.systemCalendar"),
                t(u"settings.reminders.target.systemCalendarHint")},
            {"both", t(u"settings.reminders.target.both"), t(u"settings.reminders.target.bothHint")},
        };
        rowsOf(reminders, targets, toRaw(ReminderPreferencesStore::target()), [pushReminders](const QString &raw) {
            // A word that fromRaw does not know selects systemReminders.
            ReminderPreferencesStore::setTarget(fromRaw<ReminderTarget>(raw).value_or(ReminderTarget::systemReminders));
            pushReminders();
        });
        SettingsPage::toggle(reminders, t(u"settings.reminders.autoFromVoice"),
            ReminderPreferencesStore::autoFromVoice(), [pushReminders](bool on) {
                // No redraw is needed after this write, since the check box already shows its new
                // state.
                UserDefaults::shared().setValue(QString::fromLatin1(ReminderPreferencesStore::autoFromVoiceKey), on);
                pushReminders();
            });

        QGroupBox *smart
            = SettingsPage::section(into, t(u"settings.smartNotes.section"), t(u"settings.smartNotes.sectionHint"));
        // Titles and values come from the same list, so they share an index: idea is row 7, and
        // picking row 7 stores NotesDefaultType::idea. The handler takes a copy, as it runs after
        // this list is gone.
        const QList<NotesDefaultType> types {NotesDefaultType::auto_, NotesDefaultType::personal,
            NotesDefaultType::business, NotesDefaultType::meeting, NotesDefaultType::analytics,
            NotesDefaultType::financial, NotesDefaultType::project, NotesDefaultType::idea};
        QStringList typeNames;
        for (NotesDefaultType each : types)
            typeNames.append(t(titleKey(each)));
        SettingsPage::picker(smart, t(u"settings.smartNotes.defaultType"), typeNames,
            int(types.indexOf(SmartNotesPreferencesStore::defaultType())), [types, pushSmartNotes](int index) {
                SmartNotesPreferencesStore::setDefaultType(types.value(index, NotesDefaultType::auto_));
                pushSmartNotes();
            });
        const QList<Choice> folders {
            {"off", t(u"settings.smartNotes.autoFolder.off"), t(u"settings.smartNotes.autoFolder.offHint")},
            {"suggest", t(u"settings.smartNotes.autoFolder.suggest"), t(u"settings.smartNotes.autoFolder.suggestHint")},
            {"auto_create", t(u"settings.smartNotes.autoFolder.autoCreate"),
                t(u"settings.smartNotes.autoFolder.autoCreateHint")},
            {"auto_create_confirm", t(u"settings.smartNotes.autoFolder.autoCreateConfirm"),
                t(u"settings.smartNotes.autoFolder.autoCreateConfirmHint")},
        };
        rowsOf(smart, folders, toRaw(SmartNotesPreferencesStore::autoFolder()), [pushSmartNotes](const QString &raw) {
            SmartNotesPreferencesStore::setAutoFolder(
                fromRaw<NotesAutoFolderMode>(raw).value_or(NotesAutoFolderMode::suggest));
            pushSmartNotes();
        });
    });

    page->addBlock([this](QVBoxLayout *into) {
        QGroupBox *system = SettingsPage::section(
            into, t(u"settings.notifications.systemSection"), t(u"settings.notifications.systemHint"));
        // Each of the three states has its text. The initial notDetermined stays until a reply
        // arrives, and for good when the context has no authorization service. Denied alone takes
        // the warning colour.
        const bool denied = m_systemStatus == SystemStatus::denied;
        QLabel *status = SettingsPage::valueRow(system, t(u"settings.notifications.systemStatus"),
            t(m_systemStatus == SystemStatus::authorized ? u"settings.notifications.systemAllowed"
                    : denied                             ? u"settings.notifications.systemDenied"
                                                         : u"settings.notifications.systemNotDetermined"));
        status->setObjectName(QStringLiteral("systemStatus"));
        if (denied) {
            SettingsPage::tint(status, SettingsPage::Tone::warning);
        } else {
            status->setForegroundRole(QPalette::PlaceholderText);
        }
        SettingsPage::button(system, t(u"settings.notifications.openSystemSettings"), [this] {
            const auto &authorization = m_context.services.notificationAuthorization;
            // Help is shown when there is no authorization service or when openSettings returns
            // false, provided a help callback exists.
            if ((!authorization || !authorization->openSettings()) && m_context.services.showNotificationSettingsHelp)
                m_context.services.showNotificationSettingsHelp();
        });
    });

    page->addBlock([this, rowsOf](QVBoxLayout *into) {
        QGroupBox *pressure = SettingsPage::section(
            into, t(u"settings.notifications.pressureSection"), t(u"settings.notifications.pressureHint"));
        QList<Choice> pressures;
        // Each word is both the raw value and the ending of two text keys: quiet gives
        // settings.notifications.pressure.quiet and settings.notifications.pressureHint.quiet. A
        // new level needs both texts and a word that fromRaw knows.
        for (const char *raw : {"quiet", "balanced", "active"}) {
            const QString name = QString::fromLatin1(raw);
            pressures.append({raw, t(QStringLiteral("settings.notifications.pressure.") + name),
                t(QStringLiteral("settings.notifications.pressureHint.") + name)});
        }
        rowsOf(pressure, pressures, toRaw(NotifySettingsStore::pressure()), [this](const QString &raw) {
            NotifySettingsStore::setPressure(fromRaw<NotifyPressure>(raw).value_or(NotifyPressure::Balanced));
            pushNotify();
        });
    });

    // Built straight into the column and not as a block: a rebuild would delete the fields, losing
    // half-typed text and leaving m_quietStart and m_quietEnd dangling. Its place on the page
    // comes from standing between two addBlock calls.
    QGroupBox *quiet = SettingsPage::section(
        page->column(), t(u"settings.notifications.quietSection"), t(u"settings.notifications.quietHint"));
    const auto quietRow = [quiet, this](const QString &label, const QString &placeholder, const QString &value) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(label, quiet));
        row->addStretch(1);
        auto *field = new QLineEdit(value, quiet);
        field->setAccessibleName(label);
        field->setPlaceholderText(placeholder);
        field->setFixedWidth(72);
        field->setAlignment(Qt::AlignRight);
        // Return in either field commits the pair. The placeholder is only shown and is not part
        // of the field's text, so an untouched empty field commits as empty input.
        connect(field, &QLineEdit::returnPressed, this, &SettingsNotificationsTab::commitQuietHours);
        row->addWidget(field);
        SettingsPage::rows(quiet)->addLayout(row);
        return field;
    };
    m_quietStart
        = quietRow(t(u"settings.notifications.quietStart"), QStringLiteral("22:00"), NotifySettingsStore::quietStart());
    m_quietEnd
        = quietRow(t(u"settings.notifications.quietEnd"), QStringLiteral("07:00"), NotifySettingsStore::quietEnd());
    // Clearing a field emits no returnPressed, so the commit is called by hand, after both fields
    // are empty, and one push carries the pair.
    SettingsPage::button(quiet, t(u"settings.notifications.quietClear"), [this] {
        m_quietStart->clear();
        m_quietEnd->clear();
        commitQuietHours();
    });

    page->addBlock([this, rowsOf](QVBoxLayout *into) {
        QGroupBox *categories = SettingsPage::section(
            into, t(u"settings.notifications.categoriesSection"), t(u"settings.notifications.categoriesHint"));
        for (const CategoryRow &each : kCategories) {
            // The state comes from the tab's own copy, which setCategory updates, so a rebuilt
            // block shows the latest switch. The handler captures the member pointer, not the
            // loop's row.
            QCheckBox *box = SettingsPage::toggle(categories, t(each.label), m_prefs.*(each.field),
                [this, field = each.field](bool on) { setCategory(field, on); });
            box->setObjectName(QStringLiteral("category"));
        }
        QGroupBox *updates
            = SettingsPage::section(into, t(u"settings.updates.section"), t(u"settings.updates.sectionHint"));
        QList<Choice> policies;
        for (const char *raw : {"manual", "remind", "insist"}) {
            const QString name = QString::fromLatin1(raw);
            policies.append({raw, t(QStringLiteral("settings.updates.policy.") + name),
                t(QStringLiteral("settings.updates.policyHint.") + name)});
        }
        // The policy travels by the same push as pressure, quiet hours and categories, and is
        // stored before it for the same reason: the patch is made by NotifySettingsStore.
        rowsOf(updates, policies, toRaw(NotifySettingsStore::updatePolicy()), [this](const QString &raw) {
            NotifySettingsStore::setUpdatePolicy(fromRaw<UpdatePolicy>(raw).value_or(UpdatePolicy::Remind));
            pushNotify();
        });
        SettingsPage::button(updates, t(u"menu.notificationsCenter"), m_context.actions.onOpenNotificationsCenter);
        // A label without a switch: this group is shown for information and cannot be turned off
        // on this tab.
        QGroupBox *always = SettingsPage::section(into, t(u"settings.notifications.alwaysOnSection"));
        QLabel *critical = plainLabel(QStringLiteral("🔒 ") + t(u"settings.notifications.category.critical"), always);
        critical->setForegroundRole(QPalette::PlaceholderText);
        SettingsPage::rows(always)->addWidget(critical);
        SettingsPage::rows(always)->addWidget(
            SettingsPage::hintLabel(t(u"settings.notifications.category.criticalHint"), always));
    });
    page->column()->addStretch(1);
    // Comes last, when the page is complete. Until the reply sets m_systemStatus and queues a
    // redraw, the status row shows notDetermined.
    refreshSystemStatus();
}

void SettingsNotificationsTab::refreshSystemStatus()
{
    const auto &authorization = m_context.services.notificationAuthorization;
    if (!authorization)
        return;
    // The reply may come after the tab has been destroyed, so the callback holds a QPointer and
    // not the bare pointer.
    QPointer<SettingsNotificationsTab> self(this);
    authorization->requestStatus([self](NotificationAuthorization::Status status) {
        if (!self)
            return;
        // A status other than authorized counts as denied, so notDetermined is not set here: on
        // this tab it means that no reply has come.
        self->m_systemStatus
            = status == NotificationAuthorization::Status::authorized ? SystemStatus::authorized : SystemStatus::denied;
        self->m_page->redraw();
    });
}

void SettingsNotificationsTab::commitQuietHours()
{
    // Both bounds together, whichever field Return was pressed in.
    const QString start = NotifySettingsStore::normalizeHHMM(m_quietStart->text());
    const QString end = NotifySettingsStore::normalizeHHMM(m_quietEnd->text());
    // The normalized text goes back into the fields, so they show exactly what is stored. setText
    // emits no returnPressed, so the commit does not start itself again.
    m_quietStart->setText(start);
    m_quietEnd->setText(end);
    // Both bounds are stored before the push, so no patch is made between the two writes.
    NotifySettingsStore::setQuietStart(start);
    NotifySettingsStore::setQuietEnd(end);
    pushNotify();
}

void SettingsNotificationsTab::setCategory(bool NotificationPreferences::*field, bool on)
{
    // The copy is changed first, because the callback and cloudPatch both get m_prefs as a whole.
    // Switching tips off hands over the full set with tips false.
    m_prefs.*field = on;
    if (m_context.actions.onNotificationPreferencesChange)
        m_context.actions.onNotificationPreferencesChange(m_prefs);
    pushNotify();
}

void SettingsNotificationsTab::pushNotify()
{
    // The mark is made only when signed in, matching push, which sends nothing otherwise.
    if (m_context.services.markPreferencesChanged && m_context.authStore->isLoggedIn())
        m_context.services.markPreferencesChanged();
    // Built now and not when the token arrives, so the request carries the values as of this
    // change; a later change starts a push of its own.
    const QJsonObject patch = NotifySettingsStore::cloudPatch(m_prefs);
    // The base address is read anew for each push. The tab is passed as a QPointer, so closing it
    // does not stop a request under way.
    detach(push(this, m_context.authStore, m_context.configStore->config().apiBaseURL,
               [patch](QString base, QString token) {
                   return PreferenceDomainsClient::putDomain(PreferenceDomain::notify, patch, base, token);
               }),
        QStringLiteral("notification preferences push"));
}

void SettingsNotificationsTab::pushFields(QJsonObject fields)
{
    if (m_context.services.markPreferencesChanged && m_context.authStore->isLoggedIn())
        m_context.services.markPreferencesChanged();
    // Takes the same path as pushNotify with another request. The fields are captured by value,
    // since they are sent only after the wait for a token.
    detach(push(this, m_context.authStore, m_context.configStore->config().apiBaseURL,
               [fields](QString base, QString token) {
                   return UserPreferencesClient::savePreferences(fields, base, token);
               }),
        QStringLiteral("notes preferences push"));
}

} // namespace murmela

#include "moc_SettingsNotificationsTab.cpp"
