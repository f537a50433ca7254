// A dictation history pass against the loopback fake service, at 5,000 and 50,000 service rows;
// a notes pass against the fake notes copy at 10,000 and 100,000 notes.
//
// The first pass of a device (the merge of every service row it lacks) is timed once and shown as
// a counter; the benchmark's iterations are the passes after it, which must insert no row. Each
// pass includes the fake's own answer (its JSON of every row) and the upload of nothing.
//
// The notes pass: the first pass (every page, the import, the push of the whole copy) is a
// counter; the iterations are idle passes, which must read one delta and send no note; a last
// pass after 100 local edits must send those 100 only.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/FakeNotesCloud.h"
#include "support/FakeService.h"
#include "support/FakeSyncDomains.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "sync/NotesSync.h"
#include "sync/SyncService.h"

namespace {

using murmela::LocalDatabase;

QJsonArray serviceRows(int count)
{
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("srv_") + QString::number(i)},
            {QStringLiteral("created_at"), newest.addSecs(-i * 30).toString(Qt::ISODate)},
            {QStringLiteral("engine"), QStringLiteral("cloud")}, {QStringLiteral("app_name"), QStringLiteral("Mail")},
            {QStringLiteral("raw_text"), QStringLiteral("so um I think we should ship on friday")},
            {QStringLiteral("polished_text"), QStringLiteral("I think we should ship on Friday.")}});
    }
    return items;
}

qint64 newestId()
{
    const QList<murmela::HistoryEntry> rows = LocalDatabase::shared().recentHistory(1);
    return rows.isEmpty() ? 0 : rows.first().id;
}

void historyPass(benchmark::State &state)
{
    murmela::test::TempHome home;
    LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
    murmela::test::FakeService service;
    if (!service.start()) {
        state.SkipWithError("the fake service did not start");
        return;
    }
    murmela::test::FakeSyncDomains cloud(service);
    cloud.history.items = serviceRows(int(state.range(0)));
    // This device's own recent dictations, already uploaded.
    for (int i = 0; i < 80; ++i)
        LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("mine"));
    const QString base = service.baseUrl().toString();
    const QString token = QStringLiteral("bench");

    const auto started = std::chrono::steady_clock::now();
    murmela::test::runTask(murmela::SyncService::syncHistory(base, token));
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - started;

    const qint64 afterFirst = newestId();
    qint64 passes = 0;
    for (auto _ : state) {
        murmela::test::runTask(murmela::SyncService::syncHistory(base, token));
        ++passes;
    }
    state.counters["first_pass_ms"] = first.count();
    state.counters["rows_inserted_per_later_pass"] = passes ? double(newestId() - afterFirst) / double(passes) : 0;
    state.counters["rows_kept"] = double(LocalDatabase::shared().recentHistory(1000).size());
    murmela::MurmelaSQLiteGate::drain();
    LocalDatabase::replaceShared(nullptr);
}

void notesPass(benchmark::State &state)
{
    using murmela::NotesDatabase;
    murmela::test::TempHome home;
    NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    murmela::test::FakeService service;
    if (!service.start()) {
        state.SkipWithError("the fake service did not start");
        return;
    }
    murmela::test::FakeNotesCloud cloud(service);
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    for (int i = 0; i < state.range(0); ++i) {
        const QString id = QStringLiteral("n%1").arg(i, 6, 10, QLatin1Char('0'));
        cloud.notes.insert(id,
            murmela::test::FakeNotesCloud::note(id, QStringLiteral("Standup notes ") + QString::number(i),
                QStringLiteral("2026-01-01T10:00:00Z"), inbox));
    }
    cloud.version = 1;
    const QString base = service.baseUrl().toString();
    const QString token = QStringLiteral("bench");
    const auto sentNotes = [&service] {
        qint64 notes = 0;
        for (const auto &put : service.requests("PUT", QStringLiteral("/sync/notes")))
            notes += put.jsonBody().value(QStringLiteral("notes")).toArray().size();
        return notes;
    };

    const auto started = std::chrono::steady_clock::now();
    murmela::test::runTask(murmela::SyncService::syncNotes(base, token));
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - started;

    service.clearRequests();
    qint64 passes = 0;
    for (auto _ : state) {
        murmela::test::runTask(murmela::SyncService::syncNotes(base, token));
        ++passes;
    }
    state.counters["first_pass_ms"] = first.count();
    state.counters["notes_sent_per_idle_pass"] = passes ? double(sentNotes()) / double(passes) : 0;
    state.counters["requests_per_idle_pass"] = passes ? double(service.requests().size()) / double(passes) : 0;

    service.clearRequests();
    NotesDatabase &db = NotesDatabase::shared();
    for (int i = 0; i < 100; ++i) {
        std::optional<murmela::NoteItem> note = db.note(QStringLiteral("n%1").arg(i * 7, 6, 10, QLatin1Char('0')));
        if (!note)
            continue;
        note->body += QStringLiteral(" and one more line");
        db.updateNote(*note);
    }
    const auto changedStarted = std::chrono::steady_clock::now();
    murmela::test::runTask(murmela::SyncService::syncNotes(base, token));
    const std::chrono::duration<double, std::milli> changed = std::chrono::steady_clock::now() - changedStarted;
    state.counters["changed_pass_ms"] = changed.count();
    state.counters["notes_sent_after_100_edits"] = double(sentNotes());
    murmela::MurmelaSQLiteGate::drain();
    NotesDatabase::replaceShared(nullptr);
}

BENCHMARK(historyPass)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(notesPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
