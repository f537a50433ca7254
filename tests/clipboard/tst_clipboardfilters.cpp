/*
 * Exercises ClipboardSidebarFilter first as a value, then as a query. The value tests build
 * filters through the factory functions and compare what they report about themselves. The query
 * test saves entries through a ClipboardFixture and fetches them back by filter, each run with a
 * fixture of its own. The ids checked here have the same form as those the draft controller
 * stores, so changing one affects saved view states too.
 */
#include <QtTest>

#include "ClipboardTestSupport.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;

Q_DECLARE_METATYPE(ClipboardSidebarFilter)

// The sidebar's filters: their ids, labels and symbols, equality, and the rows they select.
class TestClipboardFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describesItself_data()
    {
        // Titles that come from the language tables are looked up here as well, so rewording a
        // table entry does not break these rows.
        const AppLanguageStore &s = AppLanguageStore::shared();
        QTest::addColumn<ClipboardSidebarFilter>("filter");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");
        QTest::newRow("all") << ClipboardSidebarFilter::all() << "all" << s.t(u"clipboard.filter.all") << "tray.full";
        QTest::newRow("recent") << ClipboardSidebarFilter::recentlyUsed() << "recent"
                                << s.t(u"clipboard.filter.recentlyUsed") << "clock.arrow.circlepath";
        QTest::newRow("kind") << ClipboardSidebarFilter::contentKind(ClipboardContentKind::Code) << "kind:code"
                              << s.t(u"clipboard.kind.code") << "chevron.left.forwardslash.chevron.right";
        // The bundle identifies the application while the name is only its title.
        QTest::newRow("app by bundle") << ClipboardSidebarFilter::app(u"Kate"_qs, u"org.kde.kate"_qs)
                                       << "app:org.kde.kate"
                                       << "Kate"
                                       << "app";
        // An empty bundle is still a bundle: the id ends after the colon. Only a missing one, as
        // in the next row, puts the name there.
        QTest::newRow("app, empty bundle") << ClipboardSidebarFilter::app(u"Kate"_qs, u""_qs) << "app:"
                                           << "Kate"
                                           << "app";
        QTest::newRow("app without bundle") << ClipboardSidebarFilter::app(u"Kate"_qs, std::nullopt) << "app:Kate"
                                            << "Kate"
                                            << "app";
        QTest::newRow("dictation language")
            << ClipboardSidebarFilter::language(u"fr"_qs) << "lang:fr" << s.t(u"dictation.lang.fr") << "globe";
        // A language outside the dictation list gets its English name; a code that names no
        // language, as in the next row, is shown in capitals.
        QTest::newRow("other language") << ClipboardSidebarFilter::language(u"lt"_qs) << "lang:lt"
                                        << "Lithuanian"
                                        << "globe";
        QTest::newRow("unknown language") << ClipboardSidebarFilter::language(u"xx"_qs) << "lang:xx"
                                          << "XX"
                                          << "globe";
        QTest::newRow("collection") << ClipboardSidebarFilter::collection(u"c1"_qs, u"Recipes"_qs) << "collection:c1"
                                    << "Recipes"
                                    << "folder";
    }
    void describesItself()
    {
        QFETCH(ClipboardSidebarFilter, filter);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, image);
        QCOMPARE(filter.id(), id);
        QCOMPARE(filter.title(), title);
        QCOMPARE(filter.systemImage(), image);
    }

    void equalityComparesEveryPayload()
    {
        using F = ClipboardSidebarFilter;
        // The two differ in their ids as well: app:A without a bundle, app: with an empty one.
        QVERIFY(F::app(u"A"_qs, std::nullopt) != F::app(u"A"_qs, u""_qs));
        QVERIFY(F::app(u"A"_qs, u"b"_qs) == F::app(u"A"_qs, u"b"_qs));
        // Equality is stricter than the id. Both filters have the id app:b, yet the names tell
        // them apart; the two collections below likewise share collection:c.
        QVERIFY(F::app(u"A"_qs, u"b"_qs) != F::app(u"B"_qs, u"b"_qs));
        QVERIFY(F::collection(u"c"_qs, u"One"_qs) != F::collection(u"c"_qs, u"Two"_qs));
        // The same payload under another kind of filter is not equal.
        QVERIFY(F::language(u"fr"_qs) != F::collection(u"fr"_qs));
    }

    void sortOrdersAreLabelledFromTheTables()
    {
        QCOMPARE(displayName(ClipboardSortOrder::MostUsed), AppLanguageStore::shared().t(u"clipboard.sort.mostUsed"));
        QVERIFY(displayName(ClipboardSortOrder::ByApp) != u"clipboard.sort.byApp"_qs);
        QCOMPARE(fromRaw<ClipboardSortOrder>(u"newest"), std::optional(ClipboardSortOrder::Newest));
        // Raw values must match exactly: the trailing blank is not trimmed, and the result is
        // empty.
        QVERIFY(!fromRaw<ClipboardSortOrder>(u"newest "));
    }

    // A named application selects by its bundle, or by name (quotes and all) when it has none.
    void namedApplicationsSelectTheirRows()
    {
        ClipboardFixture f;
        // An apostrophe would end an SQL string literal if the name were pasted into a statement,
        // so this entry shows that it is matched as an ordinary character.
        const QString quoted = f.db->save(u"a quoted one"_qs, std::nullopt, u"O'Brien App"_qs, false, 60)->id;
        const QString bundled = f.db->save(u"bundled copy"_qs, u"org.kde.kate"_qs, u"Kate"_qs, false, 60)->id;
        const QString named = f.db->save(u"named copy only"_qs, std::nullopt, u"Kate"_qs, false, 60)->id;
        // Sorting the ids makes the comparison independent of the fetch order, which entries
        // copied at nearly the same time would leave uncertain. The limit of 100 is well above the
        // three entries saved.
        const auto ids = [&](const ClipboardSidebarFilter &filter) {
            QStringList list;
            for (const ClipboardEntry &entry : f.db->fetch(filter, ClipboardSortOrder::Newest, {}, 100))
                list.append(entry.id);
            list.sort();
            return list;
        };
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"O'Brien App"_qs, std::nullopt)), QStringList {quoted});
        // With a bundle given the name plays no part: Other still finds the bundled entry, and the
        // Kate entry without a bundle stays out.
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"Other"_qs, u"org.kde.kate"_qs)), QStringList {bundled});
        QStringList both {bundled, named};
        both.sort();
        // An empty bundle selects by name like a missing one, and the name also finds the entry
        // that has a bundle, so both Kate entries come back.
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"Kate"_qs, u""_qs)), both);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardFilters)
#include "tst_clipboardfilters.moc"
