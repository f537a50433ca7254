/*
 * Checks the command palette: its action table, the filter over it, and how Return, row clicks and
 * the close button choose between note hits and commands. A recording searcher and three callbacks
 * take the place of real search and the surrounding window, and the tests read what they noted
 * down. Searching waits for a pause in typing, so its results are awaited, while Return can start
 * it sooner. The recorded fields are cleared before each test.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/window/NotesCommandPalette.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"

using namespace murmela;

namespace {

using Hit = NotesHybridSearchHit;

// Takes the list by value, so it lives in the coroutine's own frame and the caller's local may go
// out of scope.
QCoro::Task<QList<Hit>> answer(QList<Hit> hits)
{
    co_return hits;
}

// Every search asked of it, by term; a term holding "pin" finds one note.
struct Searches
{
    QStringList terms;

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // palette using it.
    NotesCommandPalette::Searcher searcher()
    {
        return [this](NotesSearchScope, QString term, int limit) {
            terms.append(term);
            QList<Hit> hits;
            // A wrong limit yields no hits, so a test that expects one also proves that the
            // palette passes its own search limit.
            if (term.contains(u"pin"_qs) && limit == NotesCommandPalette::kSearchLimit)
                hits.append({u"note:n1"_qs, u"Pinned plans"_qs, QString(), NotesSearchScope::notes, u"n1"_qs});
            return answer(hits);
        };
    }
};

QStringList ids(const QList<NotesCommandPaletteAction> &actions)
{
    QStringList result;
    for (const auto &action : actions)
        result.append(action.id);
    return result;
}

// Gives voice-1 to voice-8. The local's name compiles only with Qt's lower-case keywords turned
// off, so the class below has to write Q_SLOTS.
QStringList voiceSlots()
{
    QStringList slots;
    for (int slot = 1; slot <= 8; ++slot)
        slots.append(QStringLiteral("voice-%1").arg(slot));
    return slots;
}

} // namespace

class TestNotesCommandPalette : public QObject
{
    Q_OBJECT

    Searches m_searches;
    QStringList m_actions;
    QStringList m_hits;
    int m_closes = 0;

    // The callbacks write into this test object, which outlives the palettes local to each test.
    NotesCommandPalette::Callbacks callbacks()
    {
        NotesCommandPalette::Callbacks made;
        made.onAction = [this](const NotesCommandPaletteAction &action) { m_actions.append(action.id); };
        made.onSearchHit = [this](const Hit &hit) { m_hits.append(hit.id); };
        made.onClose = [this] { ++m_closes; };
        return made;
    }

    void pressReturn(NotesCommandPalette &palette) { QTest::keyClick(palette.searchField(), Qt::Key_Return); }

private Q_SLOTS:
    void init()
    {
        // Assigns in place, so the object keeps its address and only its recorded terms go.
        m_searches = {};
        m_actions.clear();
        m_hits.clear();
        m_closes = 0;
    }

    void theListHasTwentyEntriesInTableOrder()
    {
        const QStringList all = ids(NotesCommandPaletteAction::all());
        // Twelve commands and eight voice slots. Return takes the first match, so the order
        // checked below decides which command runs.
        QCOMPARE(all.size(), 20);
        QCOMPARE(all.mid(0, 12),
            (QStringList {u"dailyNote"_qs, u"new"_qs, u"search"_qs, u"inspector"_qs, u"pin"_qs, u"reminder"_qs,
                u"move"_qs, u"tag"_qs, u"focus"_qs, u"findReplace"_qs, u"voiceDestinations"_qs, u"conflicts"_qs}));
        QCOMPARE(all.mid(12), voiceSlots());
        // Index 2 is slot 3. Its number is a keyword of its own, which lets a query of just 3 find
        // it.
        QCOMPARE(NotesCommandPaletteAction::voiceSlotActions()[2].keywords,
            (QStringList {u"slot"_qs, u"3"_qs, u"destination"_qs, u"voice"_qs}));
    }

    void filterMatchesTitleKeywordOrId_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty") << QString() << ids(NotesCommandPaletteAction::all());
        // A query of nothing but whitespace counts as empty and lists everything.
        QTest::newRow("blank") << u"  \n "_qs << ids(NotesCommandPaletteAction::all());
        QTest::newRow("keyword zen") << u"zen"_qs << QStringList {u"focus"_qs};
        QTest::newRow("keyword slot") << u"slot"_qs << (QStringList {u"voiceDestinations"_qs} + voiceSlots());
        QTest::newRow("keyword and id 3") << u"3"_qs << QStringList {u"voice-3"_qs};
        QTest::newRow("case ignored") << u"VOICE"_qs << (QStringList {u"voiceDestinations"_qs} + voiceSlots());
        // The scope prefix alone is enough to drop all commands, even with no text after the
        // colon.
        QTest::newRow("scoped shows no commands") << u"note:"_qs << QStringList();
        QTest::newRow("mind scope") << u"mind: plans"_qs << QStringList();
        QTest::newRow("nothing matches") << u"qqqq"_qs << QStringList();
    }

    void filterMatchesTitleKeywordOrId()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(NotesCommandPalette::filter(query)), expected);
    }

    void aVoiceSlotReadsWithItsNumber()
    {
        const AppLanguageStore &language = AppLanguageStore::shared();
        const QString format = language.t(u"notes.command.voiceSlot");
        // Without the placeholder, the filled text would equal the bare format and the next
        // comparison would prove nothing.
        QVERIFY(format.contains(u"%@"_qs));
        NotesCommandPaletteAction slot = NotesCommandPaletteAction::voiceSlotActions().last();
        QCOMPARE(NotesCommandPalette::label(slot), AppLanguageStore::fillPlaceholders(format, {u"8"_qs}));
        // This id has no number after the dash, so the label falls back to the unfilled format.
        slot.id = u"voice-x"_qs;
        QCOMPARE(NotesCommandPalette::label(slot), format);
    }

    // Typing "p", "pi", "pin" searches once, after the pause; Return then opens the hit, not the
    // pin command.
    void returnOpensTheFirstHitBeforeAnyCommand()
    {
        NotesCommandPalette palette(callbacks(), m_searches.searcher());
        palette.show();
        QTest::keyClicks(palette.searchField(), u"pin"_qs);
        // The exact list matters: a search for p or pi on the way would leave a further entry.
        QTRY_COMPARE(m_searches.terms, QStringList {u"pin"_qs});
        QCOMPARE(palette.searchHits().size(), 1);
        QVERIFY(palette.findChild<QPushButton *>(u"notes.commandPalette.search.note:n1"_qs));
        // The pin command matches as well, so Return really has a hit and a command to choose
        // between.
        QCOMPARE(ids(palette.filtered()), QStringList {u"pin"_qs});

        pressReturn(palette);
        QCOMPARE(m_hits, QStringList {u"note:n1"_qs});
        QVERIFY(m_actions.isEmpty());
        QCOMPARE(m_closes, 1);
        QCOMPARE(palette.query(), QString());
        // Choosing a hit clears the query, and that must not set off another search.
        QCOMPARE(m_searches.terms.size(), 1);
    }

    // Return within the pause runs the query's one search at once.
    void returnBeforeThePauseSearchesOnce()
    {
        NotesCommandPalette palette(callbacks(), m_searches.searcher());
        palette.show();
        palette.setQuery(u"zen"_qs);
        pressReturn(palette);
        // Awaited, since the command may run only after the search has answered. No hit comes back
        // for zen, so the first matching command is taken.
        QTRY_COMPARE(m_actions, QStringList {u"focus"_qs});
        QCOMPARE(m_searches.terms, QStringList {u"zen"_qs});
        QCOMPARE(m_closes, 1);
    }

    void shortAndScopedQueriesRunNoSearch()
    {
        NotesCommandPalette palette(callbacks(), m_searches.searcher());
        palette.show();
        palette.setQuery(u"note:"_qs);
        pressReturn(palette);
        // With neither hits nor commands there is nothing to choose, so Return leaves the palette
        // open and the query as it was.
        QCOMPARE(m_closes, 0);
        QCOMPARE(palette.query(), u"note:"_qs);

        // A single character is too short to search, so Return goes straight to the first command,
        // with no answer to wait for.
        palette.setQuery(u"n"_qs);
        QVERIFY(!NotesCommandPalette::searches(palette.query()));
        pressReturn(palette);
        // Worked out with the filter itself, so the check holds whichever command comes first for
        // n.
        QCOMPARE(m_actions, QStringList {ids(NotesCommandPalette::filter(u"n"_qs)).first()});
        QVERIFY(m_searches.terms.isEmpty());
    }

    void theCloseButtonKeepsTheQueryAndARowClickClearsIt()
    {
        NotesCommandPalette palette(callbacks(), m_searches.searcher());
        palette.show();
        palette.setQuery(u"zen"_qs);
        palette.findChild<QToolButton *>(u"notes.commandPalette.close"_qs)->click();
        QCOMPARE(m_closes, 1);
        // Closing only calls back and leaves the query and its rows in place, which is why the
        // focus row can still be clicked below.
        QCOMPARE(palette.query(), u"zen"_qs);

        palette.findChild<QPushButton *>(u"notes.commandPalette.focus"_qs)->click();
        QCOMPARE(m_actions, QStringList {u"focus"_qs});
        // Running a command closes the palette too, so this is the second close after the
        // button's.
        QCOMPARE(m_closes, 2);
        QCOMPARE(palette.query(), QString());
    }

    // A hit's title and snippet from the user's notes are shown as the text they are.
    void aHitIsShownAsPlainText()
    {
        const QString title = u"<!-- draft --> <b>Plan</b>"_qs;
        const QString snippet = u"<i>call</i> Ann"_qs;
        // Answers any term with the same hit, so the query typed below only has to be long enough
        // to search.
        NotesCommandPalette palette(callbacks(), [title, snippet](NotesSearchScope, QString, int) {
            return answer({{u"note:n1"_qs, title, snippet, NotesSearchScope::notes, u"n1"_qs}});
        });
        palette.show();
        QTest::keyClicks(palette.searchField(), u"plan"_qs);
        QTRY_COMPARE(palette.searchHits().size(), 1);
        QTRY_VERIFY(!test::labelFormatsShowing(&palette, title).isEmpty());
        QCOMPARE(test::labelFormatsShowing(&palette, title), QList<Qt::TextFormat>({Qt::PlainText}));
        // Needs no wait of its own, because the snippet belongs to the same hit as the title
        // awaited above.
        QCOMPARE(test::labelFormatsShowing(&palette, snippet), QList<Qt::TextFormat>({Qt::PlainText}));
    }
};

MURMELA_TEST_MAIN(TestNotesCommandPalette)
#include "tst_notescommandpalette.moc"
