/*
 * Feeds English and Russian phrases to the reminder parser and compares the resulting draft, or
 * the lack of one, with the expected due time and text. The parser asks a date detector first and
 * turns to its own spoken rules when the detector gives no usable date. The two paths treat the
 * text differently: a detected phrase is cut out of it, while the spoken rules remove just the
 * "remind me" prefix. The first two tables cover one path each with the parser's usual detector,
 * and the last tests put in a detector of their own to fix exactly what is matched. All of them
 * end in compareParsed().
 */
#include <QtTest>

#include "notes/reminders/ReminderNLParser.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Every case reads days and hours in one zone with summer time, whatever the machine's zone.
const QTimeZone kZone("Europe/Berlin");
// A Thursday.
const QString kNoon = u"2026-12-17 12:00:00"_s;

// Reads a wall-clock time, with or without seconds, as a time in the test zone.
QDateTime local(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!date.isValid())
        date = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm"_s);
    // Setting the zone after parsing keeps the date and hour as written and changes the instant.
    // Converting with toTimeZone() would instead shift 12:00 by the distance between the machine's
    // zone and Berlin.
    date.setTimeZone(kZone);
    return date;
}

// The draft the parser must give: only text and date differ from a fresh draft.
ReminderDraft expectedDraft(const QString &text, const QDateTime &date)
{
    ReminderDraft draft;
    draft.text = text;
    draft.date = date;
    return draft;
}

// An empty due time means that no draft may come back. A failed check returns from this helper and
// not from its caller, so the caller goes on to its next statement.
void compareParsed(const std::optional<ReminderDraft> &draft, const QString &due, const QString &text)
{
    if (due.isEmpty()) {
        // The date of an unwanted draft goes into the failure message, since it tells which rule
        // matched.
        QVERIFY2(!draft, qPrintable(draft ? draft->date.toString(Qt::ISODate) : QString()));
        return;
    }
    QVERIFY(draft);
    QCOMPARE(draft->date.toTimeZone(kZone), local(due));
    QCOMPARE(draft->text, text);
    // Comparing whole drafts also catches a parser that fills in another field, such as the
    // recurrence or the channels.
    QVERIFY(*draft == expectedDraft(text, local(due)));
}

// Shared by two tables. Their rows must stream the values in this order: phrase, reference, due
// time, draft text.
void addColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reference"); // local time in the test zone
    QTest::addColumn<QString>("due"); // local time; empty: no reminder
    QTest::addColumn<QString>("draftText");
}

} // namespace

class TestReminderNLParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The zone is looked up by its id in the time zone data at hand. If it were missing, every
    // expected time would be invalid, so the run stops here with one clear failure.
    void initTestCase() { QVERIFY(kZone.isValid()); }

    // Phrases the date detector leaves to the spoken rules, through the parser as the app makes it.
    void spokenRules_data()
    {
        addColumns();

        QTest::newRow("empty") << "" << kNoon << ""
                               << "";
        QTest::newRow("blanks only") << " \n\t " << kNoon << ""
                                     << "";
        QTest::newRow("not a reminder") << "buy milk" << kNoon << ""
                                        << "";
        QTest::newRow("number without a time word") << "call 5 people" << kNoon << ""
                                                    << "";

        // Hours from the reference, only the prefix removed from the text.
        QTest::newRow("через 2 часа") << u"напомни через 2 часа купить хлеб"_s << kNoon << "2026-12-17 14:00"
                                      << u"через 2 часа купить хлеб"_s;
        QTest::newRow("через 3 ч") << u"через 3 ч полить цветы"_s << kNoon << "2026-12-17 15:00"
                                   << u"через 3 ч полить цветы"_s;
        // 168 hours is seven days and is still accepted, while 200 hours in the next row gives no
        // reminder at all instead of being cut down to a limit.
        QTest::newRow("in 168 hours") << "in 168 hours renew" << kNoon << "2026-12-24 12:00"
                                      << "in 168 hours renew";
        QTest::newRow("in 200 hours") << "in 200 hours water the plants" << kNoon << ""
                                      << "";
        QTest::newRow("in 0 hours") << "in 0 hours" << kNoon << ""
                                    << "";
        // Both rules could match. Hours from noon give 14:00 today, whereas "at 9" would have
        // given 09:00 tomorrow.
        QTest::newRow("hours rule before time rule") << "in 2 hours at 9" << kNoon << "2026-12-17 14:00"
                                                     << "in 2 hours at 9";
        // Real hours across the switch to summer time, but calendar days keep the wall clock.
        QTest::newRow("in 24 hours over summer time") << "in 24 hours pay"
                                                      << "2026-03-28 12:00"
                                                      << "2026-03-29 13:00"
                                                      << "in 24 hours pay";
        // The clock skips an hour that night, so 09:00 is 20 real hours after noon although the
        // wall clock moves by 21. Counting in seconds would land on 10:00.
        QTest::newRow("tomorrow over summer time") << "tomorrow at 9 gym"
                                                   << "2026-03-28 12:00"
                                                   << "2026-03-29 09:00"
                                                   << "tomorrow at 9 gym";

        // Times of day, with the day words and the evening words anywhere in the phrase.
        QTest::newRow("завтра в 9 вечера") << u"завтра в 9 вечера позвонить маме"_s << kNoon << "2026-12-18 21:00"
                                           << u"завтра в 9 вечера позвонить маме"_s;
        QTest::newRow("послезавтра в 7:30")
            << u"послезавтра в 7:30 пробежка"_s << kNoon << "2026-12-19 07:30" << u"послезавтра в 7:30 пробежка"_s;
        QTest::newRow("day after tomorrow at 7:30") << "day after tomorrow at 7:30 run" << kNoon << "2026-12-19 07:30"
                                                    << "day after tomorrow at 7:30 run";
        // A bare 5 is taken as 05:00, without guessing the afternoon.
        QTest::newRow("tomorrow at 5") << "tomorrow at 5 call Ann" << kNoon << "2026-12-18 05:00"
                                       << "tomorrow at 5 call Ann";
        // "Tomorrow" counts from the calendar day of the reference. One minute before midnight it
        // still means the 18th, not 24 hours later.
        QTest::newRow("tomorrow at 3 pm, late reference") << "tomorrow at 3 pm review"
                                                          << "2026-12-17 23:59"
                                                          << "2026-12-18 15:00"
                                                          << "tomorrow at 3 pm review";
        QTest::newRow("5pm still ahead") << "call mom at 5pm"
                                         << "2026-12-17 10:00"
                                         << "2026-12-17 17:00"
                                         << "call mom at 5pm";
        // With no day word, an hour that has passed moves to the next day: at 18:00 the phrase
        // means 17:00 on the 18th, while at 10:00 it meant the same day.
        QTest::newRow("5pm passed") << "call mom at 5pm"
                                    << "2026-12-17 18:00"
                                    << "2026-12-18 17:00"
                                    << "call mom at 5pm";
        // The hour is compared with seconds included: 09:00:00 lies before 09:00:30, so it counts
        // as passed.
        QTest::newRow("at 9 half a minute late") << "at 9"
                                                 << "2026-12-17 09:00:30"
                                                 << "2026-12-18 09:00"
                                                 << "at 9";
        // The hour 12 is kept as it is with "am". The reference is 10:00, so noon is still ahead
        // on the same day.
        QTest::newRow("12 am stays noon") << "meeting at 12 am"
                                          << "2026-12-17 10:00"
                                          << "2026-12-17 12:00"
                                          << "meeting at 12 am";
        QTest::newRow("prefix of any case") << "REMIND ME at 8 stretch"
                                            << "2026-12-17 07:00"
                                            << "2026-12-17 08:00"
                                            << "at 8 stretch";
        QTest::newRow("Напомни в 10 утра")
            << u"Напомни в 10 утра зарядка"_s << kNoon << "2026-12-18 10:00" << u"в 10 утра зарядка"_s;
        // The preposition may follow a blank in the middle of the phrase. 05:00 has passed by
        // noon, hence the next day.
        QTest::newRow("в 5 after a blank") << u"позвонить в 5"_s << kNoon << "2026-12-18 05:00" << u"позвонить в 5"_s;
        // An hour or minute out of range gives no reminder. It is neither wrapped, as 25 to 01:00,
        // nor cut to the last valid value.
        QTest::newRow("hour past 23") << "at 25 sleep" << kNoon << ""
                                      << "";
        QTest::newRow("minute past 59") << "at 9:75 sleep" << kNoon << ""
                                        << "";

        // "at", "в" and "in" must start a word.
        QTest::newRow("chat 5") << "chat 5 with Bob" << kNoon << ""
                                << "";
        QTest::newRow("chat 5pm") << "chat 5pm with Bob" << kNoon << ""
                                  << "";
        // The surname ends in the letter "в", so a rule that looked just for that letter and a
        // number would read 5 as an hour.
        QTest::newRow("Иванов 5") << u"позвонить Иванов 5"_s << kNoon << ""
                                  << "";
    }

    void spokenRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, reference);
        QFETCH(QString, due);
        QFETCH(QString, draftText);
        compareParsed(ReminderNLParser(kZone).parse(text, local(reference)), due, draftText);
        // Without a detector the spoken rules answer the same.
        compareParsed(ReminderNLParser(kZone, {}).parse(text, local(reference)), due, draftText);
    }

    // Weekdays and calendar dates, which the detector finds; the phrase leaves the text.
    void detectedDates_data()
    {
        addColumns();

        // The preposition belongs to the detected phrase, so "on friday at 5pm" leaves the text as
        // a whole.
        QTest::newRow("on friday at 5pm") << "call mom on friday at 5pm" << kNoon << "2026-12-18 17:00"
                                          << "call mom";
        // A date without a time is due at 09:00. The colon was not part of the phrase and stays in
        // the text.
        QTest::newRow("weekday alone") << "Friday: call mom" << kNoon << "2026-12-18 09:00"
                                       << ": call mom";
        // The reference is itself a Thursday at noon. Without a time the weekday means a week
        // later, the 24th; with 18:00, in the next row, it is still today; with 08:00, which has
        // passed, it is the 24th again.
        QTest::newRow("today's weekday, no time") << "thursday gym" << kNoon << "2026-12-24 09:00"
                                                  << "gym";
        QTest::newRow("today's weekday, time ahead") << "thursday at 6pm gym" << kNoon << "2026-12-17 18:00"
                                                     << "gym";
        QTest::newRow("today's weekday, time passed") << "thursday 8:00 gym" << kNoon << "2026-12-24 08:00"
                                                      << "gym";
        // "Next" is the coming Monday, four days after the Thursday reference, and not the Monday
        // of the week after that.
        QTest::newRow("next monday") << "next monday standup" << kNoon << "2026-12-21 09:00"
                                     << "standup";
        // 3 March 2026 lies before the reference, so a date without a year rolls on to 2027. The
        // time may stand in front of the date and is still part of the same phrase.
        QTest::newRow("time before the date") << "at 17:30 on March 3 dentist" << kNoon << "2027-03-03 17:30"
                                              << "dentist";
        QTest::newRow("month, day and year") << "dentist March 3, 2028" << kNoon << "2028-03-03 09:00"
                                             << "dentist";
        QTest::newRow("day of month") << "pay rent on 1st of January" << kNoon << "2027-01-01 09:00"
                                      << "pay rent";
        QTest::newRow("ISO date") << "renew passport 2027-02-01" << kNoon << "2027-02-01 09:00"
                                  << "renew passport";
        QTest::newRow("в пятницу в 9 вечера")
            << u"в пятницу в 9 вечера позвонить маме"_s << kNoon << "2026-12-18 21:00" << u"позвонить маме"_s;
        QTest::newRow("напомни в понедельник")
            << u"напомни в понедельник купить хлеб"_s << kNoon << "2026-12-21 09:00" << u"купить хлеб"_s;
        // The word "дня" puts the hour in the afternoon, so 3 becomes 15:00.
        QTest::newRow("во вторник") << u"Во вторник в 3 дня созвон"_s << kNoon << "2026-12-22 15:00" << u"созвон"_s;
        QTest::newRow("12 марта 2027 года")
            << u"12 марта 2027 года день рождения"_s << kNoon << "2027-03-12 09:00" << u"день рождения"_s;
        QTest::newRow("25 декабря в 10:00")
            << u"отчёт 25 декабря в 10:00"_s << kNoon << "2026-12-25 10:00" << u"отчёт"_s;
        // Dotted dates are read day first: 12 March, not 3 December.
        QTest::newRow("dotted date") << u"12.03.2027 врач"_s << kNoon << "2027-03-12 09:00" << u"врач"_s;

        // Dates that give nothing leave the phrase to the spoken rules.
        QTest::newRow("no such day") << "31 February call" << kNoon << ""
                                     << "";
        // A bad time spoils the whole match. The phrase does not fall back to Friday at 09:00.
        QTest::newRow("no such time") << "friday at 25" << kNoon << ""
                                      << "";
        // A date that names its year is never rolled forward, unlike "March 3" above.
        QTest::newRow("date passed") << "call on 2026-12-01" << kNoon << ""
                                     << "";
        // The passed date is given up, and the spoken rules then find "at 9". Noon is past nine,
        // so the result is tomorrow, and the text keeps the whole phrase, old date included.
        QTest::newRow("date passed, time rule") << "2026-12-01 at 9 call" << kNoon << "2026-12-18 09:00"
                                                << "2026-12-01 at 9 call";
        QTest::newRow("weekday inside a word") << "fridays call" << kNoon << ""
                                               << "";
    }

    void detectedDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, reference);
        QFETCH(QString, due);
        QFETCH(QString, draftText);
        compareParsed(ReminderNLParser(kZone).parse(text, local(reference)), due, draftText);
    }

    // How the text is built around whatever phrase a detector matched.
    void textAroundTheDetectedPhrase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase"); // what the detector matches
        QTest::addColumn<qint64>("offset"); // its date, seconds from the reference
        QTest::addColumn<QString>("due"); // local time; the reference is kNoon
        QTest::addColumn<QString>("draftText");

        // Three things go: the prefix, the detected phrase and the "to" left at the start.
        QTest::newRow("prefix and filler") << "Remind me tomorrow to call Anna"
                                           << "tomorrow" << qint64(86400) << "2026-12-18 12:00"
                                           << "call Anna";
        // The filler "about" is removed from the middle, but the blanks on both sides of it
        // remain, hence the double space in the expected text.
        QTest::newRow("inner spaces stay") << "Remind me tomorrow to call Anna about the contract"
                                           << "tomorrow" << qint64(86400) << "2026-12-18 12:00"
                                           << "call Anna  the contract";
        // Cutting the phrase would leave nothing, so the phrase itself becomes the text.
        QTest::newRow("only the date") << " tomorrow "
                                       << "tomorrow" << qint64(86400) << "2026-12-18 12:00"
                                       << "tomorrow";
        QTest::newRow("final full stop") << "Submit report. tomorrow"
                                         << "tomorrow" << qint64(86400) << "2026-12-18 12:00"
                                         << "Submit report";
        // The comma left at the start is dropped, and the text is not trimmed again after that.
        QTest::newRow("blank after the comma stays") << "tomorrow, pay rent"
                                                     << "tomorrow" << qint64(86400) << "2026-12-18 12:00"
                                                     << " pay rent";
        // "atone" and "ontology" begin with the letters of "at" and "on". Removing fillers without
        // checking word boundaries would damage both.
        QTest::newRow("filler only as whole words") << "Tonight: atone, ontology"
                                                    << "Tonight" << qint64(3600) << "2026-12-17 13:00"
                                                    << ": atone, ontology";
        // With the -60 row at the end of this table it marks the limit: 59 seconds back is
        // accepted and keeps its past time, a full 60 is not.
        QTest::newRow("a minute late still counts") << "call Bob now"
                                                    << "now" << qint64(-59) << "2026-12-17 11:59:01"
                                                    << "call Bob";
        // Further back the spoken rules read the phrase instead.
        QTest::newRow("past date ignored") << "tomorrow at 3 pm review"
                                           << "tomorrow" << qint64(-61) << "2026-12-18 15:00"
                                           << "tomorrow at 3 pm review";
        QTest::newRow("a whole minute late, nothing spoken") << "call Bob now"
                                                             << "now" << qint64(-60) << ""
                                                             << "";
    }

    void textAroundTheDetectedPhrase()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(qint64, offset);
        QFETCH(QString, due);
        QFETCH(QString, draftText);
        const auto detector = [&](const QString &trimmed, const QDateTime &reference, const QTimeZone &zone) {
            // The position is found in the text the parser hands over, because the parser cuts the
            // match out by this offset. For " tomorrow " the start depends on whether the blanks
            // were trimmed first.
            const qsizetype start = trimmed.indexOf(phrase);
            // Refusing any other zone makes the rows fail if the parser does not pass on the zone
            // it was built with.
            if (start < 0 || zone != kZone)
                return std::optional<ReminderDateMatch>();
            return std::optional(ReminderDateMatch {start, phrase.size(), reference.addSecs(offset)});
        };
        compareParsed(ReminderNLParser(kZone, detector).parse(text, local(kNoon)), due, draftText);
    }

    void matchWithoutDateFallsToSpokenRules()
    {
        const auto detector = [](const QString &text, const QDateTime &, const QTimeZone &) {
            // The match covers the whole text but carries no date. If the parser cut it out
            // anyway, the text would be lost; it must drop the match and let the spoken rules read
            // "tomorrow at 5".
            return std::optional(ReminderDateMatch {0, text.size(), std::nullopt});
        };
        compareParsed(ReminderNLParser(kZone, detector).parse(u"tomorrow at 5 run"_s, local(kNoon)),
            u"2026-12-18 05:00"_s, u"tomorrow at 5 run"_s);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestReminderNLParser)
#include "tst_remindernlparser.moc"
