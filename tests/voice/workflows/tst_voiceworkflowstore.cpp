/*
 * Checks how VoiceWorkflowDefaultsStore keeps a list of workflows as JSON in UserDefaults, with a
 * version number beside it. One test plants raw bytes under the items key and expects an empty
 * list with the bytes untouched; the other saves lists and reads them back through the store and
 * as raw bytes. Each test makes its TempHome before touching the defaults.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/workflows/VoiceWorkflowDefaultsStore.h"

using namespace murmela;

namespace {

// The two flags after enabled differ, so a store that swapped them would not load back an equal
// list.
VoiceWorkflow workflow(const QString &id, bool enabled)
{
    return {id, id + u" name"_qs, u"Rewrite: "_qs + id, enabled, true, false, u"2025-03-01T09:15:00.123Z"_qs};
}

} // namespace

class TestVoiceWorkflowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableListsAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray whole = R"({"id":"w","name":"n","prompt":"p","enabled":true,"use_life_context":false,)"
                                 R"("append_to_life":false,"updated_at":"2025-03-01T09:15:00Z"})";
        QTest::newRow("not an array") << QByteArray(R"({"id":"w"})");
        // The first entry is valid and the second lacks append_to_life. One bad entry empties the
        // whole result instead of being skipped.
        QTest::newRow("a missing key") << QByteArray("[") + whole + ","
                + R"({"id":"x","name":"n","prompt":"p","enabled":true,"use_life_context":false,)"
                  R"("updated_at":"2025-03-01T09:15:00Z"}])";
        // replace() changes its object in place, so it works on a copy. Only enabled is true in
        // the entry, so just that value becomes a string.
        QTest::newRow("a wrong type") << QByteArray("[") + QByteArray(whole).replace("true", "\"yes\"") + "]";
        // Keys in camel case are not accepted as another spelling of the snake case ones.
        QTest::newRow("the old keys") << QByteArray(R"([{"id":"w","name":"n","prompt":"p","enabled":true,)"
                                                    R"("useLifeContext":false,"appendToLife":false,)"
                                                    R"("updatedAt":"2025-03-01T09:15:00Z"}])");
    }
    void unreadableListsAreEmpty()
    {
        QFETCH(QByteArray, stored);
        test::TempHome home;
        UserDefaults::shared().setValue(QLatin1String(VoiceWorkflowDefaultsStore::kItemsKey), stored);
        VoiceWorkflowDefaultsStore store;
        QVERIFY(store.load().isEmpty());
        QVERIFY(store.enabledItems().isEmpty());
        // The data is left as it was.
        QCOMPARE(
            UserDefaults::shared().value(QLatin1String(VoiceWorkflowDefaultsStore::kItemsKey)).toByteArray(), stored);
    }

    // What is saved loads back whole, the enabled ones in order; the version is kept unless given.
    void savedListsLoadBack()
    {
        test::TempHome home;
        VoiceWorkflowDefaultsStore store;
        QVERIFY(store.load().isEmpty());
        QCOMPARE(store.version(), qint64(0));
        // Saving an empty list writes "[]" rather than removing the key.
        store.save({}, 4);
        QCOMPARE(UserDefaults::shared().value(QLatin1String(VoiceWorkflowDefaultsStore::kItemsKey)).toByteArray(),
            QByteArray("[]"));
        QCOMPARE(store.version(), qint64(4));
        const QList<VoiceWorkflow> list {workflow(u"a"_qs, true), workflow(u"b"_qs, false), workflow(u"c"_qs, true)};
        // No version is passed, so the 4 from the previous save must remain.
        store.save(list, std::nullopt);
        QCOMPARE(store.version(), qint64(4));
        QCOMPARE(store.load(), list);
        QCOMPARE(store.enabledItems(), (QList<VoiceWorkflow> {list[0], list[2]}));
        const QByteArray stored
            = UserDefaults::shared().value(QLatin1String(VoiceWorkflowDefaultsStore::kItemsKey)).toByteArray();
        // A round trip alone would also pass if saving and loading shared a wrong key, so the
        // stored spelling is checked too.
        QVERIFY(stored.contains("\"use_life_context\":true"));
        // Saving replaces the previous list: "a" and "c" were enabled, and neither may show up
        // afterwards.
        store.save({workflow(u"d"_qs, false)}, 9);
        QVERIFY(store.enabledItems().isEmpty());
        QCOMPARE(store.version(), qint64(9));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceWorkflowStore)
#include "tst_voiceworkflowstore.moc"
