/*
 * Checks how VoiceIntentRouter::resolve splits a raw transcript into a kind and a body. The rows
 * of one table feed one test function, which runs once per row and compares both parts of the
 * result. They cover English and Russian opening phrases, which phrase wins when two could match,
 * what is stripped around the body, and text that must stay plain although it resembles a phrase.
 */
#include <QTest>

#include "dictation/session/VoiceIntentRouter.h"
#include "support/TestMain.h"

using namespace murmela;

// QTest stores column values through QMetaType, so the enum has to be declared before addColumn
// and QFETCH use it. The macro specialises a template and therefore stands outside any class or
// function.
Q_DECLARE_METATYPE(VoiceIntent::Kind)

class TestVoiceIntentRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Column names and types here must match the QFETCH lines in resolve(), which look them up by
    // name at run time.
    void resolve_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<VoiceIntent::Kind>("kind");
        QTest::addColumn<QString>("body");
        using K = VoiceIntent::Kind;

        QTest::newRow("blank") << QStringLiteral(" \n\t ") << K::PlainText << QString();
        QTest::newRow("plain keeps its case, trimmed")
            << QStringLiteral("  Buy Milk.\n") << K::PlainText << QStringLiteral("Buy Milk.");
        // With the shorter "remind me" the body would be "to call Bo".
        QTest::newRow("remind me to wins over remind me")
            << QStringLiteral("Remind me to call Bo") << K::Reminder << QStringLiteral("call Bo");
        // The comma after the phrase and the closing "!" go, but the colon inside the body stays.
        QTest::newRow("remind me with a comma") << QStringLiteral("remind me, tomorrow at 9: dentist!") << K::Reminder
                                                << QStringLiteral("tomorrow at 9: dentist");
        QTest::newRow("reminder phrase alone") << QStringLiteral("Set reminder.") << K::Reminder << QString();
        QTest::newRow("phrase alone, exact") << QStringLiteral("напомни") << K::Reminder << QString();
        QTest::newRow("russian reminder, case kept")
            << QStringLiteral("Напомни позвонить Ивану в 5") << K::Reminder << QStringLiteral("позвонить Ивану в 5");
        QTest::newRow("longest russian phrase first")
            << QStringLiteral("Создать напоминание — купить хлеб") << K::Reminder << QStringLiteral("купить хлеб");
        // The phrase at the start decides the kind; the second one is then ordinary body text.
        QTest::newRow("reminders before notes")
            << QStringLiteral("new reminder new note") << K::Reminder << QStringLiteral("new note");
        QTest::newRow("note phrase, junk off both ends")
            << QStringLiteral("Add note: - ship the draft… ") << K::Note << QStringLiteral("ship the draft");
        QTest::newRow("note phrase over lines")
            << QStringLiteral("take a note\nline one\nline two") << K::Note << QStringLiteral("line one\nline two");
        QTest::newRow("russian note with preposition")
            << QStringLiteral("Запиши в заметку идеи для сада") << K::Note << QStringLiteral("идеи для сада");
        QTest::newRow("note phrase alone") << QStringLiteral("New note") << K::Note << QString();
        // "new note" is a prefix of "new notebook": without a check for a word boundary this would
        // be a note with the body "book for work".
        QTest::newRow("phrase running into a longer word")
            << QStringLiteral("new notebook for work") << K::PlainText << QStringLiteral("new notebook for work");
        QTest::newRow("russian phrase running into a word")
            << QStringLiteral("напомнил мне вчера") << K::PlainText << QStringLiteral("напомнил мне вчера");
        // U+0301 combines with the "e" before it, so the phrase ends in the middle of a visible
        // character and must not match.
        QTest::newRow("accent joined to the phrase's last letter")
            << QStringLiteral("add note\u0301 x") << K::PlainText << QStringLiteral("add note\u0301 x");
        QTest::newRow("phrase not at the start")
            << QStringLiteral("please remind me") << K::PlainText << QStringLiteral("please remind me");
        // The emoji takes two UTF-16 units in a QString, so stripping must not treat half of the
        // pair as junk.
        QTest::newRow("body after a phrase keeps emoji")
            << QStringLiteral("Write note \U0001F600 party") << K::Note << QStringLiteral("\U0001F600 party");
    }

    void resolve()
    {
        QFETCH(QString, raw);
        QFETCH(VoiceIntent::Kind, kind);
        QFETCH(QString, body);
        // The locale changes nothing.
        for (const QString &locale : {QString(), QStringLiteral("ru_RU"), QStringLiteral("ja_JP")})
            QCOMPARE(VoiceIntentRouter::resolve(raw, locale), (VoiceIntent {kind, body}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceIntentRouter)
#include "tst_voiceintentrouter.moc"
