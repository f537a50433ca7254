/*
 * Checks how typed search text is split into a scope and a term, and which hits a search returns
 * for each scope. The parser is tested alone with a table of inputs. The search test fills one
 * fixture database with two notes and three calendar links, then asks it the same kind of question
 * with different scopes and limits. Hits are compared by their prefixed ids, so one comparison
 * covers the kind of hit, its source and the order.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesHybridSearch.h"
#include "notes/records/NoteCalendarLink.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

// The test table stores its columns as metatypes, so the enum has to be one for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(NotesSearchScope)

namespace {

// Uses one id both as the link's own id and as the provider's item id, so a hit such as cal:l1 can
// be traced straight back to the call that made the link.
NoteCalendarLink linkFor(const QString &noteID, const QString &id, const QString &title, bool orphaned = false)
{
    NoteCalendarLink link;
    link.id = id;
    link.noteID = noteID;
    link.provider = QLatin1String(NoteCalendarLink::kEvolutionProvider);
    link.providerItemID = id;
    link.titleSnapshot = title;
    link.startAt = u"2026-03-04T09:00:00Z"_qs;
    link.orphaned = orphaned;
    link.createdAt = link.updatedAt = u"2026-03-04T08:00:00Z"_qs;
    return link;
}

QStringList idsOf(const QList<NotesHybridSearchHit> &hits)
{
    QStringList ids;
    for (const auto &hit : hits)
        ids.append(hit.id);
    return ids;
}

} // namespace

class TestNotesHybridSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseSplitsScopeAndTerm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NotesSearchScope>("scope");
        QTest::addColumn<QString>("term");

        QTest::newRow("notes prefix") << u"note: budget"_qs << NotesSearchScope::notes << u"budget"_qs;
        QTest::newRow("capital calendar prefix") << u"Cal:Standup"_qs << NotesSearchScope::calendar << u"Standup"_qs;
        // Spaces around the prefix and after the colon are dropped, which leaves an empty term
        // with the scope still set.
        QTest::newRow("mind alone") << u"  mind:  "_qs << NotesSearchScope::mind << QString();
        // Only the singular "note:" selects the scope. Text with an unknown prefix stays whole,
        // colon included, and searches everything.
        QTest::newRow("raw value is no prefix") << u"notes:x"_qs << NotesSearchScope::all << u"notes:x"_qs;
        QTest::newRow("prefix later in the text") << u"see note: x"_qs << NotesSearchScope::all << u"see note: x"_qs;
        QTest::newRow("term keeps its case") << u"NOTE: Plan"_qs << NotesSearchScope::notes << u"Plan"_qs;
    }

    void parseSplitsScopeAndTerm()
    {
        QFETCH(QString, text);
        QFETCH(NotesSearchScope, scope);
        QFETCH(QString, term);
        QCOMPARE(parseNotesSearchScope(text), (NotesSearchQuery {scope, term}));
    }

    // Also: orphaned links and untitled notes; the Mind scope gives its hint only.
    void notesComeFirstThenCalendarLinksToFillTheLimit()
    {
        NotesFixture f;
        const NotesHybridSearch::Texts texts = NotesHybridSearch::Texts::current();
        const NoteItem plan = f.note(u"Budget plan"_qs, u"Numbers for the budget"_qs);
        const NoteItem untitled = f.note(QString(), u"no title here"_qs);
        // Neither this note's title nor its body contains "budget", so the hit cal:l1 can only
        // come from the link's own title.
        QVERIFY(f.db->upsertCalendarLink(linkFor(untitled.id, u"l1"_qs, u"Budget review"_qs)));
        QVERIFY(f.db->upsertCalendarLink(linkFor(untitled.id, u"l2"_qs, u"Budget old"_qs, true)));
        // The reverse case: the note matches but the link's title "Lunch" does not, so l3 must not
        // appear in any result.
        QVERIFY(f.db->upsertCalendarLink(linkFor(plan.id, u"l3"_qs, u"Lunch"_qs)));

        const QList<NotesHybridSearchHit> all
            = NotesHybridSearch::search(*f.db, u" budget "_qs, NotesSearchScope::all, 12, texts);
        QCOMPARE(idsOf(all), (QStringList {u"note:"_qs + plan.id, u"cal:l1"_qs}));
        QCOMPARE(all[0].subtitle, u"Numbers for the budget"_qs);
        // A calendar hit shows the title of its note as the subtitle, and a note without a title
        // gets the translated placeholder.
        QCOMPARE(all[1].subtitle, AppLanguageStore::shared().t(u"notes.untitled"));
        QCOMPARE(all[1].noteID, untitled.id);
        QCOMPARE(all[1].scope, NotesSearchScope::calendar);

        // With room for one hit the note takes it and the calendar link drops out, although both
        // match.
        QCOMPARE(idsOf(NotesHybridSearch::search(*f.db, u"budget"_qs, NotesSearchScope::all, 1, texts)),
            QStringList {u"note:"_qs + plan.id});
        QCOMPARE(idsOf(NotesHybridSearch::search(*f.db, u"budget"_qs, NotesSearchScope::notes, 12, texts)),
            QStringList {u"note:"_qs + plan.id});
        QCOMPARE(idsOf(NotesHybridSearch::search(*f.db, u"BUDGET"_qs, NotesSearchScope::calendar, 12, texts)),
            QStringList {u"cal:l1"_qs});
        QCOMPARE(idsOf(NotesHybridSearch::search(*f.db, u"plans"_qs, NotesSearchScope::mind, 12, texts)),
            QStringList {u"mind:hint"_qs});
        // A blank term yields nothing even in the scope that otherwise answers with a fixed hint.
        QVERIFY(NotesHybridSearch::search(*f.db, u"  "_qs, NotesSearchScope::mind, 12, texts).isEmpty());
        QVERIFY(NotesHybridSearch::search(*f.db, u"budget"_qs, NotesSearchScope::all, 0, texts).isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesHybridSearch)
#include "tst_noteshybridsearch.moc"
