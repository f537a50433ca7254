/*
 * Pins down the slash commands of the notes editor: the fixed table of commands and the
 * replacement of a command typed at the end of a text. One test walks allCases() and compares
 * names, label keys and expansions in table order. The data-driven tests feed whole texts to
 * expandIfNeeded(), which returns the complete new text when it replaces a command and nullopt
 * otherwise. The alias test then ties the typed words back to the expansions of the table.
 */
#include <QtTest>

#include "notes/services/NotesSlashCommand.h"
#include "support/TestMain.h"

using murmela::NotesSlashCommand;
namespace NotesSlashCommands = murmela::NotesSlashCommands;

// Lets a command be a test data column that QFETCH can read back, as the alias test needs.
Q_DECLARE_METATYPE(murmela::NotesSlashCommand)

class TestNotesSlashCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table()
    {
        QCOMPARE(NotesSlashCommands::allCases().size(), 8);
        QStringList expansions;
        for (const NotesSlashCommand command : NotesSlashCommands::allCases()) {
            // fromRaw() returns an optional, so this also fails when the raw name isn't recognised
            // at all.
            QCOMPARE(murmela::fromRaw<NotesSlashCommand>(murmela::toRaw(command)), command);
            QCOMPARE(NotesSlashCommands::labelKey(command), QStringLiteral("notes.slash.") + murmela::toRaw(command));
            expansions.append(NotesSlashCommands::expansion(command));
        }
        // The list depends on the order of allCases(), so moving or adding a command breaks it.
        // Seven expansions end in a space for the text that follows; the divider ends its own line
        // instead.
        QCOMPARE(expansions,
            QStringList({QStringLiteral("# "), QStringLiteral("## "), QStringLiteral("### "), QStringLiteral("- "),
                QStringLiteral("1. "), QStringLiteral("- [ ] "), QStringLiteral("> "), QStringLiteral("---\n")}));
        // Aliases are not raw values.
        QCOMPARE(murmela::fromRaw<NotesSlashCommand>(QStringLiteral("todo")), std::nullopt);
        // An empty text gets the bare expansion; otherwise a line break comes first, so "a" with
        // h2 becomes "a", a new line and "## ".
        QCOMPARE(NotesSlashCommands::appending(NotesSlashCommand::quote, QString()), QStringLiteral("> "));
        QCOMPARE(NotesSlashCommands::appending(NotesSlashCommand::h2, QStringLiteral("a")), QStringLiteral("a\n## "));
    }

    void expandIfNeeded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("expanded");
        const std::optional<QString> none;
        QTest::newRow("empty") << QString() << none;
        // "/h1" stands in the first line, but only the last line is searched.
        QTest::newRow("no slash in the last line") << QStringLiteral("/h1\nplain") << none;
        QTest::newRow("slash at the end") << QStringLiteral("a /") << none;
        QTest::newRow("capitals") << QStringLiteral("/H1") << std::optional(QStringLiteral("# "));
        // The command must reach the very end of the text; a single space after it is enough to
        // stop the expansion.
        QTest::newRow("trailing space") << QStringLiteral("/h1 ") << none;
        QTest::newRow("text after the command") << QStringLiteral("/todo later") << none;
        QTest::newRow("after white space")
            << QStringLiteral("Buy\tmilk /todo") << std::optional(QStringLiteral("Buy\tmilk - [ ] "));
        QTest::newRow("second line") << QStringLiteral("first\nsecond /todo")
                                     << std::optional(QStringLiteral("first\nsecond - [ ] "));
        QTest::newRow("start of the second line")
            << QStringLiteral("a\n/divider") << std::optional(QStringLiteral("a\n---\n"));
        // A path's last segment is no command.
        QTest::newRow("alias after a path") << QStringLiteral("see client/task") << none;
        QTest::newRow("address ending in todo") << QStringLiteral("https://example.org/todo") << none;
        // The last slash follows a letter, so "/quote" doesn't count, and the earlier "/h1" isn't
        // tried in its place.
        QTest::newRow("only the last slash counts") << QStringLiteral("/h1 and/quote") << none;
        // Case is ignored for Cyrillic letters as well as for Latin ones.
        QTest::newRow("Russian") << QStringLiteral("/ЗАДАЧА") << std::optional(QStringLiteral("- [ ] "));
        QTest::newRow("Russian divider") << QStringLiteral("x /Разделитель")
                                         << std::optional(QStringLiteral("x ---\n"));
        QTest::newRow("unknown word") << QStringLiteral("/table") << none;
    }

    void expandIfNeeded()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, expanded);
        QCOMPARE(NotesSlashCommands::expandIfNeeded(text), expanded);
    }

    // Every alias, typed letter by letter, first expands at its last letter.
    void everyAliasIsReachable_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<NotesSlashCommand>("command");
        const QList<QPair<const char *, NotesSlashCommand>> aliases {{"h1", NotesSlashCommand::h1},
            {"h2", NotesSlashCommand::h2}, {"h3", NotesSlashCommand::h3}, {"bullet", NotesSlashCommand::bullet},
            {"список", NotesSlashCommand::bullet}, {"numbered", NotesSlashCommand::numbered},
            {"checklist", NotesSlashCommand::checklist}, {"задача", NotesSlashCommand::checklist},
            {"task", NotesSlashCommand::checklist}, {"todo", NotesSlashCommand::checklist},
            {"quote", NotesSlashCommand::quote}, {"цитата", NotesSlashCommand::quote},
            {"divider", NotesSlashCommand::divider}, {"line", NotesSlashCommand::divider},
            {"разделитель", NotesSlashCommand::divider}};
        // The aliases are UTF-8 bytes. They must be decoded before the test cuts them, or left()
        // would split Cyrillic letters.
        for (const auto &[alias, command] : aliases)
            QTest::newRow(alias) << QString::fromUtf8(alias) << command;
    }

    void everyAliasIsReachable()
    {
        QFETCH(QString, alias);
        QFETCH(NotesSlashCommand, command);
        for (qsizetype length = 1; length < alias.size(); ++length)
            QCOMPARE(NotesSlashCommands::expandIfNeeded(u'/' + alias.left(length)), std::nullopt);
        QCOMPARE(NotesSlashCommands::expandIfNeeded(u'/' + alias), NotesSlashCommands::expansion(command));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSlashCommands)
#include "tst_notesslashcommands.moc"
