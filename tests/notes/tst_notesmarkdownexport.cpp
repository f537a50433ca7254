/*
 * Checks how NotesMarkdownExport renders notes as Markdown, derives file names and writes single
 * files and zip archives. The helpers build a small set of folders, tags and notes with fixed
 * dates, so the expected text can be spelled out in full. Tests that save go through a fake
 * dialog, which supplies the path and records what it was asked. Archives are read back with
 * libzip and compared with the render functions, whose output other tests pin down literally.
 * Every test function and data row works in its own temporary folder.
 */
#include <sys/stat.h>

#include <zip.h>

#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/NotesMarkdownExport.h"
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

namespace {

const QString kInbox = QStringLiteral("01900000-0000-7000-8000-000000000001");

// The dates used here end in Z and so are read as UTC, which keeps the rendered text the same in
// any time zone.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// "Trips" lies inside the inbox, so its notes show the path Inbox/Trips. The colon and the quotes
// in its name are there for the YAML output, which has to quote them.
QList<NoteFolder> folders()
{
    NoteFolder inbox;
    inbox.id = kInbox;
    inbox.name = QStringLiteral("Inbox");
    NoteFolder trips;
    trips.id = QStringLiteral("f-trips");
    trips.parentID = kInbox;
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
    // The slash is part of the slug and is rendered as it stands.
    q3.slug = QStringLiteral("work/q3");
    return {work, q3};
}

NoteItem note(const QString &id, const QString &title, const QString &body)
{
    NoteItem item;
    item.id = id;
    item.folderID = kInbox;
    item.title = title;
    item.body = body;
    item.createdAt = at("2026-03-01T08:00:00Z");
    item.updatedAt = at("2026-03-02T09:30:00Z");
    return item;
}

NoteItem tripNote()
{
    // The outer spaces and the line feed of the body are trimmed in the output, which has just
    // "For Lisbon.".
    NoteItem item = note(QStringLiteral("n1"), QStringLiteral("Packing list"), QStringLiteral("  For Lisbon.\n"));
    item.folderID = QStringLiteral("f-trips");
    // "t-gone" is not among tags(), so it is left out. The others keep the note's order, giving
    // work/q3 before work although tags() lists them the other way round.
    item.tagIDs = {QStringLiteral("t-q3"), QStringLiteral("t-gone"), QStringLiteral("t-work")};
    item.checklist = {NoteChecklistItem {QStringLiteral("c1"), QStringLiteral("Passport"), true, {}},
        NoteChecklistItem {QStringLiteral("c2"), QStringLiteral("Adapter"), false, {}}};
    return item;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives just the permission bits, without the file type, or -1 if the path cannot be examined,
// which matches no expected mode.
int modeOf(const QString &path)
{
    // The keyword struct is required because stat is also the name of the function called below.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The entries of the archive at `path` as libzip reads them back, in archive order.
QList<QPair<QString, QByteArray>> zipEntries(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    int error = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so a damaged archive fails to open. That
    // gives an empty list, which the callers catch by checking the number of entries first.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_index(archive, zip_uint64_t(i), 0, &info);
        QByteArray data(qsizetype(info.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // An entry that does not open counts as -1 bytes read. That or a short read replaces the
        // data with "<unreadable>", so the uninitialized buffer never reaches a comparison.
        const zip_int64_t read = file ? zip_fread(file, data.data(), info.size) : -1;
        if (file)
            zip_fclose(file);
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
    // QtTest calls this before every test function and every data row, so files from one row
    // cannot show up in the folder listing of the next.
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // Runs after a failed test as well, and releases the two in the reverse order of init().
    void cleanup()
    {
        m_folder.reset();
        m_home.reset();
    }

    // The line under the title joins folder path, tags and date. The date is the note's updatedAt,
    // March 2, not its creation a day earlier.
    void rendersOneNote()
    {
        QCOMPARE(NotesMarkdownExport::renderNote(tripNote(), folders(), tags()),
            QStringLiteral("# Packing list\n\n*Inbox/Trips: \"2026\" · #work/q3 #work · 2026-03-02T09:30:00Z*\n\n"
                           "For Lisbon.\n\n- [x] Passport\n- [ ] Adapter\n"));
    }

    void rendersManyNotesInTheirOrder()
    {
        // Everything optional is missing here: a blank title gives the translated placeholder, and
        // with an unknown folder, no tags and no date the whole line under the title disappears.
        // What remains is the heading alone.
        NoteItem untitled = note(QStringLiteral("n2"), QStringLiteral("  "), QString());
        untitled.folderID = QStringLiteral("not-listed");
        untitled.updatedAt = {};
        const QString text = NotesMarkdownExport::renderNotes({tripNote(), untitled}, folders(), tags());
        QCOMPARE(text,
            NotesMarkdownExport::renderNote(tripNote(), folders(), tags()) + QStringLiteral("\n---\n\n# ")
                + AppLanguageStore::shared().t(u"notes.untitled") + u'\n');
        // No notes give an empty text, without a separator.
        QCOMPARE(NotesMarkdownExport::renderNotes({}, folders(), tags()), QString());
    }

    // Each value stays one YAML scalar whatever the title or the folder's name holds.
    void rendersTheVaultFlavour()
    {
        NoteItem item = tripNote();
        // Holds the characters that would end or break a quoted YAML value. The quotes and the
        // backslash get a backslash in front, and the line feed becomes the two characters \n, so
        // the title stays on one line. In this flavour it appears only there, with no heading in
        // the text.
        item.title = QStringLiteral("Plan: \"A\" \\ B\nnext");
        QCOMPARE(NotesMarkdownExport::renderVaultNote(item, folders(), tags()),
            QStringLiteral("---\ntitle: \"Plan: \\\"A\\\" \\\\ B\\nnext\"\nfolder: \"Inbox/Trips: \\\"2026\\\"\"\n"
                           "tags: [\"work/q3\", \"work\"]\ncreated: 2026-03-01T08:00:00Z\n"
                           "updated: 2026-03-02T09:30:00Z\n---\n\nFor Lisbon.\n\n- [x] Passport\n- [ ] Adapter\n"));
    }

    void sanitizeFilename_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Groceries") << QStringLiteral("Groceries");
        QTest::newRow("trimmed") << QStringLiteral("  Plan \n") << QStringLiteral("Plan");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a-b");
        // Each slash becomes a dash and the leading dots are dropped: "..-..-etc-passwd" ends up
        // as "-..-etc-passwd". The inner dots are harmless to the path once no separator is left.
        QTest::newRow("path up") << QStringLiteral("../../etc/passwd") << QStringLiteral("-..-etc-passwd");
        // Nothing remains after dropping the dots, so the fallback name "note" is used, as for
        // blank and empty input.
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("note");
        QTest::newRow("hidden") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
        QTest::newRow("dots then spaces") << QStringLiteral(". . x") << QStringLiteral(". x");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a-b");
        // The tab inside the text and the DEL character each become a dash, whereas the line feed
        // at the end of the "trimmed" row is simply cut off.
        QTest::newRow("control") << QStringLiteral("a\tb\x7f") << QStringLiteral("a-b-");
        // These characters are valid on Linux, but Windows does not accept them in file names.
        QTest::newRow("refused elsewhere")
            << QStringLiteral("a\\b:c*d?e\"f<g>h|i") << QStringLiteral("a-b-c-d-e-f-g-h-i");
        QTest::newRow("blank") << QStringLiteral(" \n ") << QStringLiteral("note");
        QTest::newRow("empty") << QString() << QStringLiteral("note");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße 日本") << QStringLiteral("Grüße 日本");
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

    // Names are compared without regard to case but keep their own spelling: "plan" clashes with
    // "Plan" and gets 2, the later "Plan" gets 3. Otherwise unpacking on a file system that
    // ignores case would overwrite one note with another. Cleaning comes first, so the empty and
    // the blank title both turn into "note" and are numbered too.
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
        // Only the owner may read or write the exported notes.
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(dialogs.saveRequests.size(), 1);
        QCOMPARE(dialogs.saveRequests.at(0).first, QStringLiteral("Inbox-export.md"));
        QVERIFY(dialogs.saveRequests.at(0).second.endsWith(QStringLiteral("(*.md)")));

        // Saving again replaces the file whole.
        QCOMPARE(
            NotesMarkdownExport::savePanel(dialogs, QStringLiteral("x"), QStringLiteral("a.md")).status, Status::saved);
        // The earlier text was longer, so an exact match shows that no rest of it remains. The
        // path is still the dialog's; "a.md" was just the suggested name.
        QCOMPARE(fileBytes(path), QByteArray("x"));
    }

    // The fake has no save path set, which stands for a dialog closed without choosing. Both
    // exports did ask, as the two requests show.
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
        QTest::addColumn<bool>("zip");
        // Three places for each of the two formats make six rows: a parent folder that does not
        // exist, a target that is itself a folder, and a parent that is a regular file.
        for (const bool zip : {false, true}) {
            const char *kind = zip ? "zip" : "markdown";
            QTest::addRow("%s into a missing folder", kind) << QStringLiteral("missing/out") << zip;
            QTest::addRow("%s onto a folder", kind) << QStringLiteral("folder") << zip;
            QTest::addRow("%s below a file", kind) << QStringLiteral("file/out") << zip;
        }
    }

    void failedWritesAreReported()
    {
        QFETCH(QString, where);
        QFETCH(bool, zip);
        // Creates the folder and the file that the rows refer to. "missing" is deliberately not
        // created.
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("folder")));
        QFile file(m_folder->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();

        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(where);
        dialogs.savePath = path;
        const NotesExportOutcome outcome = zip
            ? NotesMarkdownExport::exportNotesZip(dialogs, {tripNote()}, folders(), tags(), QStringLiteral("z"))
            : NotesMarkdownExport::savePanel(dialogs, QStringLiteral("text"), QStringLiteral("a.md"));
        QCOMPARE(outcome.status, Status::failed);
        QVERIFY(!outcome.saved());
        // The message names the path that could not be written, in the current language.
        QCOMPARE(outcome.message,
            AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.exportFailed"), {path}));
        QCOMPARE(fileBytes(m_folder->filePath(QStringLiteral("file"))), QByteArray("kept"));
        // Exactly the two entries made above, in name order: the exporter did not create the
        // missing folder, and the target folder was not replaced.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList({QStringLiteral("file"), QStringLiteral("folder")}));
    }

    void zipsOneFilePerNote()
    {
        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(QStringLiteral("notes.zip"));
        dialogs.savePath = path;
        // One title tries to climb out of the archive, and the next differs from "Packing list"
        // only in case. They have to arrive as "-..-.profile.md" and "packing LIST 2.md".
        NoteItem escape = note(QStringLiteral("n2"), QStringLiteral("../../.profile"), QStringLiteral("x"));
        NoteItem same = note(QStringLiteral("n3"), QStringLiteral("packing LIST"), QStringLiteral("y"));
        const QList<NoteItem> notes {tripNote(), escape, same};
        const NotesExportOutcome outcome
            = NotesMarkdownExport::exportNotesZip(dialogs, notes, folders(), tags(), QStringLiteral("murmela/notes"));
        QCOMPARE(outcome.status, Status::saved);
        // The suggested name is cleaned like a title, so the slash in "murmela/notes" becomes a
        // dash. value(0) gives an empty pair if the dialog was never asked, so the comparison
        // fails instead of the access asserting.
        QCOMPARE(dialogs.saveRequests.value(0).first, QStringLiteral("murmela-notes.zip"));
        QVERIFY(dialogs.saveRequests.value(0).second.endsWith(QStringLiteral("(*.zip)")));
        QCOMPARE(modeOf(path), 0600);
        const auto entries = zipEntries(path);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).first, QStringLiteral("Packing list.md"));
        QCOMPARE(entries.at(1).first, QStringLiteral("-..-.profile.md"));
        QCOMPARE(entries.at(2).first, QStringLiteral("packing LIST 2.md"));
        // Entries follow the order of the notes, and each has its own note's text, so the renamed
        // one has not taken over the content of its namesake.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(entries.at(i).second, NotesMarkdownExport::renderNote(notes.at(i), folders(), tags()).toUtf8());
    }

    void zipsTheVault()
    {
        FakeNotesFileDialogs dialogs;
        const QString path = m_folder->filePath(QStringLiteral("vault.zip"));
        dialogs.savePath = path;
        QCOMPARE(NotesMarkdownExport::exportObsidianVaultZip(
                     dialogs, {tripNote()}, folders(), tags(), QStringLiteral("murmela-notes"))
                     .status,
            Status::saved);
        const auto entries = zipEntries(path);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).first, QStringLiteral("Packing list.md"));
        // The entry name is made as in the plain export; the content is the vault flavour with the
        // YAML block.
        QCOMPARE(entries.at(0).second, NotesMarkdownExport::renderVaultNote(tripNote(), folders(), tags()).toUtf8());
    }

    void noNotesNoArchive()
    {
        FakeNotesFileDialogs dialogs;
        // A path is ready, so a dialog opened by mistake would lead to a file. The empty list has
        // to be noticed before the user is asked anything.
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
        QTest::newRow("absolute") << QStringLiteral("/etc/x.md");
        QTest::newRow("backslash") << QStringLiteral("..\\x.md");
        QTest::newRow("hidden") << QStringLiteral(".x.md");
        QTest::newRow("empty") << QString();
    }

    void writeZipRefusesPathNames()
    {
        QFETCH(QString, name);
        const QString path = m_folder->filePath(QStringLiteral("x.zip"));
        // The valid entry comes first and the refused one second, so checking just the first name,
        // or checking while writing, would leave a file behind.
        const NotesExportOutcome outcome
            = NotesMarkdownExport::writeZip(path, {{QStringLiteral("ok.md"), "a", {}}, {name, "b", {}}});
        QCOMPARE(outcome.status, Status::failed);
        QVERIFY(!QFile::exists(path));
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesMarkdownExport)
#include "tst_notesmarkdownexport.moc"
