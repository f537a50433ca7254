/*
 * Checks how the search scope is read from text, written back, loaded from the defaults and
 * changed by a press. The lists are compared with their order, which parse takes from the text and
 * toggle sets itself. Where no usable source is named, the expected scope is all().
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "self/memory/MemoryScopePreferences.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::MemoryScopePreferences;
using namespace Qt::StringLiterals;

using Sources = QList<Source>;
// The data columns need types known to Qt's meta-type system; the alias gives the list one name
// for that.
Q_DECLARE_METATYPE(Sources)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestMemoryScopePreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<Sources>("sources");
        QTest::newRow("missing") << std::optional<QString>() << all();
        // The text is present but empty, unlike the row above; both mean the full scope.
        QTest::newRow("empty") << std::optional(QString()) << all();
        QTest::newRow("blanks") << std::optional(u" \n "_s) << all();
        QTest::newRow("one") << std::optional(u"note"_s) << Sources {Source::Note};
        QTest::newRow("stored order") << std::optional(u"graph,note"_s) << Sources {Source::Graph, Source::Note};
        // " MIND " is trimmed and matched without regard to case, the empty piece and "web" are
        // dropped, and the second "mind" adds nothing, which leaves Mind, Note.
        QTest::newRow("case, blanks, empties, unknown, repeats")
            << std::optional(u" MIND ,,web, note,mind"_s) << Sources {Source::Mind, Source::Note};
        QTest::newRow("nothing known") << std::optional(u"web,files"_s) << all();
        QTest::newRow("serialized all") << std::optional(u"email,graph,mind,note"_s)
                                        << Sources {Source::Email, Source::Graph, Source::Mind, Source::Note};
    }
    void parse()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(Sources, sources);
        QCOMPARE(MemoryScopePreferences::parse(text), sources);
    }

    void serializeAndLoad()
    {
        QCOMPARE(serialize(all()), u"email,graph,mind,note"_s);
        // An empty scope becomes an empty string, which parse would read back as all().
        QCOMPARE(serialize({}), QString());
        // Set up before the first load, which expects that nothing is stored yet.
        test::TempHome home;
        QCOMPARE(load(), all());
        UserDefaults::shared().setValue(QLatin1String(kDefaultsKey), u"graph"_s);
        QCOMPARE(load(), Sources {Source::Graph});
    }

    void toggle_data()
    {
        QTest::addColumn<Sources>("current");
        QTest::addColumn<Source>("pressed");
        QTest::addColumn<Sources>("result");
        const Sources sorted {Source::Email, Source::Graph, Source::Mind, Source::Note};
        // Pressing the only selected source changes nothing, so a press cannot empty the scope.
        QTest::newRow("the last one stays") << Sources {Source::Mind} << Source::Mind << Sources {Source::Mind};
        // The input is alphabetical, yet the result starts with Note: the order is toggle's own,
        // not the caller's.
        QTest::newRow("off") << sorted << Source::Mind << Sources {Source::Note, Source::Email, Source::Graph};
        QTest::newRow("on again") << Sources {Source::Note, Source::Email, Source::Graph} << Source::Mind << all();
        // The two Graph entries shrink to one, and Note comes first although it was pressed last.
        QTest::newRow("a duplicate") << Sources {Source::Graph, Source::Graph} << Source::Note
                                     << Sources {Source::Note, Source::Graph};
    }
    void toggle()
    {
        QFETCH(Sources, current);
        QFETCH(Source, pressed);
        QFETCH(Sources, result);
        QCOMPARE(MemoryScopePreferences::toggle(current, pressed), result);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMemoryScopePreferences)
#include "tst_memoryscopepreferences.moc"
