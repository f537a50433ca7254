/*
 * Checks the fixed list of note templates with their raw texts and title keys, and what applying a
 * template does to a note that already has content. The expected note is built from the same
 * sample() as the input with just title and body exchanged, so the comparison of whole notes also
 * covers the fields that must stay untouched. The date and the locale are passed in, which keeps
 * the expected titles independent of the machine's clock and language.
 */
#include <QtTest>

#include "notes/services/NoteTemplate.h"
#include "support/TestMain.h"

using murmela::NoteChecklistItem;
using murmela::NoteItem;
using murmela::NoteTemplate;
namespace NoteTemplates = murmela::NoteTemplates;

Q_DECLARE_METATYPE(murmela::NoteTemplate)

namespace {

// Fills the fields with values that differ from their defaults, so a field that gets reset or lost
// while a template is applied shows up in the comparison of whole notes.
NoteItem sample()
{
    NoteItem note;
    note.id = QStringLiteral("n1");
    note.folderID = QStringLiteral("f1");
    note.title = QStringLiteral("Old title");
    note.body = QString(2000, u'x');
    note.checklist = {NoteChecklistItem {QStringLiteral("c1"), QStringLiteral("Call"), true, {}}};
    note.blocksJSON = QStringLiteral(R"([{"type":"text"}])");
    note.pinned = true;
    note.createdAt = QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00Z"), Qt::ISODate);
    note.updatedAt = QDateTime::fromString(QStringLiteral("2026-03-02T09:30:00Z"), Qt::ISODate);
    note.tagIDs = {QStringLiteral("t2"), QStringLiteral("t1")};
    return note;
}

} // namespace

class TestNoteTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table()
    {
        // The order is part of the check, since lists are compared element by element.
        QCOMPARE(NoteTemplates::allCases(),
            (QList<NoteTemplate> {NoteTemplate::blank, NoteTemplate::daily, NoteTemplate::meeting,
                NoteTemplate::project, NoteTemplate::idea}));
        // A template must survive the way to its raw text and back, and its title key must end in
        // that same raw text. A new template therefore needs a matching translation key.
        for (const NoteTemplate noteTemplate : NoteTemplates::allCases()) {
            QCOMPARE(murmela::fromRaw<NoteTemplate>(murmela::toRaw(noteTemplate)), noteTemplate);
            QCOMPARE(NoteTemplates::titleKey(noteTemplate),
                QStringLiteral("notes.template.") + murmela::toRaw(noteTemplate));
        }
        // Raw texts match by exact letter case, and an empty text is no template, not even the
        // blank one.
        QCOMPARE(murmela::fromRaw<NoteTemplate>(QStringLiteral("Daily")), std::nullopt);
        QCOMPARE(murmela::fromRaw<NoteTemplate>(QString()), std::nullopt);
    }

    void applying_data()
    {
        QTest::addColumn<NoteTemplate>("noteTemplate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // 2 March 2026 at noon, local time, in the German long date style.
        const QString date = QStringLiteral("Montag, 2. März 2026");
        // The blank template is the exception: it has no skeleton, so the note keeps its title and
        // its 2000 characters of body.
        QTest::newRow("blank") << NoteTemplate::blank << sample().title << sample().body;
        QTest::newRow("daily") << NoteTemplate::daily << date << QStringLiteral("## Highlights\n\n## Notes\n\n## Next");
        QTest::newRow("meeting") << NoteTemplate::meeting << QStringLiteral("Meeting — ") + date
                                 << QStringLiteral("## Attendees\n\n## Agenda\n\n## Decisions\n\n## Action items");
        QTest::newRow("project") << NoteTemplate::project << QStringLiteral("Project")
                                 << QStringLiteral(
                                        "## Outcome\n\n## Context\n\n## Milestones\n\n## Risks\n\n## Next action");
        QTest::newRow("idea") << NoteTemplate::idea << QStringLiteral("Idea")
                              << QStringLiteral("## Spark\n\n## Why now\n\n## Next experiment");
    }

    // The skeleton replaces title and body; every other field stays, and applying twice is the same.
    void applying()
    {
        QFETCH(NoteTemplate, noteTemplate);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // A local time, because the title shows the local date. Noon is far from midnight, so the
        // day stays the 2nd.
        const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0));
        const QLocale german(QLocale::German, QLocale::Germany);
        const NoteItem applied = NoteTemplates::applying(noteTemplate, sample(), noon, german);
        NoteItem expected = sample();
        expected.title = title;
        expected.body = body;
        QCOMPARE(applied, expected);
        // Feeds the result back in. This would fail if a skeleton were added to the existing body
        // instead of replacing it, or if "Meeting — " were put before the title again.
        QCOMPARE(NoteTemplates::applying(noteTemplate, applied, noon, german), applied);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNoteTemplates)
#include "tst_notetemplates.moc"
