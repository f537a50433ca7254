#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "account/AuthTokenStorage.h"
#include "notes/records/NoteItem.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesSyncPayload.h"
#include "notes/database/NotesSyncRunner.h"

// Settles one note sync conflict from the conflict sheet: keep the local version, or merge the
// cloud's version into it, then push the decision. Main thread.
namespace murmela::NotesConflictResolver {

// Stamps the live local note as changed now and saves it, so that the next push sends it. True
// once the save completed and the note read back as saved; only then is the conflict entry
// removed and "murmela.notesDidChange" posted with the id. False, with the conflict left in
// place, when no live note has the id or the save failed.
bool keepLocal(const QString &noteID, NotesDatabase &db = NotesDatabase::shared());

// Saves the local note with the cloud's longer title and the cloud's body added after a blank
// line where it differs; every other field stays local. True, false and what is announced as for
// keepLocal.
bool merge(const NoteItem &local, const NotesSyncPayload::Note &cloud, NotesDatabase &db = NotesDatabase::shared());

// The database halves of keepLocal and merge, safe on the database's queue: true once the note
// read back as saved. Nothing is removed or announced; settle does that on the main thread.
bool storeKeptLocal(const QString &noteID, NotesDatabase &db);
bool storeMerged(const NoteItem &local, const NotesSyncPayload::Note &cloud, NotesDatabase &db);

// Removes the conflict entry of a stored decision and posts "murmela.notesDidChange". Main thread.
void settle(const QString &noteID);

// The stored session, or none when nobody is signed in.
using TokenLoader = std::function<QCoro::Task<std::optional<StoredAuthTokens>>()>;

// With the notes kept in the cloud and a stored session, runs one notes sync pass with the stored
// access token as it is. True only when that pass completed; a failed pass is swallowed (the sync
// status shows it). Outside cloud sync it returns at once, before reading any token. Without a
// loader, the tokens come from the keyring or the token file.
QCoro::Task<bool> pushIfCloudSync(std::shared_ptr<NotesSyncRunner> runner, TokenLoader loadTokens = {});

} // namespace murmela::NotesConflictResolver
