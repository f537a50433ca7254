#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class NotesDatabase;
class NotesSyncRunner;

// What the assistance for notes (classification, structuring, summaries, smart capture) reaches
// of the running application. The application installs one once the notes database is open;
// what is missing behaves as signed out, local only and online. Main thread.
struct NotesAssistEnvironment
{
    // The shared notes database when none.
    NotesDatabase *database = nullptr;
    // The configured API base address.
    std::function<QString()> apiBaseURL;
    // The UI language code, sent as the locale.
    std::function<QString()> locale;
    std::function<bool()> isLoggedIn;
    // A valid access token for the base address; throws when there is none.
    std::function<QCoro::Task<QString>(QString baseURL)> validAccessToken;
    // The access token the account store holds, as it is.
    std::function<std::optional<QString>()> storedAccessToken;
    // Whether the notes are kept in the cloud (the configured notes storage).
    std::function<bool()> notesInCloud;
    std::shared_ptr<NotesSyncRunner> syncRunner;
    // The shared network monitor when none.
    std::function<bool()> isOnline;
    // When positive, the time limit of every assistance request instead of its own (tests).
    int requestTimeoutMs = 0;

    // The database in use, or nullptr when none is open.
    NotesDatabase *notes() const;
    bool online() const;
    int timeoutMs(int standardMs) const { return requestTimeoutMs > 0 ? requestTimeoutMs : standardMs; }

    static const NotesAssistEnvironment &current();
    static void install(NotesAssistEnvironment environment);
};

} // namespace murmela
