// Renders the voice library window in its states (the list by day, the empty library, selection
// mode, the detail pane with and without audio, a translation) and the Mind notebook picker
// (busy, signed out, listing), and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_voice_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "voice/ui/VoiceItemDetailPane.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/ui/VoiceMindPicker.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "../../mind/TestMindHost.h"
#include "../FakeVoiceAudioPlayer.h"
#include "../VoiceTestSupport.h"
#include "../VoiceWav.h"

using namespace murmela;
using murmela::test::FakeResponse;
using murmela::test::serveUntil;

namespace {

// Builds an item without inserting it. With audio it also writes a WAV file into the voice store,
// so the fixture must exist before the first call.
VoiceItem sample(
    const QString &id, qint64 minutesAgo, const QString &raw, const QString &polished, qint64 durationMS, bool audio)
{
    VoiceItem item;
    item.id = id;
    item.createdAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60 * minutesAgo, Qt::UTC);
    item.updatedAt = item.createdAt;
    item.rawText = raw;
    item.polishedText = polished;
    item.durationMS = durationMS;
    if (audio) {
        item.audioRelpath = id + u".wav"_qs;
        item.audioMissing = false;
        // The length is passed on in seconds, so 7400 ms gives 7.4.
        const QString path = test::writeRecorderWAV(VoiceAudioStore::filePath(item.audioRelpath), durationMS / 1000.0);
        item.waveformJSON = VoiceAudioStore::waveformJSON(path);
        // A spoken shape rather than the even test tone.
        QJsonArray peaks;
        // The peaks stay between 0.2 and 0.95, since both factors after 0.75 lie between 0 and 1.
        // For a one-letter id the first is 0.2 + 0.75 * sin(1) * 1, about 0.83. The length of the
        // id shifts the pattern, so ids of equal length get the same one.
        for (int i = 0; i < 64; ++i)
            peaks.append(0.2 + 0.75 * std::abs(std::sin(i * 0.37 + id.size())) * (0.5 + 0.5 * std::cos(i * 0.11)));
        item.waveformJSON = QString::fromUtf8(QJsonDocument(peaks).toJson(QJsonDocument::Compact));
    }
    return item;
}

} // namespace

// Takes the pictures one after another from the same fixture, so each step starts from the
// selection, message and modes the previous one left. The exit code is 1 if a picture could not be
// saved.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    // Comes before the first view model and the first sample, which both work on the voice library
    // this sets up.
    test::VoiceFixture fixture;
    test::FakePlayers players;
    // A fixed language keeps the pictures the same whatever the machine is set to.
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    test::FakeService service;
    service.start();
    test::TestMindHost host;
    host.base = service.baseUrl(QStringLiteral("/v1")).toString();
    MindHost::install(&host);

    // Gathered with &=, so a failed picture doesn't stop the later ones from being taken.
    bool ok = true;
    {
        // This window lives in its own block and is gone before the items are inserted, so the
        // library is really empty while it shows.
        VoiceLibraryView view(new VoiceLibraryViewModel);
        view.resize(960, 640);
        view.show();
        // The condition is never true, so this runs the event loop for as long as serveUntil
        // allows and gives the window time to read and paint.
        serveUntil([&] { return false; });
        ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-empty"));
    }

    VoiceItem translated = sample(u"a"_qs, 20, u"so the plan for tomorrow is to call Anna about the offer"_qs,
        u"The plan for tomorrow: call Anna about the offer."_qs, 7400, true);
    translated.translatedText = u"План на завтра: позвонить Анне насчёт предложения."_qs;
    translated.translatedLang = u"ru"_qs;
    VoiceItem pinned = sample(u"b"_qs, 95, u"buy milk eggs and bread"_qs, u"Buy milk, eggs and bread."_qs, 2100, true);
    pinned.pinned = true;
    // 60 * 26 minutes is 26 hours, so this item falls on an earlier day than the first; the next
    // one is four days old.
    VoiceItem textOnly = sample(u"c"_qs, 60 * 26, u"remember the quarterly numbers"_qs,
        u"Remember the quarterly numbers for the review on Friday."_qs, 0, false);
    VoiceItem older = sample(u"d"_qs, 60 * 24 * 4, u"draft of the talk opening"_qs,
        u"A draft of the opening of the talk: start with the story of the first prototype."_qs, 65500, true);
    VoiceLibraryDatabase::shared().insertAll({translated, pinned, textOnly, older});

    auto *vm = new VoiceLibraryViewModel;
    VoiceLibraryView view(vm);
    view.resize(960, 640);
    view.show();
    // The items arrive through the event loop, so the selection below waits until all four are in.
    serveUntil([&] { return vm->items().size() == 4; });
    vm->setSelectedID(u"b"_qs);
    // Selecting comes first, since this loads the audio of whatever item is selected, and the seek
    // needs a loaded player.
    vm->loadPlayerForSelection();
    vm->player().seekTo(0.8);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-list"));

    vm->setSelectedID(u"a"_qs);
    vm->loadPlayerForSelection();
    vm->player().setRate(1.5);
    vm->player().seekTo(3.1);
    // The message is set by hand; no translation is run for this picture.
    vm->setMessage(AppLanguageStore::shared().t(u"voice.translated"));
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-translation"));

    // Every text the item had, to bring one back.
    VoiceLibraryDatabase::shared().addTranscriptVersion(u"d"_qs, VoiceTranscriptKind::Retranscribe,
        u"a draft of the opening of the talk"_qs, u"A draft of the talk's opening, with the first prototype."_qs);
    vm->setSelectedID(u"d"_qs);
    // The new version went straight into the database, so the window has to read the item again to
    // show it.
    vm->reload();
    vm->loadPlayerForSelection();
    vm->setMessage(AppLanguageStore::shared().t(u"voice.retranscribeEmpty"));
    serveUntil([&] { return false; });
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-versions"));

    vm->setSelectedID(u"c"_qs);
    vm->loadPlayerForSelection();
    vm->setShowRaw(true);
    vm->setMessage(AppLanguageStore::shared().t(u"voice.noteQueued"));
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-detail-text-only"));
    // Put back, as the pictures that follow use the same view model.
    vm->setShowRaw(false);

    vm->setSelectionMode(true);
    vm->toggleTicked(u"a"_qs);
    vm->toggleTicked(u"b"_qs);
    vm->setMessage(std::nullopt);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-selection"));
    vm->setSelectionMode(false);

    // The picker: signed out, listing, and busy.
    host.token.reset();
    // The text-only item is still selected, which the dereference depends on.
    vm->beginSendToMind(*vm->selected());
    // The message was cleared before the selection picture, so one that appears now comes from the
    // attempt without a token.
    serveUntil([&] { return vm->message().has_value(); });
    ok &= test::saveScreenshot(*view.mindPicker(), folder, QStringLiteral("voice-mind-picker-signed-out"));
    vm->closeMindPicker();
    host.token = QStringLiteral("tok");
    const auto notebook = [](const QString &id, const QString &title) {
        return QJsonObject {
            {u"id"_qs, id}, {u"title"_qs, title}, {u"created_at"_qs, u"t"_qs}, {u"updated_at"_qs, u"t"_qs}};
    };
    // The routes are added once a token is set, as the signed-out picture needs no answer from the
    // service.
    service.addRoute("GET", u"/v1/mind/notebooks"_qs,
        FakeResponse::json(200,
            QJsonObject {{u"items"_qs,
                QJsonArray {notebook(u"n1"_qs, u"Work notes"_qs), notebook(u"n2"_qs, u"Reading list"_qs)}}}));
    // The answer is held back for 60 seconds, which keeps the send under way while the busy
    // picture is taken.
    service.addRoute("POST", u"/v1/mind/pipeline/history"_qs, FakeResponse::json(200, QJsonObject {}).withDelay(60000));
    vm->beginSendToMind(*vm->selected());
    serveUntil([&] { return vm->mindNotebooks().size() == 2; });
    ok &= test::saveScreenshot(*view.mindPicker(), folder, QStringLiteral("voice-mind-picker"));
    auto sending = vm->sendToMind(u"n1"_qs);
    // One pass over the pending events lets the picker show its busy state without waiting for the
    // delayed answer.
    QApplication::processEvents();
    ok &= test::saveScreenshot(*view.mindPicker(), folder, QStringLiteral("voice-mind-picker-busy"));
    vm->closeMindPicker();

    // An item whose audio file is gone: no waveform, no length, no Play, and the line says why.
    QFile::remove(VoiceAudioStore::filePath(u"b.wav"_qs));
    vm->setSelectedID(u"b"_qs);
    // Loading again after the file was removed is what lets the window find it gone; the item had
    // its audio when the list picture was taken.
    vm->loadPlayerForSelection();
    vm->setMessage(std::nullopt);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("voice-library-audio-gone"));
    // The host is a local of main, so it is uninstalled before it goes out of scope.
    MindHost::install(nullptr);
    return ok ? 0 : 1;
}
