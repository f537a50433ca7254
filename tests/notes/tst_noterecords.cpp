/*
 * Checks by table when NotesEmptyGuard::isEmpty() takes a note for blank. A row gives title, body,
 * checklist and the expected answer, and blankNote() runs once per row. A note is blank only if
 * all three parts hold nothing but whitespace.
 */
#include <QtTest>

#include "notes/NoteChecklistItem.h"
#include "notes/NoteFolder.h"
#include "notes/NoteItem.h"
#include "notes/NoteTag.h"
#include "notes/NotesEmptyGuard.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The lines share one id, so a checklist built from several has duplicates.
NoteChecklistItem line(const QString &text, bool checked = false)
{
    return {QStringLiteral("line"), text, checked, std::nullopt};
}

} // namespace

class TestNoteRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<NoteChecklist>("checklist");
        QTest::addColumn<bool>("empty");

        const NoteChecklist none;
        QTest::newRow("all empty") << QString() << QString() << none << true;
        QTest::newRow("spaces, line feed and tab") << QStringLiteral("   ") << QStringLiteral("\n\t") << none << true;
        // The tick does not count as content.
        QTest::newRow("ticked line of one space")
            << QString() << QString() << NoteChecklist {line(QStringLiteral(" "), true)} << true;
        // The letter sits between two blank lines, so looking at only the first or last line would
        // give the wrong answer.
        QTest::newRow("second of three lines has a letter")
            << QString() << QString()
            << NoteChecklist {line(QStringLiteral(" ")), line(QStringLiteral("a")), line(QString())} << false;
        // Unicode does not class U+200B or U+2060 as whitespace, so they count as content although
        // nothing shows.
        QTest::newRow("zero-width space title") << QStringLiteral("\u200B") << QString() << none << false;
        QTest::newRow("no-break space and line separator")
            << QString() << QStringLiteral("\u00A0\u2028") << none << true;
        QTest::newRow("paragraph separator, next line, form feed, ideographic space")
            << QStringLiteral("\u2029\u0085\f\u3000") << QStringLiteral("\v\r") << none << true;
        QTest::newRow("title text") << QStringLiteral(" x ") << QString() << none << false;
        QTest::newRow("body text") << QString() << QStringLiteral("\nbody\n") << none << false;
        QTest::newRow("word joiner is not blank") << QString() << QStringLiteral("\u2060") << none << false;
        // Stored as two UTF-16 units, neither of which may pass for a blank.
        QTest::newRow("character outside the basic plane")
            << QString() << QString::fromUcs4(U"\U0001F600") << none << false;
    }
    void blankNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(NoteChecklist, checklist);
        QFETCH(bool, empty);
        QCOMPARE(NotesEmptyGuard::isEmpty(title, body, checklist), empty);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNoteRecords)
#include "tst_noterecords.moc"
