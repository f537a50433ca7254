/*
 * Turns a downloaded zip of Markdown notes into files in a vault folder while leaving the user's
 * own work in place. The data goes from memory to a temporary folder, then file by file into the
 * destination, where hashes from the previous sync.json decide whether a file is replaced, kept,
 * or given a copy beside it. The new sync.json is written after that loop and feeds the same
 * decision on the next run. exportArchive() does this work and blocks; exportNotebookToVault()
 * downloads first, then runs it on a worker thread. Failures travel as exceptions.
 */
#include "mind/export/MindObsidianExport.h"

#include <sys/stat.h>

#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/FutureAwait.h"
#include "base/SettingsFiles.h"
#include "mind/client/MindClient.h"

namespace murmela::MindObsidianExport {

namespace {

Error exportError(int code, const QString &message)
{
    return Error(QLatin1String(kErrorDomain), code, message);
}

QString trimSpacesAndTabs(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// A path inside the archive that may be written: relative, no "." or ".." part, no hidden part.
bool isPlainRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(QChar(u'\0')))
        return false;
    // One test for a leading dot covers ".", ".." and hidden names: "Sea/../x.md" and
    // ".obsidian/app.json" fail, "Sea/Tides.md" passes. Empty parts are skipped, so
    // "Sea//Tides.md" passes too.
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part.startsWith(u'.'))
            return false;
    }
    return true;
}

bool isSymbolicLinkEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 shifted right by
    // 16 is 0xA1FF, octal 120777, a symbolic link.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(mode_t(attributes >> 16));
}

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// Writes the archive's plain files under `folder`; links, climbing or hidden names are left out.
void unpack(const QByteArray &bytes, const QString &folder)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads `bytes` in place, so it must outlive
    // the archive.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    std::unique_ptr<zip_t, ArchiveCloser> archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!archive) {
        // A successful open hands the source over to the archive, which frees it; after a failed
        // open it is still ours to free.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw exportError(1, QStringLiteral("Could not read export archive"));
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char *rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        // Folder entries end in "/" and are passed over. mkpath() below makes the folders that
        // files need, so an empty folder of the archive does not appear.
        if (name.endsWith(u'/') || !isPlainRelativePath(name) || isSymbolicLinkEntry(archive.get(), index))
            continue;
        zip_file_t *entry = zip_fopen_index(archive.get(), index, 0);
        if (!entry)
            throw exportError(1, QStringLiteral("Could not read export archive"));
        QByteArray content;
        char buffer[65536];
        // zip_fread() gives the bytes read, 0 at the end and -1 on an error, so the value left
        // after the loop tells a complete file from a broken one.
        zip_int64_t read = 0;
        while ((read = zip_fread(entry, buffer, sizeof buffer)) > 0)
            content.append(buffer, qsizetype(read));
        // Closed before the check, so that the throw does not leave the entry open.
        zip_fclose(entry);
        if (read < 0)
            throw exportError(1, QStringLiteral("Could not read export archive"));
        const QString target = folder + u'/' + name;
        if (!QDir().mkpath(QFileInfo(target).path()) || !SettingsFiles::writePrivate(target, content))
            throw exportError(2, QStringLiteral("Could not write ") + name);
    }
}

// lstat() does not follow a final link: a link to a plain file is S_IFLNK here, not S_IFREG. A
// path that does not exist gives false.
bool lstatIs(const QString &path, mode_t type)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// A link whose target is missing still counts, as its name is taken; QFile::exists() would say
// false.
bool lstatExists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A missing or unparsable state file gives an empty map, as on a first export. Absent fields
// become empty strings.
std::map<QString, SyncNoteEntry> previousNotes(const QString &syncFile)
{
    QFile file(syncFile);
    std::map<QString, SyncNoteEntry> notes;
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("notes")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        notes[it.key()] = {entry.value(QStringLiteral("murmela_id")).toString(),
            entry.value(QStringLiteral("murmela_updated_at")).toString(),
            entry.value(QStringLiteral("last_synced_hash")).toString(),
            entry.value(QStringLiteral("local_hash")).toString()};
    }
    return notes;
}

// Every file the last export wrote, with the hash of what it wrote ("files"; older states list
// only their notes).
std::map<QString, QString> previousFiles(const QString &syncFile, const std::map<QString, SyncNoteEntry> &notes)
{
    std::map<QString, QString> files;
    for (const auto &[key, entry] : notes)
        files[key] = entry.lastSyncedHash;
    QFile file(syncFile);
    if (!file.open(QIODevice::ReadOnly))
        return files;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("files")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().isString())
            files[it.key()] = it.value().toString();
    }
    return files;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Must give the same string as contentHash() for valid UTF-8: last_synced_hash is made from text,
// and previousFiles() offers it for comparison with hashes of raw bytes.
QString bytesHash(const QByteArray &bytes)
{
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// "Tides (Mind).md" beside "Tides.md", then "Tides (Mind 2).md"...: the first name that is free
// or that this export wrote last time, unchanged since.
std::optional<QString> besideName(const QString &destination, const QString &relative,
    const std::map<QString, QString> &written, const QString &subfolder)
{
    const QFileInfo info(relative);
    const QString folder = info.path() == QLatin1String(".") ? QString() : info.path() + u'/';
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // "Sea/Tides.md" splits into "Sea/", "Tides" and ".md". Only the last suffix is split off, so
    // "a.tar.gz" becomes "a.tar (Mind).gz".
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    for (int n = 1; n <= 100; ++n) {
        const QString mark = n == 1 ? QStringLiteral(" (Mind)") : QStringLiteral(" (Mind %1)").arg(n);
        const QString candidate = folder + stem + mark + suffix;
        const QString path = destination + u'/' + candidate;
        if (!lstatExists(path))
            return candidate;
        // Reusing our own unchanged copy keeps repeated exports from piling up numbered files. If
        // the user edited "Tides (Mind).md", its hash no longer matches and "Tides (Mind 2).md" is
        // tried.
        const auto previous = written.find(subfolder + u'/' + candidate);
        if (lstatIs(path, S_IFREG) && previous != written.end() && bytesHash(fileBytes(path)) == previous->second)
            return candidate;
    }
    return std::nullopt;
}

// `valid` means the file opened and is proper UTF-8. Decoding puts U+FFFD in place of bad bytes,
// so encoding again gives other bytes: a lone 0xFF comes back as three.
QString readText(const QString &path, bool *valid)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString text = QString::fromUtf8(bytes);
    *valid = file.isOpen() && text.toUtf8() == bytes;
    return text;
}

QString isoSeconds(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

std::map<QString, QString> parseFrontmatter(const QString &text)
{
    std::map<QString, QString> values;
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines.first() != QLatin1String("---"))
        return values;
    for (qsizetype i = 1; i < lines.size() && lines[i] != QLatin1String("---"); ++i) {
        const QString &line = lines[i];
        // Leading colons are passed over first: ":id: 7" gives start 1, colon 3, key "id" and
        // value "7". The split is at the first colon after them, so a time such as 10:30 stays
        // whole in the value.
        qsizetype start = 0;
        while (start < line.size() && line[start] == u':')
            ++start;
        const qsizetype colon = line.indexOf(u':', start);
        if (colon < 0)
            continue;
        const QString rawValue = line.mid(colon + 1);
        // With nothing after the colon the key is not recorded at all; with a single space it is
        // recorded with an empty value.
        if (rawValue.isEmpty())
            continue;
        const QString key = trimSpacesAndTabs(line.mid(start, colon - start));
        QString value = trimSpacesAndTabs(rawValue);
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        values[key] = value;
    }
    return values;
}

QString contentHash(const QString &text)
{
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The note's "updated" wins over "created", and `now` serves when it has neither. Both hashes
// start out equal, as the vault holds what was written; they part in exportArchive() once the user
// edits the note.
std::optional<SyncNoteEntry> syncEntry(const QString &markdown, const QDateTime &now)
{
    const auto front = parseFrontmatter(markdown);
    const auto id = front.find(QStringLiteral("murmela_id"));
    if (id == front.end() || id->second.isEmpty())
        return std::nullopt;
    QString updated = isoSeconds(now);
    if (const auto it = front.find(QStringLiteral("updated")); it != front.end())
        updated = it->second;
    else if (const auto created = front.find(QStringLiteral("created")); created != front.end())
        updated = created->second;
    const QString hash = contentHash(markdown);
    return SyncNoteEntry {id->second, updated, hash, hash};
}

Result exportArchive(const QByteArray &archive, const QString &baseURL, const QString &notebookID,
    const QString &vaultFolder, const QString &subfolder, const QDateTime &now)
{
    // Zip data begins with "PK". Anything else, such as an error page in place of the archive, is
    // refused before the disk is touched.
    if (archive.isEmpty() || !archive.startsWith("PK"))
        throw Error(QLatin1String(MindClient::kErrorDomain), 500, QStringLiteral("invalid obsidian zip"));
    // The folder is removed together with this object, also when something below throws.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/murmela-obsidian-export-XXXXXX"));
    if (!temporary.isValid())
        throw exportError(2, temporary.errorString());
    const QString extract = temporary.filePath(QStringLiteral("extract"));
    // The whole archive is unpacked before the vault is touched, so one that cannot be read
    // changes nothing there.
    unpack(archive, extract);

    const QString destination = QDir(vaultFolder).filePath(subfolder);
    if (!QDir().mkpath(destination))
        throw exportError(2, QStringLiteral("Could not create ") + destination);
    const QString syncFile = destination + QStringLiteral("/.murmela/sync.json");
    // Both maps describe the last run and are keyed by subfolder and relative path, such as
    // "Mind/Sea/Tides.md"; `notes` and `files` below collect this run under the same keys.
    const std::map<QString, SyncNoteEntry> before = previousNotes(syncFile);
    const std::map<QString, QString> written = previousFiles(syncFile, before);
    static const QRegularExpression wikilink(QStringLiteral("\\[\\[([^\\]]+)\\]\\]"));

    Result result;
    result.destinationFolder = destination;
    QJsonObject notes;
    QJsonObject files;
    QDirIterator items(extract, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QString item = items.next();
        QString relative = item.mid(extract.size() + 1);
        // Only plain files are copied: a link's target never reaches the vault.
        if (relative.isEmpty() || relative.startsWith(u'.') || !lstatIs(item, S_IFREG))
            continue;
        QString target = destination + u'/' + relative;
        QString key = subfolder + u'/' + relative;
        // Only README.md at the top is no note: it is copied but not counted, while
        // "Sea/README.md" is a note like others.
        const bool isNote = relative.toLower().endsWith(QLatin1String(".md")) && relative != QLatin1String("README.md");
        const QByteArray content = fileBytes(item);
        bool kept = false;
        const auto previous = before.find(key);
        // A note the user deleted from the vault fails the last test here and the branch below, so
        // it is written again.
        if (isNote && previous != before.end() && lstatIs(target, S_IFREG)) {
            // A note whose text is no longer what the last export wrote was edited by the user.
            bool valid = false;
            const QString current = readText(target, &valid);
            kept = contentHash(current) != previous->second.lastSyncedHash;
            if (kept) {
                ++result.keptEditedCount;
                const SyncNoteEntry &entry = previous->second;
                // The old last_synced_hash is carried over and only local_hash moves on. With A
                // written and an edit to B, the next run still finds that B differs from A and
                // keeps the note; recording B as synced would let that run overwrite the edit.
                notes.insert(key,
                    QJsonObject {{QStringLiteral("murmela_id"), entry.murmelaID},
                        {QStringLiteral("murmela_updated_at"), entry.murmelaUpdatedAt},
                        {QStringLiteral("last_synced_hash"), entry.lastSyncedHash},
                        {QStringLiteral("local_hash"), contentHash(current)}});
                files.insert(key, entry.lastSyncedHash);
            }
        } else if (lstatIs(target, S_IFREG)) {
            // A file this export did not write, or that changed since it did, is the user's: the
            // export's copy goes beside it, unless the two are the same already. (A link is
            // replaced below: what it points to is not touched.)
            const auto mine = written.find(key);
            const QByteArray current = fileBytes(target);
            const bool ours = mine != written.end() && bytesHash(current) == mine->second;
            // Equal bytes need no second copy: the file is written again with the same content and
            // recorded as the export's own.
            if (!ours && current != content) {
                const auto beside = besideName(destination, relative, written, subfolder);
                if (!beside)
                    throw exportError(2, QStringLiteral("Could not find a free name beside ") + key);
                // The key changes with the name, so the state records the copy and not the user's
                // file, and the next run comes to the same decision.
                relative = *beside;
                target = destination + u'/' + relative;
                key = subfolder + u'/' + relative;
                ++result.keptBesideCount;
            }
        }
        if (!kept) {
            if (!QDir().mkpath(QFileInfo(target).path()))
                throw exportError(2, QStringLiteral("Could not create ") + QFileInfo(target).path());
            // What stands at the target now is this export's own file, replaced whole or not at
            // all; a link goes first, so that what it points to is not written.
            if (lstatExists(target) && !lstatIs(target, S_IFREG) && !QFile::remove(target))
                throw exportError(2, QStringLiteral("Could not replace ") + key);
            if (!AtomicFile::replace(target, content, std::nullopt))
                throw exportError(2, QStringLiteral("Could not copy ") + key);
            files.insert(key, bytesHash(content));
        }
        if (!isNote)
            continue;
        // Kept notes count too, and their wiki links are counted in the export's text, not in the
        // user's edited one.
        ++result.fileCount;
        bool valid = false;
        const QString text = readText(item, &valid);
        // A note that is not valid UTF-8 has been dealt with above, but its links are not counted
        // and it gets no new entry in `notes`.
        if (!valid)
            continue;
        for (auto match = wikilink.globalMatch(text); match.hasNext(); match.next())
            ++result.wikilinkCount;
        // A kept note already has its entry; going on would replace it with hashes of text that is
        // not in the vault.
        if (kept)
            continue;
        if (const auto entry = syncEntry(text, now)) {
            notes.insert(key,
                QJsonObject {{QStringLiteral("murmela_id"), entry->murmelaID},
                    {QStringLiteral("murmela_updated_at"), entry->murmelaUpdatedAt},
                    {QStringLiteral("last_synced_hash"), entry->lastSyncedHash},
                    {QStringLiteral("local_hash"), entry->localHash}});
        }
    }
    QString base = baseURL;
    while (base.startsWith(u'/'))
        base.remove(0, 1);
    while (base.endsWith(u'/'))
        base.chop(1);
    // The state is built from this run alone. A file the notebook no longer has stays in the vault
    // but drops out of the record, and from then on counts as the user's.
    const QJsonObject state {{QStringLiteral("notebook_id"), notebookID}, {QStringLiteral("api_base_url"), base},
        {QStringLiteral("last_pull_at"), isoSeconds(now)}, {QStringLiteral("notes"), notes},
        {QStringLiteral("files"), files}};
    if (!QDir().mkpath(QFileInfo(syncFile).path())
        || !SettingsFiles::writePrivate(syncFile, QJsonDocument(state).toJson(QJsonDocument::Indented)))
        throw exportError(2, QStringLiteral("Could not write sync.json"));
    return result;
}

QCoro::Task<Result> exportNotebookToVault(
    QString baseURL, QString token, QString notebookID, QString vaultFolder, QString subfolder, bool includeAttachments)
{
    QCoro::Task<QByteArray> download
        = MindClient::downloadObsidianVaultZip(baseURL, token, notebookID, includeAttachments);
    const QByteArray archive = co_await std::move(download);
    // Unpacking and copying block on the disk: they run off the main thread, and their error is
    // carried back to be thrown here.
    struct Outcome
    {
        std::optional<Result> result;
        std::optional<Error> error;
    };
    // Captured by copy, so the worker has its own data. `now` is left to its default and so is
    // taken when the copying begins, after the download.
    QFuture<Outcome> copying = QtConcurrent::run([=]() -> Outcome {
        try {
            return {exportArchive(archive, baseURL, notebookID, vaultFolder, subfolder), std::nullopt};
        } catch (const Error &error) {
            return {std::nullopt, error};
        } catch (const std::exception &error) {
            return {std::nullopt, exportError(2, QString::fromUtf8(error.what()))};
        }
    });
    const Outcome outcome = co_await awaitFromLoop(copying);
    // Each path of the worker sets exactly one of the two, so without an error the result can be
    // read.
    if (outcome.error)
        throw *outcome.error;
    co_return *outcome.result;
}

} // namespace murmela::MindObsidianExport
