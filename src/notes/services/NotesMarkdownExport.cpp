/*
 * Renders notes as Markdown in a plain and a vault flavour and puts the result on disk. Both
 * archive exports run through packNotes(), which asks for the path, renders the notes and hands
 * the entries to writeZip(); that builds the archive in a temporary folder and passes its bytes to
 * commitExport(). A single document takes the shorter way from savePanel() through writeText() to
 * the same commit. Write failures are logged and turned into an outcome with a text for the user
 * by exportFailure().
 */
#include "notes/services/NotesMarkdownExport.h"

#include <zip.h>

#include <algorithm>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesFileDialogs.h"

namespace murmela {

namespace {

const QString kVaultFolder = QStringLiteral("Murmela Vault");
// Used in two places that must agree: packNotes() files notes of an unlisted folder under it, and
// vaultNote() leaves it out of the front matter.
const QString kInboxName = QStringLiteral("Inbox");

// Written in UTC to the second: 10:00 at +02:00 becomes "08:00:00Z". An invalid date gives empty
// text, so the line that carries it keeps its key without a value.
QString dateText(const QDateTime &date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString();
}

// Maps from id to name and slug, built once per export so that each note is resolved without
// scanning the lists. If an id is listed twice, the later entry wins.
struct Lookups
{
    QHash<QString, QString> folderNames;
    QHash<QString, QString> tagSlugs;

    Lookups(const QList<NoteFolder> &folders, const QList<NoteTag> &tags)
    {
        for (const NoteFolder &folder : folders)
            folderNames.insert(folder.id, folder.name);
        for (const NoteTag &tag : tags)
            tagSlugs.insert(tag.id, tag.slug);
    }

    // None for an id that is not listed, but an empty string for a listed folder without a name;
    // that is why the renderers test for both.
    std::optional<QString> folderName(const NoteItem &note) const
    {
        const auto found = folderNames.constFind(note.folderID);
        return found == folderNames.constEnd() ? std::nullopt : std::optional(*found);
    }

    // Follows the order of the note's own tag ids; ids without a listed tag are left out.
    QStringList slugsOf(const NoteItem &note) const
    {
        QStringList slugs;
        for (const QString &id : note.tagIDs) {
            const auto found = tagSlugs.constFind(id);
            if (found != tagSlugs.constEnd())
                slugs.append(*found);
        }
        return slugs;
    }
};

// One line an item, for example "- [x] Call back _(remind: tomorrow)_"; the reminder text is
// written as it is stored.
void appendTasks(QStringList &lines, const NoteChecklist &checklist)
{
    for (const NoteChecklistItem &item : checklist) {
        QString line = (item.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + item.text;
        if (item.remindAt && !item.remindAt->isEmpty())
            line += QStringLiteral(" _(remind: ") + *item.remindAt + QStringLiteral(")_");
        lines.append(line);
    }
}

// A YAML double-quoted scalar: whatever a synced title or folder name holds (": ", "#", quotes,
// line breaks), it stays one value and cannot add keys to the front matter.
QString yamlQuoted(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\' + QString(c);
        else if (c == u'\n')
            quoted += QStringLiteral("\\n");
        else if (c == u'\r')
            quoted += QStringLiteral("\\r");
        else if (c == u'\t')
            quoted += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029))
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + u'"';
}

QString plainNote(const NoteItem &note, const std::optional<QString> &folderName, const QStringList &tagSlugs)
{
    const QString title = NotesEmptyGuard::trimmed(note.title);
    const QString body = NotesEmptyGuard::trimmed(note.body);
    // Each block appended below ends with an empty string, which the final join turns into a blank
    // line between Markdown blocks.
    QStringList lines {QStringLiteral("# ") + (title.isEmpty() ? QStringLiteral("Untitled") : title), QString()};
    if (folderName && !folderName->isEmpty())
        lines.append(QStringLiteral("_Folder: ") + *folderName + u'_');
    if (!tagSlugs.isEmpty()) {
        QStringList hashTags;
        for (const QString &slug : tagSlugs)
            hashTags.append(u'#' + slug);
        lines.append(QStringLiteral("_Tags: ") + hashTags.join(u' ') + u'_');
    }
    if (folderName || !tagSlugs.isEmpty())
        lines.append(QString());
    if (!body.isEmpty())
        lines << body << QString();
    if (!note.checklist.isEmpty()) {
        lines << QStringLiteral("## Tasks") << QString();
        appendTasks(lines, note.checklist);
        lines.append(QString());
    }
    // The empty line before the rule matters: directly under text, "---" would turn that text into
    // a Markdown heading.
    lines << QStringLiteral("---") << QStringLiteral("_id: ") + note.id + u'_'
          << QStringLiteral("_updated: ") + dateText(note.updatedAt) + u'_';
    return lines.join(u'\n');
}

QString vaultNote(const NoteItem &note, const std::optional<QString> &folderName, const QStringList &tagSlugs)
{
    const QString title = NotesEmptyGuard::trimmed(note.title);
    const QString body = NotesEmptyGuard::trimmed(note.body);
    // The opening "---" has to be the first line, or readers do not take the block for front
    // matter.
    QStringList lines {QStringLiteral("---"), QStringLiteral("murmela_id: ") + note.id,
        QStringLiteral("title: ") + yamlQuoted(title.isEmpty() ? QStringLiteral("Untitled") : title)};
    // The inbox is where packNotes() puts notes without a listed folder, so it is not written as a
    // folder. A listed folder of exactly that name is left out as well.
    if (folderName && !folderName->isEmpty() && *folderName != kInboxName)
        lines.append(QStringLiteral("folder: ") + yamlQuoted(*folderName));
    if (!tagSlugs.isEmpty()) {
        lines.append(QStringLiteral("tags:"));
        for (const QString &slug : tagSlugs)
            lines.append(QStringLiteral("  - ") + yamlQuoted(slug));
    }
    lines << QStringLiteral("created: ") + dateText(note.createdAt)
          << QStringLiteral("updated: ") + dateText(note.updatedAt) << QStringLiteral("---") << QString();
    if (!body.isEmpty())
        lines << body << QString();
    if (!note.checklist.isEmpty()) {
        // A substring test on the whole body: when the heading already occurs there, the tasks
        // follow the end of the body without a second heading.
        if (!body.contains(QStringLiteral("## Tasks")))
            lines << QStringLiteral("## Tasks") << QString();
        appendTasks(lines, note.checklist);
        lines.append(QString());
    }
    return lines.join(u'\n');
}

enum class ExportKind { text, zip };

// The kind only selects the wording of the log line. The cause goes to the log, while the user's
// message names the path.
NotesExportOutcome exportFailure(ExportKind kind, const QString &path, const QString &cause)
{
    // The path may name the user's folders; the cause is the system's own text.
    MurmelaLog::error((kind == ExportKind::zip ? QStringLiteral("NotesMarkdownExport zip failed: ")
                                               : QStringLiteral("NotesMarkdownExport save failed: "))
        + cause);
    return {NotesExportOutcome::Status::failed, path,
        AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.exportFailed"), {path})};
}

// Text and archive exports both end here, so the file mode and the replacement as a whole are
// decided in one place.
NotesExportOutcome commitExport(ExportKind kind, const QString &path, const QByteArray &bytes)
{
    QString cause;
    if (!AtomicFile::replace(path, bytes, 0600, &cause))
        return exportFailure(kind, path, cause);
    return {NotesExportOutcome::Status::saved, path, {}};
}

// The number of entries of the archive at `path` as libzip reads it; -1 when it is no archive.
qsizetype archiveEntryCount(const QString &path)
{
    int error = 0;
    // The consistency check makes libzip refuse an archive whose directory and entries disagree,
    // so such damage gives -1 and not a count.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return -1;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Closes the archive without writing and frees it, so the count has to be taken before.
    zip_discard(archive);
    return qsizetype(count);
}

// The leading dot rule covers "." and ".." and also refuses hidden names such as ".config".
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

// An entry cannot leave the archive's root whatever unpacks it: a relative path of plain names,
// so neither ".." nor "." nor an absolute path.
bool staysInTheArchive(const QString &name)
{
    // split() keeps empty parts, and an empty part is not a plain name. So "/a/b" fails on its
    // first part, "a//b" on its second and "a/../b" on the dots, while "a/b.md" passes.
    const QStringList parts = name.split(u'/');
    return std::all_of(parts.begin(), parts.end(), isPlainName);
}

QString exportFilter(const char *key, const char *pattern)
{
    // Gives the form the panel expects, a label followed by the pattern in parentheses, as in
    // "label (*.zip)".
    return AppLanguageStore::shared().t(QString::fromLatin1(key)) + QStringLiteral(" (") + QLatin1String(pattern)
        + u')';
}

// Shared by both archive exports; `vault` selects the file name's suffix, the layout inside the
// archive and the rendering. The notes are tested before the panel opens, so the user is not asked
// for a path that would stay unused.
NotesExportOutcome packNotes(NotesFileDialogs &dialogs, const QList<NoteItem> &notes, const QList<NoteFolder> &folders,
    const QList<NoteTag> &tags, const QString &archiveName, bool vault)
{
    if (notes.isEmpty())
        return {NotesExportOutcome::Status::nothingToExport, {}, {}};
    // The suffix is added after sanitising, so the length cap cannot cut off the extension.
    const QString suggested = NotesMarkdownExport::sanitizeFilename(archiveName)
        + (vault ? QStringLiteral("-obsidian.zip") : QStringLiteral(".zip"));
    const std::optional<QString> path = dialogs.askSavePath(suggested, exportFilter("notes.filterZip", "*.zip"));
    if (!path || path->isEmpty())
        return {NotesExportOutcome::Status::cancelled, {}, {}};
    const Lookups lookups(folders, tags);
    // Keeps the order and number of `notes`, because the loop below pairs names and notes by
    // index.
    QStringList titles;
    for (const NoteItem &note : notes)
        titles.append(note.title.isEmpty() ? note.id : note.title);
    // Unique in the whole archive, also across the vault's folders.
    const QStringList names = NotesMarkdownExport::uniqueMarkdownNames(titles);
    QList<NotesMarkdownExport::ArchiveEntry> entries;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const NoteItem &note = notes.at(i);
        const QStringList slugs = lookups.slugsOf(note);
        if (!vault) {
            entries.append({names.at(i), plainNote(note, lookups.folderName(note), slugs).toUtf8(), note.updatedAt});
            continue;
        }
        // The front matter gets the folder's real name and only the path gets the sanitised one:
        // "Work/Home" is stored under "Work-Home/". Two folders may end up with the same sanitised
        // name; their notes still do not collide, since the file names are unique in the whole
        // archive.
        const QString folder = lookups.folderName(note).value_or(kInboxName);
        // Synced folder names are outside input: sanitised to one plain name, and writeZip
        // checks the whole path again.
        const QString entry = kVaultFolder + u'/' + NotesMarkdownExport::sanitizeFilename(folder) + u'/' + names.at(i);
        entries.append({entry, vaultNote(note, folder, slugs).toUtf8(), note.updatedAt});
    }
    return NotesMarkdownExport::writeZip(*path, entries);
}

} // namespace

QString NotesMarkdownExport::renderNote(
    const NoteItem &note, const std::optional<QString> &folderName, const QStringList &tagSlugs, bool obsidian)
{
    return obsidian ? vaultNote(note, folderName, tagSlugs) : plainNote(note, folderName, tagSlugs);
}

QString NotesMarkdownExport::renderNotes(
    const QList<NoteItem> &notes, const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QDateTime &now)
{
    const Lookups lookups(folders, tags);
    QStringList lines {QStringLiteral("# Murmela Notes Export"), QString(),
        QStringLiteral("_Exported ") + dateText(now) + QStringLiteral(" — ") + QString::number(notes.size())
            + QStringLiteral(" notes_"),
        QString()};
    QList<NoteItem> newestFirst = notes;
    // Sorts a copy, as the caller's list is const. The stable sort keeps notes with the same
    // change time in the order they were given.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
        [](const NoteItem &a, const NoteItem &b) { return a.updatedAt > b.updatedAt; });
    for (const NoteItem &note : newestFirst)
        lines << plainNote(note, lookups.folderName(note), lookups.slugsOf(note)) << QString();
    return lines.join(u'\n');
}

QString NotesMarkdownExport::sanitizeFilename(const QString &text)
{
    // Refused characters are replaced one for one, and leading dots are removed afterwards:
    // "../a:b" becomes "..-a-b" and then "-a-b".
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    // Trimmed first: a line break at an end is white space, not a character to replace.
    for (const QChar c : text.trimmed())
        name += (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) ? u'-' : c;
    name = name.trimmed();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name = name.mid(dots).trimmed();
    if (name.size() > kMaxFilenameLength) {
        qsizetype cut = kMaxFilenameLength;
        // Never half of a surrogate pair.
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        // The cut can fall right after a space, so the end is trimmed once more.
        name = name.left(cut).trimmed();
    }
    return name.isEmpty() ? QStringLiteral("note") : name;
}

QStringList NotesMarkdownExport::uniqueMarkdownNames(const QStringList &titles)
{
    // Holds case-folded names, because "Plan.md" and "plan.md" would be the same file on a file
    // system that ignores case.
    QSet<QString> taken;
    QStringList names;
    for (const QString &title : titles) {
        const QString base = sanitizeFilename(title);
        QString name = base + QStringLiteral(".md");
        // Each try starts from the base, so the numbers do not pile up. "Plan", "plan" and "Plan
        // 2" give "Plan.md", "plan 2.md" and "Plan 2 2.md", the last because "plan 2.md" is
        // already taken.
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
    // All names are tested before anything is created, so one refused name stops the whole export
    // with no file made.
    for (const ArchiveEntry &entry : entries) {
        if (!staysInTheArchive(entry.name))
            return exportFailure(ExportKind::zip, path, QStringLiteral("an entry name leaves the archive"));
    }
    // A folder of our own (0700): nobody else sees the archive while it is being made.
    QTemporaryDir folder;
    // The folder object deletes the directory and the archive in it when it goes out of scope,
    // which covers the early returns below too.
    if (!folder.isValid())
        return exportFailure(ExportKind::zip, path, folder.errorString());
    const QString zipPath = folder.filePath(QStringLiteral("export.zip"));
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        // A failed zip_open() leaves no archive to ask, only a code. The error object turns it
        // into text, which is copied before zip_error_fini() frees it.
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return exportFailure(ExportKind::zip, path, cause);
    }
    for (const ArchiveEntry &entry : entries) {
        // The entries' bytes outlive zip_close(), which reads them.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index
            = source ? zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // Covers a source that could not be made as well as a failed add. libzip takes over the
        // source only when the add succeeds, so after a failure it is still ours to free.
        if (index < 0) {
            // The text belongs to the archive and has to be copied before zip_discard() frees it.
            const QString cause = QString::fromUtf8(zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return exportFailure(ExportKind::zip, path, cause);
        }
        // Without a valid date the entry keeps the time libzip gives it.
        if (entry.modified.isValid())
            zip_file_set_mtime(archive, zip_uint64_t(index), time_t(entry.modified.toSecsSinceEpoch()), 0);
    }
    // This call writes the archive; until then the entries are only registered. On success it also
    // frees the handle, on failure the handle stays open and must be discarded.
    if (zip_close(archive) != 0) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return exportFailure(ExportKind::zip, path, cause);
    }
    QFile made(zipPath);
    if (!made.open(QIODevice::ReadOnly))
        return exportFailure(ExportKind::zip, path, made.errorString());
    const QByteArray bytes = made.readAll();
    // readAll() returns what it got even after an error, so a short read shows only here.
    if (made.error() != QFileDevice::NoError)
        return exportFailure(ExportKind::zip, path, made.errorString());
    NotesExportOutcome outcome = commitExport(ExportKind::zip, path, bytes);
    // An unreadable archive counts as -1, which cannot equal the number of entries, so one
    // comparison covers both a damaged file and a wrong count.
    if (outcome.saved() && archiveEntryCount(path) != entries.size())
        return exportFailure(ExportKind::zip, path, QStringLiteral("the written archive does not read back whole"));
    return outcome;
}

NotesExportOutcome NotesMarkdownExport::savePanel(
    NotesFileDialogs &dialogs, const QString &content, const QString &suggestedFilename)
{
    const std::optional<QString> path
        = dialogs.askSavePath(suggestedFilename, exportFilter("notes.filterMarkdown", "*.md"));
    // An empty path is treated like a closed panel.
    if (!path || path->isEmpty())
        return {NotesExportOutcome::Status::cancelled, {}, {}};
    return writeText(*path, content);
}

NotesExportOutcome NotesMarkdownExport::exportNotesZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
    const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName)
{
    return packNotes(dialogs, notes, folders, tags, archiveName, false);
}

NotesExportOutcome NotesMarkdownExport::exportObsidianVaultZip(NotesFileDialogs &dialogs, const QList<NoteItem> &notes,
    const QList<NoteFolder> &folders, const QList<NoteTag> &tags, const QString &archiveName)
{
    return packNotes(dialogs, notes, folders, tags, archiveName, true);
}

} // namespace murmela
