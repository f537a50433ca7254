/*
 * Turns notes into Markdown, either plain or with YAML front matter, and saves them as one text
 * file or as a zip with one file per note. The render functions only build strings; the functions
 * that take dialogs ask for a path and pass it on to writeText() or writeZip(). Both of these hand
 * their finished bytes to commitExport(), which replaces the target in one step, so a failed
 * export leaves a file already at that path as it was.
 */
#include "notes/NotesMarkdownExport.h"

#include <zip.h>

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include "base/MurmelaLog.h"
#include "base/PrivateFiles.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/NotesFileDialogs.h"

namespace murmela {

namespace {

// Deep enough for any tree the store allows; a cycle in broken data ends here.
constexpr int kMaxFolderDepth = 32;

QString dateText(const QDateTime &date)
{
    // Written in UTC, such as 2024-05-01T08:30:00Z, so an export does not depend on the time zone
    // of the machine; an invalid date gives an empty text.
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString();
}

QString titleOf(const NoteItem &note)
{
    const QString title = note.title.trimmed();
    return title.isEmpty() ? AppLanguageStore::shared().t(u"notes.untitled") : title;
}

// "Parent/Child" of the note's folder; empty for a folder that is not in the list.
QString folderPath(const QString &folderID, const QList<NoteFolder> &folders)
{
    // The pointers lead into `folders`, which must stay unchanged while the map is used.
    QHash<QString, const NoteFolder *> byID;
    for (const NoteFolder &folder : folders)
        byID.insert(folder.id, &folder);
    QStringList names;
    std::optional<QString> next = folderID;
    // Climbs from the note's folder towards the root, putting each name in front: Q3 and then its
    // parent Work give Work/Q3. A parent missing from the list ends the climb, and the path starts
    // at the last folder found.
    while (next && names.size() < kMaxFolderDepth) {
        const NoteFolder *folder = byID.value(*next);
        if (!folder)
            break;
        names.prepend(folder->name);
        next = folder->parentID;
    }
    return names.join(u'/');
}

QStringList tagSlugs(const NoteItem &note, const QList<NoteTag> &tags)
{
    QStringList slugs;
    // Slugs follow the order of the note's tag ids; an id without a tag in the list is left out.
    for (const QString &id : note.tagIDs) {
        for (const NoteTag &tag : tags) {
            if (tag.id == id) {
                slugs.append(tag.slug);
                break;
            }
        }
    }
    return slugs;
}

// Body and checklist, each only when there is something in it.
QString contentOf(const NoteItem &note)
{
    QStringList parts;
    const QString body = note.body.trimmed();
    if (!body.isEmpty())
        parts.append(body);
    QStringList lines;
    // simplified() folds line breaks inside an item into single spaces, so each item stays on its
    // one checkbox line.
    for (const NoteChecklistItem &item : note.checklist)
        lines.append((item.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + item.text.simplified());
    if (!lines.isEmpty())
        parts.append(lines.join(u'\n'));
    return parts.join(QStringLiteral("\n\n"));
}

// A YAML double-quoted scalar: a title or a folder name holding ": " or "#" stays one value.
QString yamlQuoted(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // A bare quote would end the scalar and a bare backslash would start an escape, so both
        // get a backslash in front: a"b becomes "a\"b".
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        if (c == u'\n')
            quoted += QStringLiteral("\\n");
        else if (c == u'\r')
            quoted += QStringLiteral("\\r");
        else if (c == u'\t')
            quoted += QStringLiteral("\\t");
        else
            quoted += c;
    }
    return quoted + u'"';
}

enum class ExportKind { text, zip };

NotesExportOutcome exportFailure(ExportKind kind, const QString &path, const QString &cause)
{
    // The path may name the user's folders; the cause is the system's own text.
    MurmelaLog::error((kind == ExportKind::zip ? QStringLiteral("NotesMarkdownExport zip failed: ")
                                               : QStringLiteral("NotesMarkdownExport save failed: "))
        + cause);
    return {NotesExportOutcome::Status::failed, path,
        AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.exportFailed"), {path})};
}

NotesExportOutcome commitExport(ExportKind kind, const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and commit() renames it over the target; until then
    // whatever stood at the path is untouched.
    QSaveFile file(path);
    if (!PrivateFiles::openForWriting(file))
        return exportFailure(kind, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Read before the cancel, so that the text is that of the failed write.
        const QString cause = file.errorString();
        file.cancelWriting();
        return exportFailure(kind, path, cause);
    }
    if (!file.commit())
        return exportFailure(kind, path, file.errorString());
    return {NotesExportOutcome::Status::saved, path, {}};
}

// An archive name cannot leave the archive's root whatever unpacks it.
bool isPlainEntryName(const QString &name)
{
    // The leading dot covers .. as well as hidden files. The backslash counts because some systems
    // take it as a separator, and a zero character would cut the name short in the C string libzip
    // gets.
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

QString exportFilter(const char *key, const char *pattern)
{
    return AppLanguageStore::shared().t(QString::fromLatin1(key)) + QStringLiteral(" (") + QLatin1String(pattern)
        + u')';
}

using NoteRenderer = QString (*)(const NoteItem &, const QList<NoteFolder> &, const QList<NoteTag> &);

NotesExportOutcome packNotes(NotesFileDialogs &dialogs, const QList<NoteItem> &notes, const QList<NoteFolder> &folders,
    const QList<NoteTag> &tags, const QString &archiveName, NoteRenderer render)
{
    // Checked before the dialog, so nobody picks a path for an archive that will not be made.
    if (notes.isEmpty())
        return {NotesExportOutcome::Status::nothingToExport, {}, {}};
    const std::optional<QString> path
        = dialogs.askSavePath(NotesMarkdownExport::sanitizeFilename(archiveName) + QStringLiteral(".zip"),
            exportFilter("notes.filterZip", "*.zip"));
    if (!path || path->isEmpty())
        return {NotesExportOutcome::Status::cancelled, {}, {}};
    QStringList titles;
    for (const NoteItem &note : notes)
        titles.append(note.title);
    // Names are made for all notes at once, since each depends on those before it, and keep the
    // order of the notes: names.at(i) belongs to notes.at(i). An untitled note passes its empty
    // title and becomes note.md, while its rendered text shows the translated untitled title.
    const QStringList names = NotesMarkdownExport::uniqueMarkdownNames(titles);
    QList<NotesMarkdownExport::ArchiveEntry> entries;
    for (qsizetype i = 0; i < notes.size(); ++i)
        entries.append({names.at(i), render(notes.at(i), folders, tags).toUtf8(), notes.at(i).updatedAt});
    return NotesMarkdownExport::writeZip(*path, entries);
}

} // namespace

QString NotesMarkdownExport::renderNote(
    const NoteItem &note, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    QStringList facts;
    const QString folder = folderPath(note.folderID, folders);
    if (!folder.isEmpty())
        facts.append(folder);
    QStringList hashTags;
    for (const QString &slug : tagSlugs(note, tags))
        hashTags.append(u'#' + slug);
    if (!hashTags.isEmpty())
        facts.append(hashTags.join(u' '));
    if (note.updatedAt.isValid())
        facts.append(dateText(note.updatedAt));

    QString text = QStringLiteral("# ") + titleOf(note).simplified() + u'\n';
    if (!facts.isEmpty())
        text += QStringLiteral("\n*") + facts.join(QStringLiteral(" · ")) + QStringLiteral("*\n");
    const QString content = contentOf(note);
    if (!content.isEmpty())
        text += u'\n' + content + u'\n';
    return text;
}

QString NotesMarkdownExport::renderNotes(
    const QList<NoteItem> &notes, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    QStringList parts;
    for (const NoteItem &note : notes)
        parts.append(renderNote(note, folders, tags));
    // Each note ends in a line break, so the separator's first one makes a blank line; directly
    // under text, --- would turn that text into a heading.
    return parts.join(QStringLiteral("\n---\n\n"));
}

QString NotesMarkdownExport::renderVaultNote(
    const NoteItem &note, const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
{
    QStringList quotedTags;
    for (const QString &slug : tagSlugs(note, tags))
        quotedTags.append(yamlQuoted(slug));
    // Front matter is recognised only at the very start of a file, so nothing may be put ahead of
    // this line. The keys are written even without a value: no folder gives "", no tags give [],
    // and an invalid date leaves its key empty.
    QString text = QStringLiteral("---\n");
    text += QStringLiteral("title: ") + yamlQuoted(titleOf(note)) + u'\n';
    text += QStringLiteral("folder: ") + yamlQuoted(folderPath(note.folderID, folders)) + u'\n';
    text += QStringLiteral("tags: [") + quotedTags.join(QStringLiteral(", ")) + QStringLiteral("]\n");
    text += QStringLiteral("created: ") + dateText(note.createdAt) + u'\n';
    text += QStringLiteral("updated: ") + dateText(note.updatedAt) + u'\n';
    text += QStringLiteral("---\n");
    const QString content = contentOf(note);
    if (!content.isEmpty())
        text += u'\n' + content + u'\n';
    return text;
}

QString NotesMarkdownExport::sanitizeFilename(const QString &text)
{
    // Each refused character becomes a dash, so a/b: c turns into a-b- c.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    // Trimmed first: a line break at an end is white space, not a character to replace.
    for (const QChar c : text.trimmed())
        name += (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) ? u'-' : c;
    name = name.trimmed();
    // Strips leading dots, which mark hidden files: ..plan becomes plan, and a title of dots alone
    // ends as note.
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name = name.mid(dots).trimmed();
    // The limit counts UTF-16 units, and leaves out the .md and any number that
    // uniqueMarkdownNames() adds afterwards.
    if (name.size() > kMaxFilenameLength) {
        qsizetype cut = kMaxFilenameLength;
        // Never half of a surrogate pair.
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut).trimmed();
    }
    return name.isEmpty() ? QStringLiteral("note") : name;
}

QStringList NotesMarkdownExport::uniqueMarkdownNames(const QStringList &titles)
{
    // Holds case-folded names, because some file systems treat Plan.md and plan.md as one file.
    // The titles Plan, plan and Plan 2 give Plan.md, plan 2.md and Plan 2 2.md.
    QSet<QString> taken;
    QStringList names;
    for (const QString &title : titles) {
        const QString base = sanitizeFilename(title);
        QString name = base + QStringLiteral(".md");
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + u' ' + QString::number(n) + QStringLiteral(".md");
        taken.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

NotesExportOutcome NotesMarkdownExport::writeText(const QString &path, const QString &content)
{
    return commitExport(ExportKind::text, path, content.toUtf8());
}

NotesExportOutcome NotesMarkdownExport::writeZip(const QString &path, const QList<ArchiveEntry> &entries)
{
    // libzip writes no file for an archive without entries.
    if (entries.isEmpty())
        return {NotesExportOutcome::Status::nothingToExport, path, {}};
    // All names are checked before anything is created, so one bad name refuses the whole archive.
    for (const ArchiveEntry &entry : entries) {
        if (!isPlainEntryName(entry.name))
            return exportFailure(ExportKind::zip, path, QStringLiteral("an entry name leaves the archive"));
    }
    // A folder of our own (0700): nobody else sees the archive while it is being made.
    QTemporaryDir folder;
    if (!folder.isValid())
        return exportFailure(ExportKind::zip, path, folder.errorString());
    // The archive goes away with its folder when `folder` leaves scope, on every return below.
    const QString zipPath = folder.filePath(QStringLiteral("export.zip"));
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return exportFailure(ExportKind::zip, path, cause);
    }
    for (const ArchiveEntry &entry : entries) {
        // The entries' bytes outlive zip_close(), which reads them.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        // After a successful add the archive owns the source; when the add fails the source is
        // still ours and has to be freed.
        const zip_int64_t index
            = source ? zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_discard() frees the archive, so its error text is copied out first.
            const QString cause = QString::fromUtf8(zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return exportFailure(ExportKind::zip, path, cause);
        }
        if (entry.modified.isValid())
            zip_file_set_mtime(archive, zip_uint64_t(index), time_t(entry.modified.toSecsSinceEpoch()), 0);
    }
    // The entries are written only here. A failed zip_close() leaves the archive open, which is
    // why it still has to be discarded.
    if (zip_close(archive) != 0) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return exportFailure(ExportKind::zip, path, cause);
    }
    QFile made(zipPath);
    if (!made.open(QIODevice::ReadOnly))
        return exportFailure(ExportKind::zip, path, made.errorString());
    const QByteArray bytes = made.readAll();
    // readAll() returns what it got even after an error, so without this check a cut-off archive
    // could be saved as a complete one.
    if (made.error() != QFileDevice::NoError)
        return exportFailure(ExportKind::zip, path, made.errorString());
    return commitExport(ExportKind::zip, path, bytes);
}

NotesExportOutcome NotesMarkdownExport::savePanel(
    NotesFileDialogs &dialogs, const QString &content, const QString &suggestedFilename)
{
    const std::optional<QString> path
        = dialogs.askSavePath(suggestedFilename, exportFilter("notes.filterMarkdown", "*.md"));
    if (!path || path->isEmpty())
        return {NotesExportOutcome::Status::cancelled, {}, {}};
    return writeText(*path, content);
}

NotesExportOutcome NotesMarkdownExport::exportNotesZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
    const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName)
{
    return packNotes(dialogs, notes, folders, tags, archiveName, &NotesMarkdownExport::renderNote);
}

NotesExportOutcome NotesMarkdownExport::exportObsidianVaultZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
    const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName)
{
    // Differs from exportNotesZip() only in the renderer: here too the archive is flat, and a
    // note's folder appears in its text, not as a directory.
    return packNotes(dialogs, notes, folders, tags, archiveName, &NotesMarkdownExport::renderVaultNote);
}

} // namespace murmela
