#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"

namespace murmela {

class NotesFileDialogs;

// How an export ended. `saved` only once the file was committed in full at `path`.
struct NotesExportOutcome
{
    enum class Status {
        saved,
        // The user closed the panel: nothing was written.
        cancelled,
        // No notes to put into an archive: no panel was shown.
        nothingToExport,
        // The file could not be written; whatever was at `path` before is still there.
        failed,
    };

    Status status = Status::cancelled;
    QString path;
    // For `failed`: the text to show.
    QString message;

    bool saved() const { return status == Status::saved; }
};

// Notes as Markdown: one document of many notes, one file a note in a zip archive, or the vault
// flavour whose front matter carries folder, tags and dates. Files are written through a
// temporary file and committed whole, private to the user; a failure is answered, never hidden.
class NotesMarkdownExport final
{
public:
    NotesMarkdownExport() = delete;

    // One file of an archive: its name inside the archive and its bytes.
    struct ArchiveEntry
    {
        QString name;
        QByteArray data;
        QDateTime modified;
    };

    // The longest name sanitizeFilename() answers, in UTF-16 units: room for a suffix and an
    // extension within every file system's limit.
    static constexpr int kMaxFilenameLength = 80;

    // All `notes`, newest change first, as one plain Markdown document under a heading with the
    // time of export (`now`) and the count; `folders` and `tags` name their ids.
    static QString renderNotes(const QList<NoteItem> &notes, const QList<NoteFolder> &folders,
        const QList<NoteTag> &tags, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // One note. Plain: a heading, italic folder and tag lines, the body, the tasks and a footer
    // with id and date. Vault (`obsidian`): YAML front matter (every text value double-quoted),
    // the body and the tasks.
    static QString renderNote(
        const NoteItem &note, const std::optional<QString> &folderName, const QStringList &tagSlugs, bool obsidian);

    // `text` as one file or folder name that stays in its folder: "/", "\", NUL, control
    // characters and the characters other systems refuse (: * ? " < > |) become "-", leading dots
    // go (so never "." nor ".."), white space is trimmed, the length is capped; "note" when
    // nothing is left.
    static QString sanitizeFilename(const QString &text);
    // Archive names for these titles: sanitised, with ".md", unique without regard to case
    // ("a.md", "a 2.md", ...).
    static QStringList uniqueMarkdownNames(const QStringList &titles);

    // Writes `content` as UTF-8 to `path` (0600, committed whole).
    static NotesExportOutcome writeText(const QString &path, const QString &content);
    // Packs `entries` with their names as given into a zip in a private temporary folder, then
    // commits it whole to `path` (0600) and reads it back. A name is a relative path whose every
    // part is a plain name: none leaves the archive's root.
    static NotesExportOutcome writeZip(const QString &path, const QList<ArchiveEntry> &entries);

    // Asks where to save `content` (a Markdown file, `suggestedFilename` pre-filled) and writes it.
    static NotesExportOutcome savePanel(
        NotesFileDialogs &dialogs, const QString &content, const QString &suggestedFilename);
    // With at least one note: asks for "<sanitised archiveName>.zip" and writes one Markdown file
    // a note into it, named after the title (the id when it is empty), unique in the archive.
    static NotesExportOutcome exportNotesZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
        const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName);
    // The same as "<sanitised archiveName>-obsidian.zip" with every note in the vault flavour, in
    // "Murmela Vault/<its folder's name>/" ("Inbox" for a folder that is not listed).
    static NotesExportOutcome exportObsidianVaultZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
        const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName);
};

} // namespace murmela
