/*
 * Checks the export of notes to Markdown text, to a single file and to zip archives, in a plain
 * form and in a vault form with YAML front matter. The fixture functions build the same folders,
 * tags and notes for each test. The rendering tests compare whole texts, and the archive tests
 * then reuse the renderer to state what each entry must hold. Export tests give a fake dialog a
 * path in a temporary folder, run the export, and read the result from disk or through libzip.
 * Names get special care, because titles and folder names become paths.
 */
#include <sys/stat.h>

#include <zip.h>

#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesMarkdownExport.h"
#include "support/FakeNotesFileDialogs.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AppLanguageStore;
using murmela::NoteChecklistItem;
using murmela::NoteFolder;
using murmela::NoteItem;
using murmela::NotesExportOutcome;
using murmela::NotesMarkdownExport;
using murmela::NoteTag;
using murmela::test::FakeNotesFileDialogs;
using Status = NotesExportOutcome::Status;

// Test tables carry their columns as metatypes, and whole notes are passed as a column in
// rendersOneNote.
Q_DECLARE_METATYPE(murmela::NoteItem)

namespace {

const QString kExportInbox = QStringLiteral("01900000-0000-7000-8000-000000000001");

// The trailing Z in the texts makes the result UTC, so the rendered times do not depend on the
// time zone of the machine. Text that does not parse gives an invalid date instead of an error.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The name of the second folder holds a colon and double quotes. It therefore needs escaping in
// YAML and replacing in a path, while the plain form prints it as it is. Its parent is the Inbox,
// which must not show up in the vault's paths.
QList<NoteFolder> folders()
{
    NoteFolder inbox;
    inbox.id = kExportInbox;
    inbox.name = QStringLiteral("Inbox");
    NoteFolder trips;
    trips.id = QStringLiteral("f-trips");
    trips.parentID = kExportInbox;
    trips.name = QStringLiteral("Trips: \"2026\"");
    return {inbox, trips};
}

QList<NoteTag> tags()
{
    NoteTag work;
    work.id = QStringLiteral("t-work");
    work.slug = QStringLiteral("work");
    NoteTag q3;
    q3.id = QStringLiteral("t-q3");
    q3.slug = QStringLiteral("work/q3");
    return {work, q3};
}

// Places the note in the Inbox, without tags or checklist. Tests that need another folder or time
// change the returned copy.
NoteItem exportedNote(const QString &id, const QString &title, const QString &body)
{
    NoteItem item;
    item.id = id;
    item.folderID = kExportInbox;
    item.title = title;
    item.body = body;
    item.createdAt = at("2026-03-01T08:00:00Z");
    item.updatedAt = at("2026-03-02T09:30:00Z");
    return item;
}

// The tag t-gone has no entry in tags(), and the other two stand in the opposite order to that
// list. An export must skip the unknown one and keep the note's order: work/q3, then work. The
// body's outer whitespace must vanish in the output.
NoteItem tripNote()
{
    NoteItem item
        = exportedNote(QStringLiteral("n1"), QStringLiteral("Packing list"), QStringLiteral("  For Lisbon.\n"));
    item.folderID = QStringLiteral("f-trips");
    item.tagIDs = {QStringLiteral("t-q3"), QStringLiteral("t-gone"), QStringLiteral("t-work")};
    item.checklist = {NoteChecklistItem {QStringLiteral("c1"), QStringLiteral("Passport"), true, {}},
        NoteChecklistItem {QStringLiteral("c2"), QStringLiteral("Adapter"), false, {}}};
    return item;
}

// The rendering of a note of the fixture, with its folder's name and its tags' slugs.
QString rendered(const NoteItem &item, bool vault)
{
    // Stays empty when the folder is not listed, which is how the plain form leaves out the folder
    // line.
    std::optional<QString> folderName;
    for (const NoteFolder &folder : folders()) {
        if (folder.id == item.folderID)
            folderName = folder.name;
    }
    // In the vault a note with an unknown folder is filed under Inbox, so its text has to be
    // rendered with that folder too.
    if (vault && !folderName)
        folderName = QStringLiteral("Inbox");
    QStringList slugs;
    // Looping over the note's ids on the outside keeps the slugs in the note's order. An id
    // without a matching tag adds nothing.
    for (const QString &id : item.tagIDs) {
        for (const NoteTag &tag : tags()) {
            if (tag.id == id)
                slugs.append(tag.slug);
        }
    }
    return NotesMarkdownExport::renderNote(item, folderName, slugs, vault);
}

// A file that cannot be opened gives the same empty array as an empty file, so comparisons need an
// expected content that is not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    // The word struct is needed because the function stat has the same name as the type.
    struct stat info
    {
    };
    // The mask keeps only the nine permission bits, without the file type. A path that cannot be
    // examined gives -1, which no real mode can equal.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The entries of the archive at `path` as libzip reads them back, in archive order.
QList<QPair<QString, QByteArray>> zipEntries(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    int error = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks on opening, so an archive with
    // contradicting headers is rejected here. The caller then gets an empty list and fails on the
    // number of entries.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_index(archive, zip_uint64_t(i), 0, &info);
        // The size reported by libzip is the uncompressed one, so a single read can fill the whole
        // buffer.
        QByteArray data(qsizetype(info.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t read = file ? zip_fread(file, data.data(), info.size) : -1;
        if (file)
            zip_fclose(file);
        // An entry that cannot be read in full still gets its place, with a marker as content. The
        // indexes of later entries stay right and the comparison fails at the damaged one.
        entries.append({QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS)),
            read == zip_int64_t(info.size) ? data : QByteArray("<unreadable>")});
    }
    zip_close(archive);
    return entries;
}

} // namespace

class TestNotesMarkdownExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The home is set up before the export folder, and cleanup takes them down in reverse
        // order. Both are new for each data row, so no file from an earlier row can satisfy a
        // check.
        m_home = std::make_unique<murmela::test::TempHome>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        m_folder.reset();
        m_home.reset();
    }

    void rendersOneNote_data()
    {
        QTest::addColumn<NoteItem>("item");
        QTest::addColumn<std::optional<QString>>("folderName");
        QTest::addColumn<QStringList>("slugs");
        QTest::addColumn<bool>("obsidian");
        QTest::addColumn<QString>("text");
        const QStringList slugs {QStringLiteral("work/q3"), QStringLiteral("work")};
        const QString tasks = QStringLiteral("## Tasks\n\n- [x] Passport\n- [ ] Adapter\n");
        // The plain form ends with this footer and has no newline after it. The document of many
        // notes relies on that when it joins its parts.
        const QString footer = QStringLiteral("---\n_id: n1_\n_updated: 2026-03-02T09:30:00Z_");
        // Title and body both need trimming: the title becomes "Bare", and the body becomes empty
        // and leaves no paragraph behind.
        const NoteItem bare = exportedNote(QStringLiteral("n1"), QStringLiteral(" Bare "), QStringLiteral(" \n"));
        QTest::newRow("plain, everything")
            << tripNote() << std::optional(QStringLiteral("Trips: \"2026\"")) << slugs << false
            << QStringLiteral("# Packing list\n\n_Folder: Trips: \"2026\"_\n_Tags: #work/q3 #work_\n\nFor Lisbon.\n\n")
                + tasks + u'\n' + footer;
        QTest::newRow("plain, nothing but the title")
            << bare << std::optional<QString>() << QStringList() << false << QStringLiteral("# Bare\n\n") + footer;
        // An empty folder name is not the same as none. It prints no folder line but still adds
        // one newline, so three stand before the footer instead of two.
        QTest::newRow("plain, empty folder name")
            << bare << std::optional(QString()) << QStringList() << false << QStringLiteral("# Bare\n\n\n") + footer;
        QTest::newRow("plain, untitled in the Inbox")
            << exportedNote(QStringLiteral("n1"), QStringLiteral("  "), QString())
            << std::optional(QStringLiteral("Inbox")) << QStringList() << false
            << QStringLiteral("# Untitled\n\n_Folder: Inbox_\n\n") + footer;
        NoteItem planned = tripNote();
        // The body already contains the heading that the checklist would bring along. The plain
        // form prints it a second time, while the vault form below puts the items directly after
        // the body.
        planned.body = QStringLiteral("Before\n## Tasks\nafter");
        planned.checklist[1].remindAt = QStringLiteral("2026-03-05T09:00:00Z");
        // An empty reminder counts as none: the Passport line stays without a suffix, while the
        // Adapter line shows its time.
        planned.checklist[0].remindAt = QString();
        QTest::newRow("plain, a second tasks heading and a reminder")
            << planned << std::optional<QString>() << QStringList() << false
            << QStringLiteral("# Packing list\n\nBefore\n## Tasks\nafter\n\n## Tasks\n\n- [x] Passport\n"
                              "- [ ] Adapter _(remind: 2026-03-05T09:00:00Z)_\n\n")
                + footer;
        // The folder name Inbox gets no line in the front matter, though the plain form does print
        // it. The id moves to the top as murmela_id, and there is no footer.
        QTest::newRow("vault, no second tasks heading")
            << planned << std::optional(QStringLiteral("Inbox")) << QStringList() << true
            << QStringLiteral("---\nmurmela_id: n1\ntitle: \"Packing list\"\ncreated: 2026-03-01T08:00:00Z\n"
                              "updated: 2026-03-02T09:30:00Z\n---\n\nBefore\n## Tasks\nafter\n\n- [x] Passport\n"
                              "- [ ] Adapter _(remind: 2026-03-05T09:00:00Z)_\n");
        // Every text value stays one YAML scalar whatever it holds.
        NoteItem tricky = tripNote();
        // Quotes and backslashes get a backslash in front, and the line break becomes the two
        // characters \n. Left raw, the break would start a new line in the front matter and "next:
        // x" would be read as a key of its own.
        tricky.title = QStringLiteral("Plan: \"A\" \\ B\nnext: x");
        QTest::newRow("vault, quoted values")
            << tricky << std::optional(QStringLiteral("Trips: \"2026\"\ntitle: x"))
            << QStringList {QStringLiteral("a: b")} << true
            << QStringLiteral("---\nmurmela_id: n1\ntitle: \"Plan: \\\"A\\\" \\\\ B\\nnext: x\"\n"
                              "folder: \"Trips: \\\"2026\\\"\\ntitle: x\"\ntags:\n  - \"a: b\"\n"
                              "created: 2026-03-01T08:00:00Z\nupdated: 2026-03-02T09:30:00Z\n---\n\nFor Lisbon.\n\n")
                + tasks;
        // With neither body nor checklist the text stops right after the closing dashes, without a
        // blank line.
        QTest::newRow("vault, untitled without body")
            << exportedNote(QStringLiteral("n1"), QString(), QString()) << std::optional<QString>() << QStringList()
            << true
            << QStringLiteral("---\nmurmela_id: n1\ntitle: \"Untitled\"\ncreated: 2026-03-01T08:00:00Z\n"
                              "updated: 2026-03-02T09:30:00Z\n---\n");
    }

    void rendersOneNote()
    {
        QFETCH(NoteItem, item);
        QFETCH(std::optional<QString>, folderName);
        QFETCH(QStringList, slugs);
        QFETCH(bool, obsidian);
        QFETCH(QString, text);
        QCOMPARE(NotesMarkdownExport::renderNote(item, folderName, slugs, obsidian), text);
    }

    // The notes go in as older, trip, same and must come out as trip, same, older. The first two
    // share one update time, so the sort has to keep the order in which they were given.
    void rendersManyNotesNewestFirst()
    {
        const QDateTime now = at("2026-04-01T10:00:00Z");
        NoteItem older = exportedNote(QStringLiteral("n2"), QStringLiteral("Older"), QString());
        // A folder id missing from the list renders as no folder at all in the plain form, unlike
        // in the vault, where Inbox takes its place.
        older.folderID = QStringLiteral("not-listed");
        older.updatedAt = at("2026-01-01T00:00:00Z");
        NoteItem same = exportedNote(QStringLiteral("n3"), QStringLiteral("Same time"), QString());
        same.updatedAt = tripNote().updatedAt;
        const QString text = NotesMarkdownExport::renderNotes({older, tripNote(), same}, folders(), tags(), now);
        QCOMPARE(text,
            QStringLiteral("# Murmela Notes Export\n\n_Exported 2026-04-01T10:00:00Z — 3 notes_\n\n")
                + rendered(tripNote(), false) + QStringLiteral("\n\n") + rendered(same, false) + QStringLiteral("\n\n")
                + NotesMarkdownExport::renderNote(older, std::nullopt, {}, false) + u'\n');
        // An export without notes is still a valid document: the header with a count of 0 and a
        // single final newline.
        QCOMPARE(NotesMarkdownExport::renderNotes({}, folders(), tags(), now),
            QStringLiteral("# Murmela Notes Export\n\n_Exported 2026-04-01T10:00:00Z — 0 notes_\n"));
        QVERIFY(NotesMarkdownExport::renderNotes({same}, folders(), tags(), now).contains(u"— 1 notes_"));
    }

    void sanitizeFilename_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Groceries") << QStringLiteral("Groceries");
        QTest::newRow("trimmed") << QStringLiteral("  Plan \n") << QStringLiteral("Plan");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a-b");
        // The slashes become dashes first, giving "..-..-etc-passwd", and then the leading dots
        // are removed. The inner dots may stay, because without a slash they are no path step.
        QTest::newRow("path up") << QStringLiteral("../../etc/passwd") << QStringLiteral("-..-etc-passwd");
        // Nothing is left once the dots are removed, so the fallback name is used, as for blank
        // and empty text.
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("note");
        QTest::newRow("hidden") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
        QTest::newRow("dots then spaces") << QStringLiteral(". . x") << QStringLiteral(". x");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a-b");
        // The tab and the DEL character each turn into a dash. A control character at the end is
        // replaced, not trimmed like a space or a newline.
        QTest::newRow("control") << QStringLiteral("a\tb\x7f") << QStringLiteral("a-b-");
        QTest::newRow("refused elsewhere")
            << QStringLiteral("a\\b:c*d?e\"f<g>h|i") << QStringLiteral("a-b-c-d-e-f-g-h-i");
        QTest::newRow("blank") << QStringLiteral(" \n ") << QStringLiteral("note");
        QTest::newRow("empty") << QString() << QStringLiteral("note");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße 日本") << QStringLiteral("Grüße 日本");
        // The limit applies to the name without its extension, as the function returns none.
        QTest::newRow("long") << QString(300, u'x') << QString(NotesMarkdownExport::kMaxFilenameLength, u'x');
        // The cut falls inside the last emoji: it goes whole.
        QTest::newRow("long with a pair at the cut") << QString(NotesMarkdownExport::kMaxFilenameLength - 1, u'x')
                + QStringLiteral("😀😀") << QString(NotesMarkdownExport::kMaxFilenameLength - 1, u'x');
    }

    void sanitizeFilename()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(NotesMarkdownExport::sanitizeFilename(text), name);
    }

    // Names are compared without regard to case, so that two entries cannot overwrite each other
    // when unpacked on a file system that ignores it. "plan" becomes "plan 2" and the next "Plan"
    // becomes "Plan 3", each keeping its own spelling. Numbers are given after cleaning, which is
    // why the empty and the blank title collide as "note" and "note 2".
    void archiveNamesAreUnique()
    {
        QCOMPARE(NotesMarkdownExport::uniqueMarkdownNames({QStringLiteral("Plan"), QStringLiteral("plan"), QString(),
                     QStringLiteral("a/b"), QStringLiteral("Plan"), QStringLiteral("  ")}),
            QStringList({QStringLiteral("Plan.md"), QStringLiteral("plan 2.md"), QStringLiteral("note.md"),
                QStringLiteral("a-b.md"), QStringLiteral("Plan 3.md"), QStringLiteral("note 2.md")}));
    }

    void savesTheMarkdownFile()
    {
        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(QStringLiteral("out.md"));
        dialogs.savePath = path;
        const NotesExportOutcome outcome
            = NotesMarkdownExport::savePanel(dialogs, QStringLiteral("# Grüße\n"), QStringLiteral("Inbox-export.md"));
        QCOMPARE(outcome.status, Status::saved);
        QCOMPARE(outcome.path, path);
        QCOMPARE(fileBytes(path), QStringLiteral("# Grüße\n").toUtf8());
        // Exported notes are private text, so the file must be readable and writable by its owner
        // alone.
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(dialogs.saveRequests.size(), 1);
        QCOMPARE(dialogs.saveRequests.at(0).first, QStringLiteral("Inbox-export.md"));
        // Only the pattern at the end is compared, as the text before it may depend on the
        // language.
        QVERIFY(dialogs.saveRequests.at(0).second.endsWith(QStringLiteral("(*.md)")));

        // Saving again replaces the file whole.
        QCOMPARE(
            NotesMarkdownExport::savePanel(dialogs, QStringLiteral("x"), QStringLiteral("a.md")).status, Status::saved);
        QCOMPARE(fileBytes(path), QByteArray("x"));
    }

    // The fake dialog has no path set, which stands for the user closing it. The two recorded
    // requests show that each export did ask, so the status does not come from an earlier exit.
    void cancellingWritesNothing()
    {
        FakeNotesFileDialogs dialogs;
        QCOMPARE(NotesMarkdownExport::savePanel(dialogs, QStringLiteral("text"), QStringLiteral("a.md")).status,
            Status::cancelled);
        QCOMPARE(
            NotesMarkdownExport::exportNotesZip(dialogs, {tripNote()}, folders(), tags(), QStringLiteral("z")).status,
            Status::cancelled);
        QCOMPARE(dialogs.saveRequests.size(), 2);
        QVERIFY(QDir(m_folder->path()).isEmpty());
    }

    // Running as root ignores permission bits, so the failures are places no file can be made.
    void failedWritesAreReported_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("kind");
        // Nine rows: three kinds of export, each with three impossible targets. The number picks
        // the export function in the test: 0 for the single file, 1 for the plain archive, 2 for
        // the vault.
        for (const int zip : {0, 1, 2}) {
            const char *kind = zip == 2 ? "vault" : zip ? "zip" : "markdown";
            // Here the parent folder does not exist, next the target itself is a folder, and last
            // the parent is an ordinary file.
            QTest::addRow("%s into a missing folder", kind) << QStringLiteral("missing/out") << zip;
            QTest::addRow("%s onto a folder", kind) << QStringLiteral("folder") << zip;
            QTest::addRow("%s below a file", kind) << QStringLiteral("file/out") << zip;
        }
    }

    void failedWritesAreReported()
    {
        QFETCH(QString, where);
        QFETCH(int, kind);
        // The folder and the file named in the rows are created first; "missing" is left out on
        // purpose of the first target.
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
        QFile file(m_folder->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();

        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(where);
        dialogs.savePath = path;
        const NotesExportOutcome outcome = kind == 2
            ? NotesMarkdownExport::exportObsidianVaultZip(dialogs, {tripNote()}, folders(), tags(), QStringLiteral("z"))
            : kind == 1
            ? NotesMarkdownExport::exportNotesZip(dialogs, {tripNote()}, folders(), tags(), QStringLiteral("z"))
            : NotesMarkdownExport::savePanel(dialogs, QStringLiteral("text"), QStringLiteral("a.md"));
        QCOMPARE(outcome.status, Status::failed);
        QVERIFY(!outcome.saved());
        // The message names the full path that was chosen, filled into the translated text.
        QCOMPARE(outcome.message,
            AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.exportFailed"), {path}));
        QCOMPARE(fileBytes(m_folder->filePath(QStringLiteral("file"))), QByteArray("kept"));
        // The listing holds just the two items made above, so the failed export has left no
        // visible partial file and has not created the missing folder.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList({QStringLiteral("file"), QStringLiteral("folder")}));
    }

    void zipsOneFilePerNote()
    {
        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(QStringLiteral("notes.zip"));
        dialogs.savePath = path;
        // Cleaning turns this title into "-..-.profile": the slashes become dashes and only the
        // leading dots are removed, so the entry stays in the archive's root.
        NoteItem escape = exportedNote(QStringLiteral("n2"), QStringLiteral("../../.profile"), QStringLiteral("x"));
        // Differs from "Packing list" only in case, so it has to be numbered, and it keeps its own
        // capitals.
        NoteItem same = exportedNote(QStringLiteral("n3"), QStringLiteral("packing LIST"), QStringLiteral("y"));
        const QList<NoteItem> notes {tripNote(), escape, same};
        const NotesExportOutcome outcome
            = NotesMarkdownExport::exportNotesZip(dialogs, notes, folders(), tags(), QStringLiteral("murmela/notes"));
        QCOMPARE(outcome.status, Status::saved);
        // The suggested name is cleaned like a title: the slash in "murmela/notes" becomes a dash
        // before the extension is added.
        QCOMPARE(dialogs.saveRequests.value(0).first, QStringLiteral("murmela-notes.zip"));
        QVERIFY(dialogs.saveRequests.value(0).second.endsWith(QStringLiteral("(*.zip)")));
        QCOMPARE(modeOf(path), 0600);
        const auto entries = zipEntries(path);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).first, QStringLiteral("Packing list.md"));
        QCOMPARE(entries.at(1).first, QStringLiteral("-..-.profile.md"));
        QCOMPARE(entries.at(2).first, QStringLiteral("packing LIST 2.md"));
        // Entries keep the order of the notes, so one index serves both lists. The content equals
        // the text of a single rendered note, without the header of the combined document.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(entries.at(i).second, rendered(notes.at(i), false).toUtf8());
    }

    void zipsTheVault()
    {
        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(QStringLiteral("vault.zip"));
        dialogs.savePath = path;
        NoteItem inbox = exportedNote(QStringLiteral("n2"), QStringLiteral("Inbox note"), QString());
        NoteItem lost = exportedNote(QStringLiteral("n3"), QStringLiteral("Lost"), QString());
        // No folder has this id. The note must still be exported, and it lands in Inbox beside the
        // note that really belongs there.
        lost.folderID = QStringLiteral("not-listed");
        const QList<NoteItem> notes {tripNote(), inbox, lost};
        QCOMPARE(NotesMarkdownExport::exportObsidianVaultZip(
                     dialogs, notes, folders(), tags(), QStringLiteral("murmela-notes"))
                     .status,
            Status::saved);
        QCOMPARE(dialogs.saveRequests.value(0).first, QStringLiteral("murmela-notes-obsidian.zip"));
        const auto entries = zipEntries(path);
        QCOMPARE(entries.size(), 3);
        // The colon and both quotes become dashes, while the space stays. The path holds only the
        // note's own folder: its parent Inbox does not appear, so the vault is one level deep.
        QCOMPARE(entries.at(0).first, QStringLiteral("Murmela Vault/Trips- -2026-/Packing list.md"));
        QCOMPARE(entries.at(1).first, QStringLiteral("Murmela Vault/Inbox/Inbox note.md"));
        QCOMPARE(entries.at(2).first, QStringLiteral("Murmela Vault/Inbox/Lost.md"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(entries.at(i).second, rendered(notes.at(i), true).toUtf8());
    }

    // Ids made within the same minute share their first 8 hex digits: the names must still differ.
    void sameTitlesWithinAMinuteAllArrive_data()
    {
        QTest::addColumn<bool>("vault");
        QTest::newRow("notes") << false;
        QTest::newRow("vault") << true;
    }

    void sameTitlesWithinAMinuteAllArrive()
    {
        QFETCH(bool, vault);
        QList<NoteItem> notes;
        // All three notes have the same title and ids that agree in their first eight digits. A
        // suffix cut from the id would give the same name three times, whereas counting gives
        // Standup, Standup 2 and Standup 3.
        for (const char *id : {"019c8a41-2b00-7000-8000-000000000001", "019c8a41-2b10-7000-8000-000000000002",
                 "019c8a41-2b20-7000-8000-000000000003"})
            notes.append(exportedNote(QString::fromLatin1(id), QStringLiteral("Standup"), QString::fromLatin1(id)));
        // A title that is really empty makes the file take the note's full id as its name.
        notes.append(
            exportedNote(QStringLiteral("019c8a41-2b30-7000-8000-000000000004"), QString(), QStringLiteral("e")));
        // A title of spaces is not empty, so it goes through the cleaning and ends as "note"
        // instead of the id.
        notes.append(
            exportedNote(QStringLiteral("019c8a41-2b40-7000-8000-000000000005"), QStringLiteral("   "), QString()));
        FakeNotesFileDialogs dialogs;
        dialogs.savePath = m_folder->filePath(QStringLiteral("same.zip"));
        const NotesExportOutcome outcome = vault
            ? NotesMarkdownExport::exportObsidianVaultZip(dialogs, notes, folders(), tags(), QStringLiteral("x"))
            : NotesMarkdownExport::exportNotesZip(dialogs, notes, folders(), tags(), QStringLiteral("x"));
        QCOMPARE(outcome.status, Status::saved);
        const auto entries = zipEntries(*dialogs.savePath);
        QCOMPARE(entries.size(), notes.size());
        const QString prefix = vault ? QStringLiteral("Murmela Vault/Inbox/") : QString();
        const QStringList names {QStringLiteral("Standup.md"), QStringLiteral("Standup 2.md"),
            QStringLiteral("Standup 3.md"), QStringLiteral("019c8a41-2b30-7000-8000-000000000004.md"),
            QStringLiteral("note.md")};
        for (qsizetype i = 0; i < notes.size(); ++i) {
            QCOMPARE(entries.at(i).first, prefix + names.at(i));
            // The id is part of the rendered text in both forms, so this shows that each name
            // belongs to the right note and that no entry was replaced by another.
            QVERIFY(entries.at(i).second.contains(notes.at(i).id.toLatin1()));
        }
    }

    // Folder names come from sync: whatever they hold, every file lands inside the vault folder.
    void vaultFoldersStayInside()
    {
        QList<NoteFolder> hostile;
        QList<NoteItem> notes;
        // Three of these names clean down to nothing and share the folder "note". The titles T0 to
        // T5 are all different, so the expected paths need no numbering.
        const QStringList names {QStringLiteral(".."), QStringLiteral("../../.ssh"), QStringLiteral("."),
            QStringLiteral("a/../../b"), QStringLiteral("\\..\\x"), QStringLiteral(" .. ")};
        for (qsizetype i = 0; i < names.size(); ++i) {
            NoteFolder folder;
            folder.id = QStringLiteral("f%1").arg(i);
            folder.name = names.at(i);
            hostile.append(folder);
            NoteItem item = exportedNote(QStringLiteral("n%1").arg(i), QStringLiteral("T%1").arg(i), QString());
            item.folderID = folder.id;
            notes.append(item);
        }
        FakeNotesFileDialogs dialogs;
        dialogs.savePath = m_folder->filePath(QStringLiteral("v.zip"));
        QCOMPARE(NotesMarkdownExport::exportObsidianVaultZip(dialogs, notes, hostile, {}, QStringLiteral("v")).status,
            Status::saved);
        const auto entries = zipEntries(*dialogs.savePath);
        QCOMPARE(entries.size(), notes.size());
        const QStringList expected {QStringLiteral("Murmela Vault/note/T0.md"),
            QStringLiteral("Murmela Vault/-..-.ssh/T1.md"), QStringLiteral("Murmela Vault/note/T2.md"),
            QStringLiteral("Murmela Vault/a-..-..-b/T3.md"), QStringLiteral("Murmela Vault/-..-x/T4.md"),
            QStringLiteral("Murmela Vault/note/T5.md")};
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i).first, expected.at(i));
            // cleanPath resolves dot steps and doubled slashes, so a path it leaves unchanged
            // contains none of them.
            QCOMPARE(QDir::cleanPath(entries.at(i).first), entries.at(i).first);
        }
    }

    // The empty list is noticed before the dialog opens: no request is recorded, although a path
    // stands ready, and no file appears.
    void noNotesNoArchive()
    {
        FakeNotesFileDialogs dialogs;
        dialogs.savePath = m_folder->filePath(QStringLiteral("x.zip"));
        QCOMPARE(NotesMarkdownExport::exportNotesZip(dialogs, {}, folders(), tags(), QStringLiteral("z")).status,
            Status::nothingToExport);
        QVERIFY(dialogs.saveRequests.isEmpty());
        QVERIFY(!QFile::exists(*dialogs.savePath));
    }

    // A name that would leave the archive's root is refused before anything is written.
    void writeZipRefusesPathNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../x.md");
        QTest::newRow("parent inside") << QStringLiteral("Murmela Vault/../../x.md");
        QTest::newRow("current folder") << QStringLiteral("Murmela Vault/./x.md");
        QTest::newRow("empty folder") << QStringLiteral("Murmela Vault//x.md");
        QTest::newRow("absolute") << QStringLiteral("/etc/x.md");
        QTest::newRow("backslash") << QStringLiteral("..\\x.md");
        // This name and the empty one would not leave the root, but they are refused all the same.
        QTest::newRow("hidden") << QStringLiteral(".x.md");
        QTest::newRow("empty") << QString();
    }

    void writeZipRefusesPathNames()
    {
        QFETCH(QString, name);
        const QString path = m_folder->filePath(QStringLiteral("x.zip"));
        // The first entry is valid and comes before the bad one. One bad name must stop the whole
        // archive, so not even a file with the good entry may remain.
        const NotesExportOutcome outcome
            = NotesMarkdownExport::writeZip(path, {{QStringLiteral("Murmela Vault/ok.md"), "a", {}}, {name, "b", {}}});
        QCOMPARE(outcome.status, Status::failed);
        QVERIFY(!QFile::exists(path));
    }

private:
    // Members are destroyed in reverse order, so the folder goes before the home even if cleanup
    // did not run.
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesMarkdownExport)
#include "tst_notesmarkdownexport.moc"
