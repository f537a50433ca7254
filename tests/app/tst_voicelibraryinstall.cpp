/*
 * Checks the voice library as the app puts it together: a recording kept through the services,
 * cloud audio keys taken over from the user defaults, and the enabled workflows shown in a menu.
 * The tests fill process-wide slots such as the shared database and the workflow store, after
 * first making a temporary home. They empty those slots at their end, and a new test has to do the
 * same.
 */
#include <QtTest>

#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>

#include "app/AppDelegate.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/voice/VoiceInstall.h"
#include "app/voice/VoiceLibraryHooks.h"
#include "base/UserDefaults.h"
#include "support/SQLiteFiles.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/workflows/VoiceWorkflowDefaultsStore.h"

using namespace murmela;

class TestVoiceLibraryInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The services the dictation's routing is handed keep the recording's audio with its item
    // and one active transcript version, in the shared file.
    void aRecordingBecomesAnItem()
    {
        test::TempHome home;
        VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
        InstalledVoiceLibraryServices services;
        QFile wav(home.filePath(u"take.wav"_qs));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        // Zeros fill the 44 bytes of a plain WAV header. The 32000 bytes after it would read as
        // 16000 samples of 16 bits, each 0x0303 or 771, so the audio is not silence.
        wav.write(QByteArray(44, '\0') + QByteArray(32000, '\x03'));
        wav.close();
        const IngestedAudio audio = services.ingestWAV(wav.fileName(), u"v1"_qs);
        VoiceItem item;
        item.id = u"v1"_qs;
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.updatedAt = item.createdAt;
        item.audioRelpath = audio.relpath;
        item.audioMissing = false;
        item.waveformJSON = services.waveformJSON(VoiceAudioStore::filePath(audio.relpath));
        QVERIFY(services.insert(item));
        QVERIFY(services.addTranscriptVersion(u"v1"_qs, VoiceTranscriptKind::Stt, u"hi there"_qs, u"Hi there."_qs));
        const std::optional<VoiceItem> stored = services.item(u"v1"_qs);
        QVERIFY(stored);
        // The item went in without a polished text, so this one comes from adding the version.
        QCOMPARE(stored->polishedText, u"Hi there."_qs);
        QCOMPARE(stored->audioRelpath, u"v1.wav"_qs);
        QCOMPARE(QJsonDocument::fromJson(stored->waveformJSON.toUtf8()).array().size(), 64);
        // Count and kind come back as one value: one active stt row gives 1stt, two would give
        // 2stt, and with none the kind is NULL and so is the whole value.
        QCOMPARE(test::SQLiteFiles::value(VoiceLibraryDatabase::shared().databasePath(),
                     "SELECT count(*) || kind FROM voice_transcript_versions WHERE is_active = 1"),
            u"1stt"_qs);
        services.deleteAudio(audio.relpath);
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(audio.relpath)));
        VoiceLibraryDatabase::replaceShared(nullptr);
    }

    // Keys an earlier version kept in the user defaults are the store's after its open, and the
    // dictionary is gone; the services are installed.
    void theOpenTakesInTheDefaultsKeys()
    {
        test::TempHome home;
        // Set before the open, since the open does the moving. The value of odd is a number, so an
        // entry of another type sits beside the two strings.
        UserDefaults::shared().setValue(QLatin1String(VoiceCloudAudioKeys::kKey),
            QStringLiteral(R"({"v1":"cloud/v1.wav","v2":"cloud/v2.m4a","odd":7})"));
        openVoiceStore();
        QVERIFY(VoiceLibraryServices::isInstalled());
        QCOMPARE(VoiceSyncStore::installed() != nullptr, true);
        QVERIFY(!UserDefaults::shared().contains(QLatin1String(VoiceCloudAudioKeys::kKey)));
        QCOMPARE(VoiceCloudAudioKeys::get(u"v1"_qs), std::optional(u"cloud/v1.wav"_qs));
        QCOMPARE(VoiceLibraryDatabase::shared().cloudAudioKey(u"v2"_qs), std::optional(u"cloud/v2.m4a"_qs));
        // Set through the key functions but read from the database, which shows that later writes
        // land there too.
        VoiceCloudAudioKeys::set(u"v3"_qs, u"cloud/v3.wav"_qs);
        QCOMPARE(VoiceLibraryDatabase::shared().cloudAudioKey(u"v3"_qs), std::optional(u"cloud/v3.wav"_qs));
        VoiceSyncStore::install(nullptr);
        VoiceLibraryServices::setShared(nullptr);
        VoiceLibraryDatabase::replaceShared(nullptr);
    }

    // The tray's Workflows submenu lists the enabled workflows by name, each carrying its id; with
    // none enabled it leads to the hub.
    void theTrayListsTheEnabledWorkflows()
    {
        test::TempHome home;
        VoiceWorkflowDefaultsStore store;
        // The store is a local of this test and only its address is handed over, so it is taken
        // out again before the function returns.
        VoiceWorkflowStore::install(&store);
        AppDelegate app({});
        const auto titles = [&app] {
            QMenu menu;
            MenuBarDynamicMenus::appendWorkflows(menu, app);
            QStringList shown;
            for (QAction *action : menu.actions())
                shown << action->text() + u"|"_qs + action->data().toString();
            return shown;
        };
        QCOMPARE(titles(), QStringList {test::t(u"menu.workflowsEmpty") + u"|"_qs});
        // The first flag decides here: w2 has it false and is left out, while w1 and w3 are listed
        // in their saved order.
        store.save({{u"w1"_qs, u"Tidy up"_qs, u"Tidy"_qs, true, false, false, u"2025-01-01T00:00:00Z"_qs},
                       {u"w2"_qs, u"Off"_qs, u"x"_qs, false, false, false, u"2025-01-01T00:00:00Z"_qs},
                       {u"w3"_qs, u"Translate"_qs, u"Translate"_qs, true, true, true, u"2025-01-01T00:00:00Z"_qs}},
            3);
        QCOMPARE(titles(), (QStringList {u"Tidy up|w1"_qs, u"Translate|w3"_qs}));
        VoiceWorkflowStore::install(nullptr);
    }
};

MURMELA_TEST_MAIN(TestVoiceLibraryInstall)
#include "tst_voicelibraryinstall.moc"
