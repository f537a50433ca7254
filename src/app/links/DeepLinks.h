#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace murmela {

// The meaning of a murmela://notes/… link.
struct NotesDeepLinkAction
{
    enum class Kind { OpenNote, Save, Open, Record };

    Kind kind = Kind::Open;
    QString noteID; // OpenNote
    QString text; // Save, as it arrived (not trimmed)

    bool operator==(const NotesDeepLinkAction &) const = default;

    // Never fails: anything that is not a save, a recording or a valid note id opens Notes.
    static NotesDeepLinkAction resolve(const QUrl &url);
    // A letter or digit, then up to 127 letters, digits or hyphens.
    static bool isValidNoteID(const QString &text);
};

// What one murmela:// link asks the application to do.
struct DeepLinkAction
{
    enum class Kind {
        ShowLogin,
        ShowGraph,
        FocusSelfLife,
        AskSelf,
        OpenSelf,
        OpenNote,
        SaveNote,
        RecordVoiceNote,
        OpenNotes,
        SaveToMind,
        OpenMind,
    };

    Kind kind = Kind::OpenNotes;
    // AskSelf, SaveToMind and SaveNote: trimmed (possibly empty, which the receiver drops).
    QString text;
    std::optional<QString> mode; // AskSelf
    std::optional<QString> notebookTitle; // SaveToMind
    std::optional<QString> notebookID; // OpenMind: murmela://mind/notebook/<id>
    QString noteID; // OpenNote

    bool operator==(const DeepLinkAction &) const = default;

    // Recording or sending on the user's behalf: a link from outside must be confirmed first.
    bool needsConfirmation() const;
};

namespace DeepLinks {

inline constexpr const char *scheme = "murmela";

// The action of `url`; none (with a log line naming its scheme and host) when the scheme is not
// murmela or the host is missing or unknown.
std::optional<DeepLinkAction> parse(const QUrl &url);
// What a log may say of `url`: its scheme and host. The path, query and user-info may carry the
// user's text or a password.
QString logged(const QUrl &url);
// The address's path without leading and trailing "/".
QString trimmedPath(const QUrl &url);
// The decoded value of the first query item named `name`; none when absent or without a value.
std::optional<QString> queryValue(const QUrl &url, const QString &name);

} // namespace DeepLinks

} // namespace murmela
