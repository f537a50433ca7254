/*
 * Tests the parts behind the assistant's sections without a window: brief templates, reminder
 * scheduling, the menu's short summary, episodes grouped by day and the choice of a persona's
 * voice. Templates are built from JSON and compared after being written back. Reminders run on a
 * fake clock with a recording notification center, so moving the clock stands in for waiting, and
 * a second scheduler on the same file stands in for a restart. The remaining tests pass plain
 * values to helpers and compare the results, with the time zone fixed before the first test.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>

#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "platform/NotificationAuthorization.h"
#include "self/briefs/SelfBriefScheduler.h"
#include "self/briefs/SelfBriefTemplate.h"
#include "self/briefs/SelfMenuGlance.h"
#include "self/episodes/SelfEpisodesCluster.h"
#include "self/personas/PersonaVoices.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "SelfTestHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The fixed keys are those a template must have to decode; only the two lists differ from test to
// test.
QJsonObject sectionsWireTemplate(const QJsonArray &sources, const QJsonArray &sections)
{
    return {{u"id"_s, u"mine"_s}, {u"name"_s, u"Mine"_s}, {u"description"_s, u"d"_s}, {u"sources"_s, sources},
        {u"sections"_s, sections}, {u"is_builtin"_s, false}};
}

// Passes the raw object beside the decoded record, so elements of unknown type can be sent back as
// they came. The decoding result is dereferenced directly, so the object given must be one that
// decodes.
SelfBriefTemplate sectionsFromWire(const QJsonObject &wire)
{
    return SelfBriefTemplate::fromAPI(*json::decode<SelfClient::BriefTemplateAPI>(wire), wire);
}

// Answers at once, as the desktop's service would.
class SectionsAuthorization final : public NotificationAuthorization
{
public:
    Status status = Status::authorized;
    int asked = 0;
    // Calls done before returning, so a test can read the pending reminders on the line right
    // after it schedules them.
    void requestStatus(std::function<void(Status)> done) override
    {
        ++asked;
        done(status);
    }
    bool openSettings() override { return false; }
};

// What a scheduler needs, held together for one test. Members are destroyed in reverse order, so
// the scheduler, declared last, goes first, while the clock, the folder and the center it was
// given still exist.
struct ReminderRig
{
    TempHome home;
    // A Wednesday morning, local time.
    FakeClock clock {QDateTime(QDate(2026, 12, 16), QTime(8, 0))};
    std::shared_ptr<self::RecordingCenter> center = std::make_shared<self::RecordingCenter>();
    std::shared_ptr<SectionsAuthorization> authorization = std::make_shared<SectionsAuthorization>();
    std::unique_ptr<SelfBriefScheduler> scheduler;

    ReminderRig()
    {
        // The switch is static and not part of the rig, so it is set here before the first
        // scheduler is made and does not depend on what an earlier test left.
        SelfBriefScheduler::setRemindersOn(true);
        scheduler = make();
    }
    // Uses the same clock, file and center on each call, so a second scheduler finds what the
    // first one stored, as after a restart.
    std::unique_ptr<SelfBriefScheduler> make()
    {
        return std::make_unique<SelfBriefScheduler>(clock, home.filePath(u"reminders.json"_s), center, authorization);
    }
    // Gives identifier and time in one line, such as "self.brief.daily Wed 2026-12-16 09:00", in
    // the order the scheduler lists them.
    QStringList pendingLines() const
    {
        QStringList lines;
        for (const NotificationScheduler::Pending &pending : scheduler->pending())
            lines.append(pending.request.identifier + u' ' + pending.fireAt.toString(u"ddd yyyy-MM-dd HH:mm"_s));
        return lines;
    }
};

SelfClient::Episode sectionsEpisode(const QString &id, const QString &occurredAt)
{
    SelfClient::Episode episode;
    episode.id = id;
    episode.kind = u"note"_s;
    episode.title = id;
    episode.occurred_at = occurredAt;
    return episode;
}

// Flattens the clusters to texts such as "2026-12-16:night,padded", so one comparison checks the
// days, their order and the order inside a day.
QStringList clusterShape(const QList<EpisodeDayCluster> &clusters)
{
    QStringList shape;
    for (const EpisodeDayCluster &cluster : clusters) {
        QStringList ids;
        for (const SelfClient::Episode &episode : cluster.items)
            ids.append(episode.id);
        shape.append(cluster.key + u':' + ids.join(u','));
    }
    return shape;
}

} // namespace

class TestSelfSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Days are the user's: the grouping tests run in a zone east of UTC.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone need not affect a zone it
        // has already loaded.
        tzset();
    }

    // Elements of types this version does not know go back exactly as they came; known ones take
    // their defaults.
    void templatesFromTheWire_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<bool>("isSource");
        QTest::addColumn<QJsonObject>("sentBack");
        const QJsonObject unknownSource {{u"type"_s, u"weather"_s}, {u"days"_s, 3}, {u"city"_s, u"Oslo"_s}};
        // "Calendar" with a capital is not the known type "calendar", so it counts as unknown and
        // keeps its today of false.
        const QJsonObject capitalCalendar {{u"type"_s, u"Calendar"_s}, {u"today"_s, false}};
        const QJsonObject unknownSection {{u"type"_s, u"haiku"_s}, {u"lines"_s, 3}};
        QTest::newRow("unknown source kept raw") << unknownSource << true << unknownSource;
        QTest::newRow("type names are exact") << capitalCalendar << true << capitalCalendar;
        QTest::newRow("unknown section kept raw") << unknownSection << false << unknownSection;
        // A summary that names no length gets 150 words when it comes with its raw object.
        QTest::newRow("summary without its words") << QJsonObject {{u"type"_s, u"summary"_s}} << false
                                                   << QJsonObject {{u"type"_s, u"summary"_s}, {u"max_words"_s, 150}};
        QTest::newRow("notebook without its id")
            << QJsonObject {{u"type"_s, u"mind_notebook"_s}} << true
            << QJsonObject {{u"type"_s, u"mind_notebook"_s}, {u"notebook_id"_s, u""_s}, {u"title"_s, u""_s}};
        // days and query do not belong to a calendar source and are dropped, while the missing
        // today is filled in as true.
        QTest::newRow("calendar sends only its flag") << QJsonObject {{u"type"_s, u"calendar"_s}, {u"days"_s, 4},
            {u"query"_s, u"q"_s}} << true << QJsonObject {{u"type"_s, u"calendar"_s}, {u"today"_s, true}};
    }

    void templatesFromTheWire()
    {
        QFETCH(QJsonObject, element);
        QFETCH(bool, isSource);
        QFETCH(QJsonObject, sentBack);
        // The element stands alone in its list and the other list is empty, so the comparison
        // below needs to look at one array only.
        const QJsonObject wire = isSource ? sectionsWireTemplate({element}, {}) : sectionsWireTemplate({}, {element});
        const QJsonObject back = sectionsFromWire(wire).toWire();
        QCOMPARE(back.value(isSource ? u"sources"_s : u"sections"_s).toArray(), QJsonArray {sentBack});
    }

    // Without the object it came as, the record alone is normalised as the service expects.
    void templatesFromTheRecordAlone()
    {
        const QJsonObject wire = sectionsWireTemplate(
            {QJsonObject {{u"type"_s, u"weather"_s}, {u"days"_s, 3}}, QJsonObject {{u"type"_s, u"Calendar"_s}}},
            {QJsonObject {{u"type"_s, u"haiku"_s}}});
        // Called without the raw object, so unknown types cannot be kept. The source weather
        // becomes insights and keeps its 3 days, Calendar has none and gets 7, and haiku becomes a
        // summary of 120 words, not the 150 used when the raw object is there.
        const SelfBriefTemplate made = SelfBriefTemplate::fromAPI(*json::decode<SelfClient::BriefTemplateAPI>(wire));
        QCOMPARE(made.sources.size(), 2);
        QCOMPARE(made.sources.at(0).kind, BriefSource::Kind::insights);
        QCOMPARE(made.sources.at(0).days, 3);
        QCOMPARE(made.sources.at(1).days, 7);
        QCOMPARE(made.sections.at(0).kind, BriefSection::Kind::summary);
        QCOMPARE(made.sections.at(0).maxWords, 120);
    }

    void bareTemplateSendsEmptyLists()
    {
        const QJsonObject wire {{u"id"_s, u"t"_s}, {u"name"_s, u"T"_s}, {u"description"_s, u""_s}};
        const QJsonObject back = sectionsFromWire(wire).toWire();
        // value() gives an undefined value for a missing key, which is not equal to an empty
        // array. The check therefore shows that the key is really sent.
        QCOMPARE(back.value(u"sources"_s), QJsonValue(QJsonArray()));
        QCOMPARE(back.value(u"sections"_s), QJsonValue(QJsonArray()));
        QCOMPARE(back.value(u"is_builtin"_s), QJsonValue(false));
    }

    void ownJsonForm_data()
    {
        QTest::addColumn<QJsonObject>("source");
        QTest::addColumn<bool>("decodes");
        // This form spells the key notebookId, where the service's form has notebook_id. It is
        // also stricter: a missing id is refused here, while from the wire it becomes an empty
        // text.
        QTest::newRow("notebook needs notebookId") << QJsonObject {{u"type"_s, u"mind_notebook"_s}} << false;
        QTest::newRow("notebook") << QJsonObject {{u"type"_s, u"mind_notebook"_s}, {u"notebookId"_s, u"n"_s}} << true;
        QTest::newRow("notes need a query") << QJsonObject {{u"type"_s, u"notes_query"_s}} << false;
        QTest::newRow("mail without unread") << QJsonObject {{u"type"_s, u"mail"_s}} << true;
        QTest::newRow("unknown type") << QJsonObject {{u"type"_s, u"weather"_s}} << false;
    }

    void ownJsonForm()
    {
        QFETCH(QJsonObject, source);
        QFETCH(bool, decodes);
        QJsonObject object {{u"id"_s, u"t"_s}, {u"name"_s, u"T"_s}, {u"description"_s, u""_s},
            {u"sources"_s, QJsonArray {source}}, {u"sections"_s, QJsonArray {QJsonObject {{u"type"_s, u"summary"_s}}}},
            {u"is_builtin"_s, true}};
        QString error;
        const std::optional<SelfBriefTemplate> made = SelfBriefTemplate::fromJSON(object, &error);
        QCOMPARE(made.has_value(), decodes);
        // The error text and the result go together: a template leaves the text empty, a refusal
        // fills it.
        QCOMPARE(error.isEmpty(), decodes);
        if (!made)
            return;
        QCOMPARE(made->sections.at(0).maxWords, 150);
        // Holds for both rows that decode, the notebook as well as the mail source, since unread
        // defaults to true when it is not given.
        QCOMPARE(made->sources.at(0).unread, true);
        // Writing the template in its own form and reading it back must give an equal one,
        // defaults included.
        QCOMPARE(SelfBriefTemplate::fromJSON(made->toJSON()), made);
    }

    void remindersScheduledTwiceStayTwo()
    {
        ReminderRig rig;
        rig.scheduler->scheduleDefaults();
        // The second call replaces the reminders of the first, as their identifiers are the same.
        // At 08:00 on Wednesday the daily one is still due at 09:00 that day, the weekly one on
        // Friday at 17:00.
        rig.scheduler->scheduleDefaults();
        QCOMPARE(rig.pendingLines(),
            (QStringList {u"self.brief.daily Wed 2026-12-16 09:00"_s, u"self.brief.weekly Fri 2026-12-18 17:00"_s}));
        // 07:30 has already passed on the clock's Wednesday, so the first reminder falls on
        // Thursday. The weekly one is left as it was.
        rig.scheduler->scheduleDailyBrief(7, 30);
        QCOMPARE(rig.pendingLines(),
            (QStringList {u"self.brief.daily Thu 2026-12-17 07:30"_s, u"self.brief.weekly Fri 2026-12-18 17:00"_s}));
        const UserNotificationRequest weekly = rig.scheduler->pending().constLast().request;
        QCOMPARE(weekly.userInfo.value(u"deepLink"_s).toString(), u"murmela://self/brief/weekly"_s);
        QCOMPARE(weekly.title, uitext::t(u"self.brief.weekly.title"));
        rig.scheduler->cancelAll();
        QVERIFY(rig.scheduler->pending().isEmpty());
    }

    // "Authorised" is the service answering; with none nothing is armed, and an off switch wins.
    void remindersNeedTheServiceAndTheSwitch()
    {
        ReminderRig rig;
        rig.authorization->status = NotificationAuthorization::Status::denied;
        rig.scheduler->scheduleDefaults();
        QVERIFY(rig.scheduler->pending().isEmpty());
        rig.authorization->status = NotificationAuthorization::Status::authorized;
        // Access is granted again before this, so the empty list checked below can come only from
        // the switch.
        SelfBriefScheduler::setRemindersOn(false);
        rig.scheduler->scheduleDefaults();
        QVERIFY(rig.scheduler->pending().isEmpty());
        // The setting outlives the rig, so the test puts it back on.
        SelfBriefScheduler::setRemindersOn(true);
    }

    // Each delivery arms the next: a week of Fridays, one weekly reminder each.
    void weeklyReminderRepeats()
    {
        ReminderRig rig;
        // The first argument is the weekday, and 6 gives Friday here, so days count from Sunday as
        // 1. QDate::dayOfWeek() counts Friday as 5 and cannot be passed in directly.
        rig.scheduler->scheduleWeeklyBrief(6, 17, 0);
        QStringList shown;
        for (int week = 0; week < 4; ++week) {
            // Moving the clock to the due time delivers the reminder and arms the next one, which
            // the following pass then reads as the first pending entry.
            rig.clock.set(rig.scheduler->pending().constFirst().fireAt);
            shown.append(rig.clock.now().toString(u"ddd dd HH:mm"_s));
        }
        QCOMPARE(shown, (QStringList {u"Fri 18 17:00"_s, u"Fri 25 17:00"_s, u"Fri 01 17:00"_s, u"Fri 08 17:00"_s}));
        // The texts above come from the clock; this count shows that the center really got one
        // notification for each of the four Fridays.
        QCOMPARE(rig.center->requests.size(), 4);
        QCOMPARE(rig.pendingLines(), QStringList {u"self.brief.weekly Fri 2027-01-15 17:00"_s});
    }

    // Closed over three days: the next launch shows the daily reminder once, late, and arms the next.
    void missedReminderComesOnceLate()
    {
        ReminderRig rig;
        rig.scheduler->scheduleDailyBrief(9, 0);
        // The old scheduler goes before the clock moves, or it would deliver the reminders itself
        // as the time passes.
        rig.scheduler.reset();
        rig.clock.set(QDateTime(QDate(2026, 12, 19), QTime(12, 0)));
        rig.scheduler = rig.make();
        // Four daily times have passed by noon on the 19th, those of the 16th, 17th, 18th and
        // 19th. They are shown as one notification, and the next is set for the 20th.
        rig.scheduler->restore();
        QCOMPARE(rig.center->requests.size(), 1);
        QCOMPARE(rig.center->requests.constFirst().identifier, u"self.brief.daily"_s);
        QCOMPARE(rig.pendingLines(), QStringList {u"self.brief.daily Sun 2026-12-20 09:00"_s});
    }

    void switchedOffRemindersAreNotRestored()
    {
        ReminderRig rig;
        rig.scheduler->scheduleDefaults();
        SelfBriefScheduler::setRemindersOn(false);
        // The reminders were stored while the switch was on, so the new scheduler has something to
        // restore and must leave it alone.
        rig.scheduler = rig.make();
        rig.scheduler->restore();
        QVERIFY(rig.scheduler->pending().isEmpty());
        SelfBriefScheduler::setRemindersOn(true);
    }

    void glanceTruncation_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("glance");
        const QString seventyTwo = QString(72, u'a');
        QTest::newRow("72 whole") << seventyTwo << seventyTwo;
        // The limit of 72 includes the ellipsis: 71 letters are kept and the mark takes the last
        // place.
        QTest::newRow("73 cut") << QString(73, u'b') << QString(71, u'b') + u"…"_s;
        QTest::newRow("two lines") << u"First line.\n\n  Second line."_s << u"First line. Second line."_s;
        // The em space U+2003 counts as white space along with the ASCII ones, so nothing is left.
        QTest::newRow("blank") << u" \n\t\u2003"_s << QString();
        const QString emoji = u"👩‍💻"_s;
        QString emojis;
        for (int i = 0; i < 73; ++i)
            emojis += emoji;
        // One such emoji is five UTF-16 units but counts as one character. The expected text is 71
        // * 5 = 355 units and the ellipsis; cutting by units would split an emoji.
        QTest::newRow("emoji") << emojis << emojis.left(emoji.size() * 71) + u"…"_s;
        const QString accented = u"e\u0301"_s;
        // The letter and its accent are two code points and count as one character, so no accent
        // is cut off its letter.
        QTest::newRow("combining marks") << accented.repeated(73) << accented.repeated(71) + u"…"_s;
        // The text has 73 characters, and the 71st is the space. It is kept in front of the
        // ellipsis, not trimmed.
        QTest::newRow("space before the cut stays") << QString(70, u'c') + u" dd"_s << QString(70, u'c') + u" …"_s;
    }

    void glanceTruncation()
    {
        QFETCH(QString, summary);
        QFETCH(QString, glance);
        QCOMPARE(SelfMenuGlance::truncate(summary, SelfMenuGlance::kMaxLength), glance);
    }

    void glanceCallsBackOnChangesOnly()
    {
        SelfMenuGlance glance;
        int changes = 0;
        const auto count = [&changes] { ++changes; };
        glance.adoptSummary(u"A calm week"_s, count);
        // White space is collapsed before the comparison, so this is the same summary and does not
        // call back.
        glance.adoptSummary(u"A  calm\nweek"_s, count);
        QCOMPARE(changes, 1);
        QCOMPARE(glance.snippet(), std::optional(u"A calm week"_s));
        // A blank summary removes the snippet, which is the second and last change; clear and the
        // empty text after it find nothing left to remove.
        glance.adoptSummary(u"   "_s, count);
        QCOMPARE(glance.snippet(), std::nullopt);
        glance.clear(count);
        glance.adoptSummary(u""_s, count);
        QCOMPARE(changes, 2);
    }

    void internetDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("zone letter") << u"2025-03-05T10:00:00Z"_s << true;
        QTest::newRow("fraction with offset") << u"2025-03-05T10:00:00.250+02:00"_s << true;
        QTest::newRow("space for the T") << u"2025-03-05 10:00:00Z"_s << false;
        QTest::newRow("no zone") << u"2025-03-05T10:00:00"_s << false;
        QTest::newRow("blank") << u""_s << false;
        // The parser does not trim. The padded episode in the grouping test still finds its day,
        // so the trimming happens in the grouping.
        QTest::newRow("padded") << u" 2025-03-05T10:00:00Z"_s << false;
    }

    void internetDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QCOMPARE(SelfEpisodesCluster::parseInternetDateTime(text).has_value(), reads);
    }

    void episodesGroupByLocalDay()
    {
        // A quarter past midnight, local time. In Berlin's winter, an hour ahead of UTC, 22:30Z is
        // 23:30 on the 15th and 23:30Z is 00:30 on the 16th, so the two fall on different days.
        const QDateTime now(QDate(2026, 12, 16), QTime(0, 15));
        // 23:30 and 00:30 in Berlin share a UTC day, not a local one.
        const QList<SelfClient::Episode> episodes {sectionsEpisode(u"no-time"_s, u"soon"_s),
            sectionsEpisode(u"evening"_s, u"2026-12-15T22:30:00Z"_s),
            sectionsEpisode(u"tomorrow"_s, u"2026-12-17T09:00:00Z"_s),
            sectionsEpisode(u"night"_s, u"2026-12-15T23:30:00Z"_s),
            sectionsEpisode(u"padded"_s, u" 2026-12-15T23:30:00Z\n"_s), sectionsEpisode(u"blank"_s, u""_s),
            sectionsEpisode(u"old"_s, u"2026-12-12T10:00:00+01:00"_s)};
        const QList<EpisodeDayCluster> clusters = SelfEpisodesCluster::groupByDay(episodes, now);
        // Days run from the newest to the oldest, whatever the order of the input. Episodes whose
        // time cannot be read, "soon" and the blank one, come last under one key and keep their
        // order.
        QCOMPARE(clusterShape(clusters),
            (QStringList {u"2026-12-17:tomorrow"_s, u"2026-12-16:night,padded"_s, u"2026-12-15:evening"_s,
                u"2026-12-12:old"_s, u"unknown:no-time,blank"_s}));
        QCOMPARE(clusters.at(1).label, uitext::t(u"self.episodes.clusterToday"));
        QCOMPARE(clusters.at(2).label, uitext::t(u"self.episodes.clusterYesterday"));
        // The group without a date has a label as well and is shown as the earlier one.
        QCOMPARE(clusters.at(4).label, uitext::t(u"self.episodes.clusterEarlier"));
        QVERIFY(SelfEpisodesCluster::groupByDay({}, now).isEmpty());
    }

    void personaVoiceChoice_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("uiLanguage");
        QTest::addColumn<QString>("chosen");
        const int calm = int(PersonaVoice::calm);
        QTest::newRow("default leaves it to the language") << int(PersonaVoice::defaultVoice) << u"de"_s << QString();
        QTest::newRow("warm is the UI language's") << int(PersonaVoice::warm) << u"de"_s << u"de/Anna"_s;
        // pt-PT stands ahead of pt-BR in the list of voices, so taking the first Portuguese voice
        // would give Joana.
        QTest::newRow("warm keeps the region") << int(PersonaVoice::warm) << u"pt-BR"_s << u"pt-BR/Luciana"_s;
        QTest::newRow("warm without a voice") << int(PersonaVoice::warm) << u"ko"_s << QString();
        // Alex comes first in the list and is English too, yet Daniel is chosen.
        QTest::newRow("professional by name") << int(PersonaVoice::professional) << u"en"_s << u"en-GB/Daniel"_s;
        QTest::newRow("energetic finds no quality") << int(PersonaVoice::energetic) << u"en"_s << QString();
        QTest::newRow("calm without whisper takes en-GB") << calm << u"de"_s << u"en-GB/Daniel"_s;
    }

    void personaVoiceChoice()
    {
        QFETCH(int, style);
        QFETCH(QString, uiLanguage);
        QFETCH(QString, chosen);
        const QList<SpeechSynthesizer::Voice> voices {{u"en-US/Alex"_s, u"Alex"_s, u"en-US"_s},
            {u"de/Anna"_s, u"Anna"_s, u"de-DE"_s}, {u"pt-PT/Joana"_s, u"Joana"_s, u"pt-PT"_s},
            {u"pt-BR/Luciana"_s, u"Luciana"_s, u"pt-BR"_s}, {u"en-GB/Daniel"_s, u"Daniel"_s, u"en-GB"_s}};
        // value_or turns "no voice" into an empty text, which is how the rows write it.
        QCOMPARE(
            PersonaVoices::speechVoiceIdentifier(PersonaVoice(style), voices, uiLanguage).value_or(QString()), chosen);
    }

    void calmPrefersAWhisper()
    {
        // The whisper is found by its name whatever the case, and it wins although the en-GB voice
        // comes first.
        const QList<SpeechSynthesizer::Voice> voices {
            {u"en-GB/Daniel"_s, u"Daniel"_s, u"en-GB"_s}, {u"en-US/Soft"_s, u"Soft WHISPER"_s, u"en-US"_s}};
        QCOMPARE(PersonaVoices::speechVoiceIdentifier(PersonaVoice::calm, voices, u"en"_s), u"en-US/Soft"_s);
        // With no voices at all there is nothing to fall back to, so the result is empty rather
        // than a made-up identifier.
        QCOMPARE(PersonaVoices::speechVoiceIdentifier(PersonaVoice::calm, {}, u"en"_s), std::nullopt);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfSections)
#include "tst_selfsections.moc"
