// Renders the notes panels (the agenda with its calendar section, the command palette with search
// hits, the sync conflict sheet, the note editor's event and version history sheets) and saves
// them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_notes_panels_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/panels/NotesAgendaView.h"
#include "notes/ui/panels/NotesCalendarSidebar.h"
#include "notes/ui/window/NotesCommandPalette.h"
#include "notes/ui/sheets/NotesConflictSheet.h"
#include "notes/ui/sheets/NotesEventCreateSheet.h"
#include "notes/ui/sheets/NotesVersionHistorySheet.h"
#include "storage/SyncConflictStore.h"
#include "support/FakeCalendarEventSource.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;

namespace {

// One fixed day for the agenda, the event sheet and the version history, so their dates look the
// same whenever the program runs.
const QDate kDay(2026, 3, 4);

// Builds an event that starts and ends on kDay in local time. The times must be written as HH:mm:
// "09:00" and "09:30" give a half-hour event.
CalendarEvent sampleEvent(const QString &id, const QString &title, const QString &from, const QString &to,
    const std::optional<QString> &notes, const QString &calendar)
{
    CalendarEvent event;
    event.identifier = id;
    event.title = title;
    event.start = QDateTime(kDay, QTime::fromString(from, QStringLiteral("HH:mm")));
    event.end = QDateTime(kDay, QTime::fromString(to, QStringLiteral("HH:mm")));
    event.notes = notes;
    event.calendarTitle = calendar;
    return event;
}

// Makes a new store over its own sample events on each call, because the sidebar and the agenda
// each take ownership of theirs.
std::unique_ptr<NotesAgendaStore> sampleStore()
{
    auto state = std::make_shared<test::FakeCalendarEventSource::State>();
    // Covers three cases: an event linked to a note, one without notes that begins the moment the
    // first ends, and one in another calendar after a two-hour gap.
    state->events = {sampleEvent(QStringLiteral("e1"), QStringLiteral("Team standup"), QStringLiteral("09:00"),
                         QStringLiteral("09:30"), QStringLiteral("murmela://notes/n1"), QStringLiteral("Work")),
        sampleEvent(QStringLiteral("e2"), QStringLiteral("Design review"), QStringLiteral("09:30"),
            QStringLiteral("10:30"), std::nullopt, QStringLiteral("Work")),
        sampleEvent(QStringLiteral("e3"), QStringLiteral("Lunch with Ann"), QStringLiteral("12:30"),
            QStringLiteral("13:30"), QStringLiteral("murmela://notes/n2"), QStringLiteral("Personal"))};
    NotesAgendaStore::Dependencies dependencies;
    dependencies.source = std::make_unique<test::FakeCalendarEventSource>(state);
    return std::make_unique<NotesAgendaStore>(std::move(dependencies));
}

// A coroutine of its own that takes the hits by value: its frame owns the list, so the plain
// lambda that calls it can return the task without leaving a reference to a temporary.
QCoro::Task<QList<NotesHybridSearchHit>> sampleHits(QList<NotesHybridSearchHit> hits)
{
    co_return hits;
}

bool savePalette(const QString &folder)
{
    // Gives the same two hits for any scope, text and limit, so the picture does not depend on a
    // search index.
    NotesCommandPalette::Searcher searcher = [](NotesSearchScope, QString, int) {
        return sampleHits(
            {{QStringLiteral("note:n1"), QStringLiteral("Planning the launch"),
                 QStringLiteral("Ship the beta to the first testers"), NotesSearchScope::notes, QStringLiteral("n1")},
                {QStringLiteral("cal:l1"), QStringLiteral("Planning review"), QStringLiteral("Planning the launch"),
                    NotesSearchScope::calendar, QStringLiteral("n1")}});
    };
    QWidget backdrop;
    backdrop.setObjectName(QStringLiteral("backdrop"));
    auto *layout = new QHBoxLayout(&backdrop);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *palette = new NotesCommandPalette({}, searcher, &backdrop);
    layout->addWidget(palette);
    // Taken before a query is set, so the first picture shows the palette as it opens.
    bool ok = test::saveScreenshot(backdrop, folder, QStringLiteral("notes-command-palette"));
    palette->setQuery(QStringLiteral("plan"));
    // Posts an empty call to the palette so that the loop below has at least one event to handle.
    QMetaObject::invokeMethod(
        palette, [] {}, Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    // Hits arrive asynchronously, so events are processed until the first ones are there. After
    // five seconds the loop gives up and the shot is taken anyway.
    while (palette->searchHits().isEmpty() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ok &= test::saveScreenshot(backdrop, folder, QStringLiteral("notes-command-palette-search"));
    return ok;
}

bool saveConflicts(const QString &folder)
{
    NotesDatabase db;
    const auto local = db.createNote(QString::fromLatin1(NotesDatabase::kInboxID), QStringLiteral("Trip to Lisbon"),
        QStringLiteral("Flights booked.\nHotel near the river."), {});
    if (!local)
        return false;
    // A cloud copy of the local note under the same id, with the same title and first line but
    // another second line, so the sheet has a difference to show.
    NotesSyncPayload::Note cloud;
    cloud.id = local->id;
    cloud.folder_id = local->folderID;
    cloud.title = QStringLiteral("Trip to Lisbon");
    cloud.body = QStringLiteral("Flights booked.\nHotel in Alfama, two nights.");
    cloud.checklist_json = QStringLiteral("[]");
    // The second conflict has an id that was not created in the database, which gives the sheet a
    // note known only from the cloud.
    NotesSyncPayload::Note cloudOnly = cloud;
    cloudOnly.id = QStringLiteral("0190aaaa-0000-7000-8000-000000000009");
    cloudOnly.title = QStringLiteral("Reading list");
    // Saved before the sheet is built, so the conflicts are there when it reads them.
    SyncConflictStore::save(
        QLatin1String(SyncConflictStore::kNotesKey), QList<NotesSyncPayload::Note> {cloud, cloudOnly});
    NotesConflictSheet sheet({}, {}, {&db, {}});
    sheet.resize(620, 560);
    // The cards are drawn once their notes are read on the database's queue.
    const QString card = QStringLiteral("notes.conflicts.card.") + local->id;
    QElapsedTimer waited;
    waited.start();
    while (!sheet.findChild<QWidget *>(card) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return test::saveScreenshot(sheet, folder, QStringLiteral("notes-conflict-sheet"));
}

QCoro::Task<QList<SystemCalendarInfo>> sampleCalendars()
{
    co_return QList<SystemCalendarInfo> {
        {QStringLiteral("work"), QStringLiteral("Work")}, {QStringLiteral("home"), QStringLiteral("Personal")}};
}

NoteItem panelsNote()
{
    NoteItem note;
    note.id = QStringLiteral("0190aaaa-0000-7000-8000-000000000021");
    note.folderID = QString::fromLatin1(NotesDatabase::kInboxID);
    note.title = QStringLiteral("Launch checklist");
    note.body = QStringLiteral("Ship the beta to the first testers on Thursday.\nWrite the release notes and "
                               "ask Ann for the screenshots.");
    return note;
}

bool saveEventSheet(const QString &folder)
{
    NotesEventCreateSheet::Writer writer;
    writer.writableCalendars = [] { return sampleCalendars(); };
    // A fixed clock: the times the sheet works out from it stay the same in each run.
    writer.now = [] { return QDateTime(kDay, QTime(9, 17)); };
    const NoteItem note = panelsNote();
    // The excerpt is capped at 280 characters; this body is shorter, so it passes whole.
    NotesEventCreateSheet sheet(note, note.body.left(280), {}, {}, writer);
    sheet.show();
    // The calendars come from a task, and handling one event can post another, so several passes
    // are made before the sheet is measured.
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    sheet.adjustSize();
    return test::saveScreenshot(sheet, folder, QStringLiteral("notes-event-create-sheet"));
}

bool saveVersionHistory(const QString &folder)
{
    // The revisions and the sheet's clock share this moment, so their ages are exact: -8 * 60
    // seconds is 11:52 the same day, -3 * 3600 is 09:00 and -2 * 86400 is noon two days before.
    const QDateTime now(kDay, QTime(12, 0), Qt::UTC);
    QList<NotesVersionHistory::Revision> revisions;
    revisions.append({QStringLiteral("r1"), QStringLiteral("n1"), QStringLiteral("Launch checklist"),
        QStringLiteral("# Beta\n- Ship to the first testers\n- Write the **release notes**"),
        {{QStringLiteral("c1"), QStringLiteral("Book the demo room"), true, std::nullopt},
            {QStringLiteral("c2"), QStringLiteral("Send the invitations"), false, std::nullopt}},
        QStringLiteral("[]"), now.addSecs(-8 * 60)});
    revisions.append({QStringLiteral("r2"), QStringLiteral("n1"), QStringLiteral("Launch"),
        QStringLiteral("Ship the beta.\nAsk Ann about screenshots."), {}, QStringLiteral("[]"),
        now.addSecs(-3 * 3600)});
    // An empty title, for the case where a revision has no name to show.
    revisions.append({QStringLiteral("r3"), QStringLiteral("n1"), QString(), QStringLiteral("first ideas"), {},
        QStringLiteral("[]"), now.addSecs(-2 * 86400)});
    NotesVersionHistorySheet::Services services;
    services.list = [revisions](const QString &, int) { return revisions; };
    // Returns no note, so nothing is restored; the shot needs just the list.
    services.restore = [](const QString &) { return std::optional<NoteItem>(); };
    services.now = [now] { return now; };
    NotesVersionHistorySheet sheet(QStringLiteral("n1"), {}, {}, services);
    sheet.resize(640, 460);
    return test::saveScreenshot(sheet, folder, QStringLiteral("notes-version-history-sheet"));
}

} // namespace

int takeNotesPanelsScreenshots(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    bool ok = true;
    QWidget panels;
    auto *row = new QHBoxLayout(&panels);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    // Each view gets a store of its own and the same fixed noon. The panels widget is the parent
    // of both and deletes them.
    auto *sidebar = new NotesCalendarSidebar(QDateTime(kDay, QTime(12, 0)), {}, sampleStore(), &panels);
    sidebar->setFixedWidth(240);
    row->addWidget(sidebar, 0, Qt::AlignTop);
    auto *agenda = new NotesAgendaView(QDateTime(kDay, QTime(12, 0)), {}, sampleStore(), &panels);
    agenda->setFixedWidth(340);
    row->addWidget(agenda, 0, Qt::AlignTop);
    panels.show();
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    // Sized only now, after the events have had time to load, since they can change the height the
    // panels ask for.
    panels.resize(panels.sizeHint());
    ok &= test::saveScreenshot(panels, folder, QStringLiteral("notes-agenda"));
    ok &= savePalette(folder);
    ok &= saveConflicts(folder);
    ok &= saveEventSheet(folder);
    ok &= saveVersionHistory(folder);
    return ok ? 0 : 1;
}
