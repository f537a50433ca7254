/*
 * Runs a shortcut handler with a fixed clock over sample messages and checks which action, if any,
 * each one yields. The rows of parse_data drive parse: a row with an empty type expects no action,
 * and any other row is compared field by field. Expected times are derived from the same clock and
 * compared as ISO 8601 text, so the result doesn't hang on the moment of the run. A second test
 * covers labels, an icon and the removal of time words.
 */
#include <QtTest>

#include "base/Dates.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "voice/shortcuts/VoiceShortcutHandler.h"

using namespace murmela;

namespace {

// Wednesday 4 March 2026, 14:30 here.
const QDateTime kClock(QDate(2026, 3, 4), QTime(14, 30));

// Times are compared character for character, so an expected time has to be in exactly the text
// form the action carries.
QString at(const QDateTime &date)
{
    return Dates::toIso8601(date);
}

} // namespace

class TestVoiceShortcutHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("type"); // empty: no action
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("when"); // `at`, empty when absent
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("notebook");
        // Thursday 5 March, 14:30: what a reminder gets when its message names no time.
        const QString dayLater = at(kClock.addDays(1));
        // "Tomorrow" without an hour means 10:00, not the clock's 14:30 a day on.
        const QString tomorrowAt10 = at(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        QTest::newRow("blank") << u"   "_qs << QString() << QString() << QString() << QString() << QString();
        QTest::newRow("no command") << u"hello"_qs << QString() << QString() << QString() << QString() << QString();
        // With nothing after the command, the whole message becomes the text.
        QTest::newRow("remind me alone") << u"Remind me"_qs << u"remind_me"_qs << u"Remind me"_qs << dayLater
                                         << QString() << QString();
        QTest::newRow("tomorrow at 10") << u"remind me to call mom tomorrow"_qs << u"remind_me"_qs << u"call mom"_qs
                                        << tomorrowAt10 << QString() << QString();
        // The "to" stays in the text here because the time words stand between it and the command;
        // directly after the command it is dropped.
        QTest::newRow("tomorrow at 9") << u"remind me tomorrow 9am to stretch"_qs << u"remind_me"_qs << u"to stretch"_qs
                                       << at(QDateTime(QDate(2026, 3, 5), QTime(9, 0))) << QString() << QString();
        QTest::newRow("no date words") << u"  Remind me to water plants"_qs << u"remind_me"_qs << u"water plants"_qs
                                       << dayLater << QString() << QString();
        // "Remind me" matches as bare letters, so "Remind mechanic" counts too, and the message is
        // then kept whole.
        QTest::newRow("a plain prefix") << u"Remind mechanic about the car"_qs << u"remind_me"_qs
                                        << u"Remind mechanic about the car"_qs << dayLater << QString() << QString();
        // "in 2 hours" sets the time, 14:30 + 7200 s = 16:30, yet stays in the text, unlike
        // "tomorrow" above.
        QTest::newRow("the parser's date")
            << u"remind me to pay rent in 2 hours"_qs << u"remind_me"_qs << u"pay rent in 2 hours"_qs
            << at(kClock.addSecs(7200)) << QString() << QString();
        QTest::newRow("email with a message") << u"send email to Anna saying I am late"_qs << u"send_email"_qs
                                              << u"I am late"_qs << QString() << u"Anna"_qs << QString();
        // A comma in place of "saying" gives no action at all, not an email with a guessed
        // recipient.
        QTest::newRow("email stopped by a comma")
            << u"send email to Anna, I am late"_qs << QString() << QString() << QString() << QString() << QString();
        QTest::newRow("email alone") << u"send email"_qs << QString() << QString() << QString() << QString()
                                     << QString();
        // "to" may be left out, and a recipient alone is enough for an action.
        QTest::newRow("email without a message")
            << u"send email Bob"_qs << u"send_email"_qs << QString() << QString() << u"Bob"_qs << QString();
        QTest::newRow("mind alone") << u"save to mind"_qs << QString() << QString() << QString() << QString()
                                    << QString();
        // The notebook's name is taken out into its own field while the text remains the full
        // message.
        QTest::newRow("mind notebook") << u"save to mind notebook Ideas"_qs << u"save_to_mind"_qs
                                       << u"save to mind notebook Ideas"_qs << QString() << QString() << u"Ideas"_qs;
        QTest::newRow("life alone") << u"save to life"_qs << u"save_to_life"_qs << u"save to life"_qs << QString()
                                    << QString() << QString();
        QTest::newRow("life content") << u"save to life bought a bike"_qs << u"save_to_life"_qs << u"bought a bike"_qs
                                      << QString() << QString() << QString();
        // Unlike the reminder prefix, this command must end at a word's end.
        QTest::newRow("life runs into a word")
            << u"save to lifetime goals"_qs << QString() << QString() << QString() << QString() << QString();
        // The Russian command is found in mid-sentence, and the text is what follows it.
        QTest::newRow("russian life anywhere") << u"Пожалуйста, сохрани в Life идея про отпуск"_qs << u"save_to_life"_qs
                                               << u"идея про отпуск"_qs << QString() << QString() << QString();
        QTest::newRow("schedule alone") << u"schedule"_qs << QString() << QString() << QString() << QString()
                                        << QString();
        QTest::newRow("scheduled") << u"scheduled call"_qs << QString() << QString() << QString() << QString()
                                   << QString();
        // An appointment without a time falls two hours ahead, at 16:30, where a reminder falls a
        // day ahead.
        QTest::newRow("schedule in two hours") << u"schedule standup"_qs << u"schedule"_qs << u"standup"_qs
                                               << at(kClock.addSecs(7200)) << QString() << QString();
        // From Wednesday the 4th the next Monday is the 9th. The article and the date words both
        // leave the text.
        QTest::newRow("schedule on a weekday")
            << u"schedule a call on Monday at 3pm"_qs << u"schedule"_qs << u"call"_qs
            << at(QDateTime(QDate(2026, 3, 9), QTime(15, 0))) << QString() << QString();
    }
    void parse()
    {
        QFETCH(QString, message);
        QFETCH(QString, type);
        const std::optional<SelfAction> action = VoiceShortcutHandler(kClock).parseLocal(message);
        // A failed comparison returns from the test, so an action missing below this line is one
        // the row expects to be missing.
        QCOMPARE(action.has_value(), !type.isEmpty());
        if (!action)
            return;
        QCOMPARE(action->type, type);
        // An absent field and an empty one compare alike here and in the three lines below.
        QTEST(action->text.value_or(QString()), "text");
        QTEST(action->at.value_or(QString()), "when");
        QTEST(action->to.value_or(QString()), "to");
        QTEST(action->notebook.value_or(QString()), "notebook");
        // The id is checked by form alone: upper case and 36 characters, the length of a UUID
        // without braces.
        QCOMPARE(action->id, action->id.toUpper());
        QCOMPARE(action->id.size(), 36);
        // UI text keys start with "self.", so a label starting that way is a key that was never
        // turned into its text.
        QVERIFY(!action->label.startsWith(u"self."_qs));
    }

    // Labels are the UI texts formatted with the title, the recipient or the notebook.
    void labelsCarryTheirArgument()
    {
        const VoiceShortcutHandler handler(kClock);
        QCOMPARE(handler.parseLocal(u"remind me to call mom"_qs)->label,
            AppLanguageStore::fillPlaceholders(test::t(u"self.companion.remindLabel"), {u"call mom"_qs}));
        QCOMPARE(handler.parseLocal(u"send email Bob"_qs)->icon, u"envelope.fill"_qs);
        QCOMPARE(handler.parseLocal(u"save to life"_qs)->label, test::t(u"self.life.saveLabel"));
        // "at" is replaced by a space between the two already around it, hence three spaces; the
        // hour itself stays.
        QCOMPARE(VoiceShortcutHandler::stripTimeWords(u"call mom at 5pm"_qs), u"call mom   5pm"_qs);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
MURMELA_TEST_GUILESS_MAIN(TestVoiceShortcutHandler)
#include "tst_voiceshortcuthandler.moc"
