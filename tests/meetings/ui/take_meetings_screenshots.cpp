// Renders the Meetings window in each of its states (idle, recording, paused, the recordings list,
// an upload running), its consent sheet and meeting-app prompt, and a meeting's detail sheet on
// each tab, against a local fake service, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_meetings_screenshots <folder>
#include <cerrno>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "base/Coro.h"
#include "base/SettingsFiles.h"
#include "dictation/audio/AudioRecorder.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WriteFailureReason.h"
#include "meetings/client/MeetingsClient.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/ui/MeetingDetailView.h"
#include "meetings/ui/MeetingsView.h"
#include "meetings/window/MeetingDetailModel.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "mind/MindHost.h"
#include "platform/ApplicationWorkspace.h"
#include "../../mind/TestMindHost.h"
#include "../MeetingsFakes.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using murmela::test::FakeResponse;

using murmela::test::serveUntil;

namespace {

// A desktop on which one meeting app is running, so the prompt can be shown without a real one. It
// answers for a single app id and gives an empty list for others.
class TeamsRunning final : public ApplicationWorkspace
{
public:
    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
    QList<RunningApplication> runningApplications(const QString &appId) override
    {
        if (appId == QLatin1String("teams-for-linux"))
            return {{appId, QStringLiteral("Teams"), 1, std::nullopt}};
        return {};
    }
    bool activate(const RunningApplication &) override { return false; }
};

// Besides building the entry this writes its WAV into the audio folder, so the temporary home has
// to be in place first. The file is equally short for each entry; the length in the entry comes
// from durationMS alone.
LocalMeetingSession sample(const QString &id, const QString &title, const QString &status, qint64 durationMS,
    const QString &createdAt, const QList<MeetingHighlightMarker> &markers = {})
{
    LocalMeetingSession s;
    s.id = id;
    s.title = title;
    s.createdAt = createdAt;
    s.durationMS = durationMS;
    s.relpath = id + QStringLiteral(".wav");
    s.sha256 = QStringLiteral("00");
    s.uploadStatus = status;
    s.source = QStringLiteral("mic");
    s.markers = markers;
    // An uploaded sample points at m1, the meeting that the detail routes further down answer for.
    if (status == QLatin1String("uploaded"))
        s.serverMeetingId = QStringLiteral("m1");
    QFile wav(QDir(MeetingAudioStore::directory()).filePath(s.relpath));
    wav.open(QIODevice::WriteOnly);
    wav.write(AudioRecorder::wavHeader(3200) + QByteArray(3200, '\0'));
    return s;
}

} // namespace

// The pictures are taken in order from one window and one model, and each step leaves the state
// that the next one starts from, so moving a step changes the pictures after it. A failed picture
// does not stop the run; it only turns the exit code into 1.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    // From here on recordings and settings go to a temporary home, so the list shows the samples
    // alone and the user's own recordings stay untouched.
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    test::FakeService service;
    service.start();
    const QString base = service.baseUrl(QStringLiteral("/v1")).toString();
    test::TestMindHost host;
    host.base = base;
    MindHost::install(&host);
    MeetingsClient::allowPlainLoopbackUploads(true);
    // Routed before the view is there, because the wait for usage() below ends only with this
    // answer. 600 − 187.5 leaves 412.5 minutes.
    service.addRoute("GET", QStringLiteral("/v1/meetings/usage"),
        FakeResponse::json(
            200, QJsonObject {{QStringLiteral("minutes_used"), 187.5}, {QStringLiteral("minutes_limit"), 600}}));

    bool ok = true;
    // The recording's clock in milliseconds. The audio script holds its address, so setting it
    // moves the recording on without any waiting. It, `teams` and `audio` are used through
    // pointers and have to outlive the model's work.
    qint64 now = 0;
    TeamsRunning teams;
    MeetingsWindowModel::Services services;
    test::ScriptedSource::Log audio;
    audio.level = 0.62f;
    audio.now = &now;
    services.audio = std::make_unique<test::ScriptedSource>(&audio);
    services.workspace = &teams;
    auto *model = new MeetingsWindowModel(std::move(services));
    MeetingsView view(model);
    // An opener that does nothing keeps the run from opening other programs.
    view.setOpener([](const QUrl &) {});
    view.resize(980, 720);
    view.show();
    // The usage arrives through the event loop; without this wait the idle picture could be taken
    // before it is there.
    serveUntil([&] { return model->usage().has_value(); });
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-idle"));

    // The consent sheets, for each mode.
    for (const auto &[mode, name] : {std::pair {MeetingCaptureMode::mic, "meetings-consent-mic"},
             std::pair {MeetingCaptureMode::systemAudio, "meetings-consent-system-audio"}}) {
        // No consent is granted in this home yet, so requestStart() brings up the sheet for the
        // mode instead of recording.
        model->setCaptureMode(mode);
        model->requestStart();
        auto *sheet = view.findChild<QDialog *>(QStringLiteral("meetings-consent"));
        ok &= test::saveScreenshot(*sheet, folder, QLatin1String(name));
        // The sheet is closed before the next mode asks, so that the lookup by name finds the new
        // one and no start is left waiting.
        sheet->reject();
        QCoreApplication::processEvents();
    }

    // The meeting-app prompt.
    model->detectMeetingApp(true);
    // The object name says zoom, but the prompt found here is raised for Teams, the one app that
    // the workspace reports.
    auto *prompt = view.findChild<QMessageBox *>(QStringLiteral("meetings-zoom-prompt"));
    ok &= test::saveScreenshot(*prompt, folder, QStringLiteral("meetings-app-prompt"));
    prompt->reject();
    QCoreApplication::processEvents();

    // The recordings list, one in each state, with a pending upload counted.
    MeetingSessionIndex::save({sample(QStringLiteral("s3"), QStringLiteral("Design review"), QStringLiteral("local"),
                                   1865000, QStringLiteral("2026-12-28T10:00:00Z"),
                                   {{QStringLiteral("k1"), 65000, QStringLiteral("Budget"), QStringLiteral("x")},
                                       {QStringLiteral("k2"), 912000, QString(), QStringLiteral("x")}}),
        sample(QStringLiteral("s2"), QStringLiteral("Customer call"), QStringLiteral("queued"), 3725000,
            QStringLiteral("2026-12-27T15:00:00Z")),
        sample(QStringLiteral("s1"), QStringLiteral("Weekly standup"), QStringLiteral("uploaded"), 905000,
            QStringLiteral("2026-12-21T09:00:00Z"))});
    // The status "queued" in the list does not make a pending upload by itself; the count comes
    // from the outbox, so s2 gets an entry there too.
    MeetingOutbox::enqueue(QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("s2.wav")), {}, {});
    model->recorder().setStatusMessage(std::nullopt);
    // The list and the outbox were written straight to the disk, so the recorder has to read them
    // again before the picture.
    model->recorder().reloadSessions();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-list"));

    // An upload on its way: the service holds its answer to the creation.
    service.addRoute("POST", QStringLiteral("/v1/meetings"),
        FakeResponse::json(200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m2")}}));
    // Held before the upload starts, so that it stands still at its first step while the picture
    // is taken.
    service.holdResponsesTo("POST", QStringLiteral("/v1/meetings"));
    // Detached, because the upload cannot end while its first answer is held.
    detach(model->upload(model->recorder().sessions().first()), QStringLiteral("screenshot upload"));
    serveUntil([&] { return service.heldCount() > 0; });
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-uploading"));
    // The later steps have to be routed before releaseHeld(), since the upload goes on to them as
    // soon as it has its meeting id.
    service.addRoute("POST", QStringLiteral("/v1/meetings/m2/audio"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("upload_url"), service.baseUrl(QStringLiteral("/store/m2")).toString()}}));
    service.addRoute("PUT", QStringLiteral("/store/m2"), FakeResponse::raw(200, {}));
    service.addRoute("POST", QStringLiteral("/v1/meetings/m2/audio/complete"), FakeResponse::json(200, {}));
    service.addRoute("PUT", QStringLiteral("/v1/meetings/m2/transcript"), FakeResponse::json(200, {}));
    service.releaseHeld();
    // The upload has to be over before the next part, or its progress would show in the recording
    // pictures.
    serveUntil([&] { return !model->uploadingID(); });

    // Recording, with markers and the length warning; then paused.
    MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
    model->setCaptureMode(MeetingCaptureMode::mic);
    model->recorder().setTitle(QStringLiteral("Quarterly planning"));
    model->requestStart();
    // 754000 ms is 12 min 34 s (720000 + 34000), which is where the first marker falls.
    now = 754000;
    model->recorder().addHighlight(QStringLiteral("Budget"));
    // 8700000 ms is 2 h 25 min (7200000 + 1500000), late enough for the length warning. Moving the
    // clock does nothing by itself: the recorder takes it in at onTick().
    now = 8700000;
    model->recorder().onTick();
    // A marker without a name, so the picture shows both kinds.
    model->recorder().addHighlight({});
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-recording"));
    model->recorder().pauseRecording();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-paused"));
    // Discard asks first.
    view.findChild<QPushButton *>(QStringLiteral("meetings-cancel"))->click();
    // The question is looked up right after click() returns, so it must be opened without
    // blocking; with exec() the run would hang inside the click.
    if (auto *ask = view.findChild<QMessageBox *>(QStringLiteral("meetings-discard-confirm"))) {
        ok &= test::saveScreenshot(*ask, folder, QStringLiteral("meetings-discard-confirm"));
        // Keeping the recording matters here, as the next picture goes on with it.
        ask->findChild<QPushButton *>(QStringLiteral("meetings-discard-keep"))->click();
    } else {
        // A question that did not appear counts as a failure, just like a picture that was not
        // saved.
        ok = false;
    }
    // The window's opening size with the status lines shown: the pane scrolls, the clock stays.
    model->recorder().resume();
    // Nothing has failed at this point: the line is set by hand to see how the window holds it.
    // Its placeholders are filled in order, first the reason for a full disk, then the length
    // recorded.
    model->recorder().setLastError(
        AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"meetings.stoppedWriteFailed"),
            {WriteFailureReason::ofErrno(ENOSPC), MeetingRecorderController::minutesSeconds(8700000)}));
    view.resize(900, 580);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-recording-short-window"));
    view.resize(980, 720);
    model->recorder().setLastError(std::nullopt);
    // Each recording is cancelled or ended before the next requestStart(), which needs an idle
    // recorder.
    model->recorder().cancel();

    // The input went away two seconds in and the desktop's new default followed: the recording
    // goes on, and a marker keeps where.
    now = 0;
    // Set before the start and reached by the clock later: the tick at 5000 ms is past the change
    // at 2000 ms, so the recorder learns of it then.
    audio.inputChangesMs = {2000};
    model->recorder().setTitle(QStringLiteral("Vendor call"));
    model->requestStart();
    now = 5000;
    model->recorder().onTick();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-input-changed"));
    model->recorder().cancel();
    // The script is shared by the recordings that follow, so each change is taken back once its
    // picture is done.
    audio.inputChangesMs.clear();

    // The input went away and none followed: the recording ended as saved, and at the window's
    // opening size the line that says so is in view.
    now = 0;
    audio.inputLostAtMs = 2000;
    model->recorder().setTitle(QStringLiteral("Vendor call"));
    model->requestStart();
    now = 5000;
    model->recorder().onTick();
    // Losing the input ends the recording from within onTick(), but the saving may go on after it,
    // so both have to be over before the picture.
    serveUntil([&] { return !model->recorder().isActive() && !model->recorder().isSaving(); });
    audio.inputLostAtMs.reset();
    view.resize(900, 576);
    QCoreApplication::processEvents();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-stopped-input-lost"));

    // The disk filled up six seconds in, and then the list of recordings could not be written:
    // stopped and not saved, for Stop to save again or Cancel to discard. Then saved, once there
    // is room: only why it ended is left of the refusal.
    now = 0;
    // There is room for 6000 ms of audio, and the tick at 7000 ms is beyond it, so the recording
    // stops for a full disk.
    audio.roomMs = 6000;
    model->recorder().setTitle(QStringLiteral("Vendor call"));
    model->requestStart();
    now = 7000;
    // While this is set, writing index.json fails. It has to cover the save that follows the stop,
    // but not the one that the Stop button starts later.
    qputenv("MURMELA_WRITE_FAILS", "index.json");
    model->recorder().onTick();
    // Waiting for the saving to end as well keeps the variable from being removed under a write
    // that is still meant to fail.
    serveUntil([&] { return model->recorder().awaitsSave() && !model->recorder().isSaving(); });
    qunsetenv("MURMELA_WRITE_FAILS");
    audio.roomMs.reset();
    QCoreApplication::processEvents();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-not-saved"));
    // The recording has stopped already, so here the button only saves again, and this time the
    // list can be written.
    view.findChild<QPushButton *>(QStringLiteral("meetings-stop"))->click();
    serveUntil([&] { return !model->recorder().isActive() && !model->recorder().isSaving(); });
    QCoreApplication::processEvents();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-saved-after-full-disk"));
    view.resize(980, 720);

    // A damaged list of recordings, cut inside an entry: what it and the folder hold is listed
    // again, and the line says so.
    {
        QFile index(MeetingSessionIndex::path());
        index.open(QIODevice::ReadOnly);
        const QByteArray whole = index.readAll();
        index.close();
        // The cut falls at the last "relpath" in the file, inside the last entry, so the entries
        // before it are whole while the JSON as such is left unclosed. `whole` keeps the full text
        // for putting it back afterwards.
        SettingsFiles::writePrivate(MeetingSessionIndex::path(), whole.left(whole.lastIndexOf("relpath")));
        model->recorder().setStatusMessage(std::nullopt);
        model->recorder().reloadSessions();
        QCoreApplication::processEvents();
        ok &= test::saveScreenshot(view, folder, QStringLiteral("meetings-index-repaired"));
        // The details below open the uploaded meeting as it was listed.
        SettingsFiles::writePrivate(MeetingSessionIndex::path(), whole);
        // The recorder still has the repaired list in memory, so it has to read the restored one.
        model->recorder().reloadSessions();
        model->recorder().setLastError(std::nullopt);
    }

    // A meeting's details, on each tab.
    service.addRoute("GET", QStringLiteral("/v1/meetings/m1"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")},
                {QStringLiteral("title"), QStringLiteral("Weekly standup")},
                {QStringLiteral("template_id"), QStringLiteral("t2")},
                {QStringLiteral("summary_md"),
                    QStringLiteral("## Decisions\n- Ship the beta on Friday.\n- Ana owns the release notes.\n\n"
                                   "## Follow-ups\n- Check the crash reports from the last build.")}}));
    // One speaker has a display name and the other an empty one, so the transcript tab shows both
    // cases.
    service.addRoute("GET", QStringLiteral("/v1/meetings/m1/transcript"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("speakers"),
                             QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("S1")},
                                             {QStringLiteral("label"), QStringLiteral("Speaker 1")},
                                             {QStringLiteral("display_name"), QStringLiteral("Ana")}},
                                 QJsonObject {{QStringLiteral("id"), QStringLiteral("S2")},
                                     {QStringLiteral("label"), QStringLiteral("Speaker 2")},
                                     {QStringLiteral("display_name"), QString()}}}},
                {QStringLiteral("segments"),
                    QJsonArray {QJsonObject {{QStringLiteral("speaker_id"), QStringLiteral("S1")},
                                    {QStringLiteral("start_ms"), 0}, {QStringLiteral("end_ms"), 4200},
                                    {QStringLiteral("text"), QStringLiteral("Let's start with the beta.")}},
                        QJsonObject {{QStringLiteral("speaker_id"), QStringLiteral("S2")},
                            {QStringLiteral("start_ms"), 4200}, {QStringLiteral("end_ms"), 9100},
                            {QStringLiteral("text"), QStringLiteral("Friday works if the crash is fixed.")}}}}}));
    // The second template is the one that the meeting names as its template_id, so the choice
    // shown is not simply the first in the list.
    service.addRoute("GET", QStringLiteral("/v1/meetings/templates"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("items"),
                QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("meeting_default")},
                                {QStringLiteral("title"), QStringLiteral("Standard notes")}},
                    QJsonObject {{QStringLiteral("id"), QStringLiteral("t2")},
                        {QStringLiteral("title"), QStringLiteral("Decisions and actions")}}}}}));
    // The cited passage starts at 83500 ms, which is 1 min 23.5 s into the meeting.
    service.addRoute("POST", QStringLiteral("/v1/meetings/m1/ask"),
        FakeResponse::json(200,
            QJsonObject {
                {QStringLiteral("answer"), QStringLiteral("The beta ships on Friday, once the crash is fixed.")},
                {QStringLiteral("remaining_this_hour"), 19},
                {QStringLiteral("citations"),
                    QJsonArray {QJsonObject {{QStringLiteral("speaker"), QStringLiteral("Ana")},
                        {QStringLiteral("start_ms"), 83500}, {QStringLiteral("end_ms"), 86000},
                        {QStringLiteral("excerpt"), QStringLiteral("Friday works if the crash is fixed.")}}}}}));
    auto *detailModel = new MeetingDetailModel(QStringLiteral("m1"), base);
    MeetingDetailView detail(detailModel, {});
    detail.resize(680, 520);
    detail.load();
    // load() only sends the requests; their answers need the event loop, which this wait keeps
    // turning until the templates are in.
    serveUntil([&] { return !detailModel->templates().isEmpty(); });
    ok &= test::saveScreenshot(detail, folder, QStringLiteral("meetings-detail-summary"));
    // The tabs go by position: 0 is the summary, shown first, 1 the transcript and 2 the
    // questions. A change in their order would put pictures under the wrong names.
    detail.tabs()->setCurrentIndex(1);
    ok &= test::saveScreenshot(detail, folder, QStringLiteral("meetings-detail-transcript"));
    detail.tabs()->setCurrentIndex(2);
    detailModel->setQuestion(QStringLiteral("When does the beta ship?"));
    // The question runs detached while the next line serves the fake service's answer and waits
    // for it.
    detach(detailModel->ask(), QStringLiteral("screenshot ask"));
    serveUntil([&] { return detailModel->answer().has_value(); });
    ok &= test::saveScreenshot(detail, folder, QStringLiteral("meetings-detail-ask"));
    // The host lives on the stack of main(), so it is taken out before it is destroyed.
    MindHost::install(nullptr);
    return ok ? 0 : 1;
}
