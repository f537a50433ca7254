#include "app/notes/NotesPanelsInstall.h"

#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/store/NotesCommandChannel.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/store/NotesDailyNote.h"
#include "notes/ui/window/NotesCommandPalette.h"
#include "notes/ui/sheets/NotesConflictSheet.h"
#include "notes/ui/NotesDialogs.h"
#include "notes/ui/sheets/NotesVoiceDestinationsView.h"
#include "platform/CalendarEventSource.h"

namespace murmela {

namespace {

void post(const char *name, const QVariant &object = {})
{
    QVariantMap userInfo;
    if (object.isValid())
        userInfo.insert(QStringLiteral("object"), object);
    NotificationCenter::shared().post(QLatin1String(name), userInfo);
}

// Closed on the next turn of the event loop: the palette's own button or field is still
// delivering the event that chose.
void closePalette(NotesView &view)
{
    QTimer::singleShot(0, &view, [view = &view] { view->setShowCommandPalette(false); });
}

// A dialog holding the content `make` builds, given the dialog and its close (run on the next turn
// of the event loop: the content's own button is still delivering its click).
QDialog *sheetDialog(
    NotesView &view, const QString &title, const std::function<QWidget *(QDialog *, std::function<void()>)> &make)
{
    auto *dialog = new QDialog(&view);
    asNotesSheet(dialog, title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(dialog);
    auto close = [guard] {
        if (guard)
            QTimer::singleShot(0, guard, [guard] { guard->close(); });
    };
    layout->addWidget(make(dialog, close));
    return dialog;
}

QDialog *conflictsSheet(NotesView &view)
{
    return sheetDialog(view, AppLanguageStore::shared().t(u"notes.conflicts.sheetTitle"),
        [&view](QDialog *dialog, std::function<void()> close) -> QWidget * {
            QPointer<NotesView> host(&view);
            // The window's list (and so its banner) follows each settled conflict.
            auto closeWhenSettled = [host, close] {
                if (!host)
                    return;
                host->reloadNotesConflicts();
                if (host->notesConflicts().isEmpty())
                    close();
            };
            return new NotesConflictSheet(closeWhenSettled, close, {&view.database(), {}}, dialog);
        });
}

// The last piece of a voice-slot id between dashes, read as a decimal number (an optional sign,
// then ASCII digits); none otherwise.
std::optional<int> voiceSlotNumber(const QString &id)
{
    const QStringList pieces = id.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString &last = pieces.last();
    const qsizetype digitsFrom = last.startsWith(u'+') ? 1 : 0;
    if (last.size() <= digitsFrom)
        return std::nullopt;
    for (qsizetype at = digitsFrom; at < last.size(); ++at)
        if (last.at(at) < u'0' || last.at(at) > u'9')
            return std::nullopt;
    bool number = false;
    const int value = last.toInt(&number);
    return number ? std::optional<int>(value) : std::nullopt;
}

// The open note, as stored when the database's queue gets to it (none in the trash).
void togglePinOfOpenNote(NotesView &view)
{
    const std::optional<QString> &selected = view.store().selectedNoteID();
    if (selected)
        detach(view.store().togglePinAsync(*selected), QStringLiteral("notes pin"));
}

} // namespace

void installNotesCalendar(std::function<std::unique_ptr<CalendarEventSource>()> makeSource)
{
    NotesAgendaStore::installSourceFactory(std::move(makeSource));
}

void runNotesPaletteAction(NotesView &view, const NotesCommandPaletteAction &action)
{
    const QString &id = action.id;
    if (id == u"dailyNote") {
        view.store().setListMode(NotesListMode::journal);
        view.setSelectedJournalDate(QDateTime::currentDateTime());
        NotesDailyNoteService::openDetached(QDateTime::currentDateTime(), view.store(), view.database());
    } else if (id == u"new") {
        view.createNote();
    } else if (id == u"search") {
        view.focusSearch();
    } else if (id == u"inspector") {
        post(NotesCommandChannel::kInspector);
    } else if (id == u"pin") {
        togglePinOfOpenNote(view);
    } else if (id == u"reminder") {
        post(NotesCommandChannel::kFindReplace, QStringLiteral("reminder"));
    } else if (id == u"move") {
        view.setShowSheet(NotesSheet::bulkMove, true);
    } else if (id == u"tag") {
        view.setShowSheet(NotesSheet::bulkTag, true);
    } else if (id == u"focus") {
        view.setNotesFocusMode(!view.notesFocusMode());
    } else if (id == u"findReplace") {
        post(NotesCommandChannel::kFindReplace);
    } else if (id == u"voiceDestinations") {
        view.setShowSheet(NotesSheet::voiceDestinations, true);
    } else if (id == u"conflicts") {
        view.setShowSheet(NotesSheet::conflicts, true);
    } else if (id.startsWith(u"voice-")) {
        const std::optional<int> slot = voiceSlotNumber(id);
        if (!slot)
            return;
        post(NotesCommandChannel::kVoiceSlot, *slot);
        view.setShowSheet(NotesSheet::voiceDestinations, true);
    }
}

void openNotesPaletteHit(NotesView &view, const NotesHybridSearchHit &hit)
{
    // The Mind's hint has no note to open.
    if (hit.scope == NotesSearchScope::mind || !hit.noteID)
        return;
    view.applyNoteSelection(hit.noteID);
    // A calendar row leads to the journal, also when a draft kept the open note.
    if (hit.scope == NotesSearchScope::calendar)
        view.store().setListMode(NotesListMode::journal);
}

void installNotesPanels(NotesView::Environment &environment)
{
    std::function<QDialog *(NotesView &, NotesSheet)> others = environment.makeSheet;
    environment.makeSheet = [others](NotesView &view, NotesSheet sheet) -> QDialog * {
        switch (sheet) {
        case NotesSheet::voiceDestinations:
            return sheetDialog(view, AppLanguageStore::shared().t(u"notes.voiceDestinations"),
                [&view](QDialog *dialog, std::function<void()> close) -> QWidget * {
                    return new NotesVoiceDestinationsView(std::move(close), &view.database(), dialog);
                });
        case NotesSheet::conflicts:
            return conflictsSheet(view);
        default:
            return others ? others(view, sheet) : nullptr;
        }
    };
    environment.makeCommandPalette = [](NotesView &view) -> QWidget * {
        NotesCommandPalette::Callbacks callbacks;
        QPointer<NotesView> host(&view);
        callbacks.onAction = [host](const NotesCommandPaletteAction &action) {
            if (host)
                runNotesPaletteAction(*host, action);
        };
        callbacks.onSearchHit = [host](const NotesHybridSearchHit &hit) {
            if (host)
                openNotesPaletteHit(*host, hit);
        };
        callbacks.onClose = [host] {
            if (host)
                closePalette(*host);
        };
        return new NotesCommandPalette(std::move(callbacks));
    };
}

} // namespace murmela
