/*
 * Runs the persona store against a real file in a temporary home, to fix what it loads from given
 * bytes, when it writes, and how adding, deleting and selecting change the list and the active
 * persona. A store loads its file when it is constructed, so a test puts the bytes in place first
 * and builds the store after that. A second store built on the same path then shows what the first
 * one saved. The home is made anew before a test or data row and dropped after it, which keeps
 * their files apart.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "mind/style/MindPersonaStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Builds a persona with the five keys the store expects, so a table row can spoil exactly one
// thing in it by removing, replacing or adding a key. A new id is made on each call, which keeps
// personas distinct even where their names match.
QJsonObject personaJson(const QString &name)
{
    return {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}, {u"name"_s, name},
        {u"systemPrompt"_s, u"Be brief."_s}, {u"temperature"_s, 0.2}, {u"avatar"_s, u"sparkles"_s}};
}

// Opening with WriteOnly truncates what was there. The bytes are flushed when the QFile goes out
// of scope, so a store constructed after the call reads the complete content.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file; where the
// difference matters the tests ask QFile::exists as well.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names keep the store's order, so comparing the result checks the order of the personas as
// well as which ones are there.
QStringList names(const MindPersonaStore &store)
{
    QStringList result;
    for (const MindPersona &p : store.personas())
        result.append(p.name);
    return result;
}

// Listed in the store's own order: the first is the one expected to be active when nothing has
// been chosen.
const QStringList kBuiltIns {u"Researcher"_s, u"Teacher"_s, u"Executive"_s};

} // namespace

class TestMindPersonas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        // The default path lies inside the home, so it may be asked for only after the home is in
        // place. The folder is made here because some tests write the file before a store exists.
        QDir().mkpath(QFileInfo(MindPersonaStore::defaultPath()).absolutePath());
    }
    void cleanup() { m_home.reset(); }

    void withoutAFileTheBuiltInsAppearAndNothingIsWritten()
    {
        MindPersonaStore store;
        QCOMPARE(store.path(), m_home->filePath(u".murmela/mind-personas.json"_s));
        QCOMPARE(names(store), kBuiltIns);
        QCOMPARE(store.activePersona().name, u"Researcher"_s);
        QCOMPARE(store.activePrompt(),
            u"You are a careful research assistant. Be precise, cite sources, and avoid speculation."_s);
        QVERIFY(!QFile::exists(store.path()));
        // Selecting is the first change made to this store, and it saves the whole list, built-ins
        // included, and not just the choice.
        store.selectPersona(store.personas().at(1).id);
        QVERIFY(QFile::exists(store.path()));
        // The file is a compact array of the five keys, ids in upper case.
        const QJsonArray array = QJsonDocument::fromJson(read(store.path())).array();
        QCOMPARE(array.size(), 3);
        const QJsonObject first = array.first().toObject();
        QCOMPARE(first.keys(), (QStringList {u"avatar"_s, u"id"_s, u"name"_s, u"systemPrompt"_s, u"temperature"_s}));
        QCOMPARE(first.value(u"id"_s).toString(), store.personas().first().id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(!read(store.path()).contains('\n'));
        // After a restart the first persona is active again.
        MindPersonaStore next;
        QCOMPARE(next.personas(), store.personas());
        // The second persona was selected before the restart, but the saved array has no key for
        // the choice, so it falls back to the first.
        QCOMPARE(next.activePersonaID(), next.personas().first().id);
    }

    void whatTheFileHoldsDecidesTheList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        // Suffix of the copy expected next to the file, holding its original bytes; empty when no
        // copy may appear.
        QTest::addColumn<QString>("keptAs");
        QJsonArray seven;
        for (int i = 1; i <= 7; ++i)
            seven.append(personaJson(u"P%1"_s.arg(i)));
        QJsonArray thousand;
        for (int i = 1; i <= 1000; ++i)
            thousand.append(personaJson(u"P%1"_s.arg(i)));
        const QString damaged = QString::fromLatin1(MindPersonaStore::kDamagedSuffix);
        const QString all = QString::fromLatin1(MindPersonaStore::kBeyondSlotsSuffix);
        const QStringList firstFive {u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s, u"P5"_s};
        // The faulty element sits in the middle, so the row shows that loading goes on past it and
        // keeps the order of the others.
        QJsonArray oneBad {personaJson(u"Mine"_s), personaJson(u"Broken"_s), personaJson(u"Also mine"_s)};
        QJsonObject broken = oneBad.at(1).toObject();
        broken.remove(u"avatar"_s);
        oneBad.replace(1, broken);
        QJsonObject wrongType = personaJson(u"Wrong"_s);
        wrongType.insert(u"temperature"_s, u"warm"_s);
        // An unknown key does not make an element faulty, unlike a missing one or a value of the
        // wrong type.
        QJsonObject extraKey = personaJson(u"Extra"_s);
        extraKey.insert(u"colour"_s, u"blue"_s);

        // An empty array is well-formed and loses nothing, so the built-ins step in without a copy
        // being kept.
        QTest::newRow("empty array") << QByteArray("[]") << kBuiltIns << QString();
        // Seven valid personas meet a limit of five. The copy holds the whole file and not just P6
        // and P7, and toJson() indents by default, so a copy rewritten in the store's compact form
        // would not match.
        QTest::newRow("seven: the first five, all kept aside") << QJsonDocument(seven).toJson() << firstFive << all;
        QTest::newRow("a thousand: the first five, all kept aside")
            << QJsonDocument(thousand).toJson() << firstFive << all;
        QTest::newRow("one without avatar: the others stay")
            << QJsonDocument(oneBad).toJson() << QStringList {u"Mine"_s, u"Also mine"_s} << damaged;
        QTest::newRow("a wrong type") << QJsonDocument(QJsonArray {wrongType, extraKey}).toJson()
                                      << QStringList {u"Extra"_s} << damaged;
        QTest::newRow("not an array") << QByteArray("{\"id\": 1}") << kBuiltIns << damaged;
        // Ninety bytes end inside the first object, so the text does not parse and not even P1 can
        // be recovered.
        QTest::newRow("cut short") << QJsonDocument(seven).toJson().left(90) << kBuiltIns << damaged;
        QTest::newRow("every element bad") << QByteArray("[1, \"two\"]") << kBuiltIns << damaged;
    }
    void whatTheFileHoldsDecidesTheList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QString, keptAs);
        const QString path = MindPersonaStore::defaultPath();
        write(path, bytes);
        MindPersonaStore store;
        // QFETCH declared a local called names that hides the helper, hence the leading colons.
        QCOMPARE(::names(store), names);
        QCOMPARE(store.activePersonaID(), store.personas().first().id);
        // Both suffixes are looked at in each row, so a copy under the wrong suffix fails as
        // surely as a missing one.
        for (const char *suffix : {MindPersonaStore::kDamagedSuffix, MindPersonaStore::kBeyondSlotsSuffix}) {
            const QString aside = path + QString::fromLatin1(suffix);
            QCOMPARE(QFile::exists(aside), keptAs == QLatin1String(suffix));
            if (keptAs == QLatin1String(suffix))
                QCOMPARE(read(aside), bytes);
        }
        // Nothing is written at start; the next change writes what was loaded.
        QCOMPARE(read(path), bytes);
        // Selecting the persona that is already active counts as a change here; the next store
        // must then load an equal list.
        store.selectPersona(store.activePersonaID());
        MindPersonaStore next;
        QCOMPARE(::names(next), names);
        QCOMPARE(next.personas(), store.personas());
    }

    void upsertReplacesInPlaceOrAppendsUpToFive()
    {
        MindPersonaStore store;
        QSignalSpy changed(&store, &MindPersonaStore::changed);
        // The copy keeps its id, and that is how upsert finds the entry to replace. It stays at
        // index 1, and editing it does not make it active.
        MindPersona teacher = store.personas().at(1);
        teacher.systemPrompt = u"Short answers."_s;
        store.upsert(teacher);
        QCOMPARE(store.personas().at(1), teacher);
        QCOMPARE(store.activePersona().name, u"Researcher"_s);

        const MindPersona fourth {QUuid::createUuid(), u"Fourth"_s, QString(), 0.4, u"sparkles"_s};
        store.upsert(fourth);
        // An added persona becomes the active one, in contrast to an edited one.
        QCOMPARE(store.activePersonaID(), fourth.id);
        // An empty prompt is handed back as it is, without falling back to that of a built-in.
        QCOMPARE(store.activePrompt(), QString());
        store.upsert({QUuid::createUuid(), u"Fifth"_s, QString(), 0.4, u"sparkles"_s});
        const auto fiveActive = store.activePersonaID();
        // The list is full with three built-ins and two additions, so the sixth persona is not
        // taken and the fifth stays active.
        store.upsert({QUuid::createUuid(), u"Sixth"_s, QString(), 0.4, u"sparkles"_s});
        QCOMPARE(store.personas().size(), 5);
        QCOMPARE(store.activePersonaID(), fiveActive);
        QCOMPARE(MindPersonaStore().personas().size(), 5);
        // Four upsert calls, four signals in total, although just three of them altered the list.
        QCOMPARE(changed.count(), 4);
    }

    void deleteKeepsAnActivePersona()
    {
        MindPersonaStore store;
        // A copy taken before the first removal, because positions in the store shift as personas
        // go.
        const QList<MindPersona> all = store.personas();
        store.selectPersona(all.at(1).id);
        // Removing a persona other than the active one leaves the choice alone; removing the
        // active one, as happens next, hands the choice to the first that remains.
        store.remove(all.at(2).id);
        QCOMPARE(store.activePersonaID(), all.at(1).id);
        store.remove(all.at(1).id);
        QCOMPARE(store.activePersonaID(), all.at(0).id);
        QCOMPARE(store.personas().size(), 1);
        // The last persona cannot be removed, so there is still one to be active.
        store.remove(all.at(0).id);
        QCOMPARE(store.personas().size(), 1);
        // An unknown id selects nothing.
        store.selectPersona(QUuid::createUuid());
        QCOMPARE(store.activePersonaID(), all.at(0).id);
    }

private:
    std::optional<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestMindPersonas)
#include "tst_mindpersonas.moc"
