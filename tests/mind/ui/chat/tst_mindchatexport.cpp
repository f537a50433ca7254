/*
 * Exports chats as Markdown, PDF and a zip archive, then reads the files back from disk to check
 * their content, names, permissions and lifetime. Small messages are built in memory and passed to
 * MindChatExport, whose result carries a path or an error. An export's folder lasts only as long
 * as its result object, so the tests keep that object while they read. The last two tests cover
 * MindSaveFile, which replaces a file at a path the caller picks and returns an error text, or
 * nothing on success.
 */
#include <QtTest>

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "mind/chat/MindChatExport.h"
#include "mind/chat/MindSaveFile.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// The text doubles as the id, so two messages with the same text share one. Without a time the
// message's heading carries no date.
MindChatMessage message(MindChatMessage::Role role, const QString &text, std::optional<QDateTime> at = std::nullopt)
{
    MindChatMessage made;
    made.id = text;
    made.role = role;
    made.text = text;
    made.createdAt = at;
    return made;
}

// A file that cannot be opened reads as empty. The callers all expect some content, so a missing
// file still fails their checks.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMindChatExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesMarkdownByteForByte_data()
    {
        QTest::addColumn<QList<MindChatMessage>>("messages");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("markdown");
        // The title is written untrimmed: "# ", the two spaces, then the line end. File names
        // treat a blank title differently.
        QTest::newRow("no messages") << QList<MindChatMessage> {} << u"  "_s << QByteArray("#   \n");
        // With no text of its own, the answer's heading is followed directly by its citations.
        MindChatMessage answer = message(MindChatMessage::Role::Assistant, QString());
        // The citations are numbered 1 and 3, and the gap must survive: the numbers are printed as
        // given, not counted afresh.
        answer.citations = {{u"c"_s, 1, u"c"_s, u"s"_s, u"Roadmap"_s, u"Ships in May"_s, {}, {}},
            {u"d"_s, 3, u"d"_s, u"s"_s, u"Notes"_s, u"Later"_s, {}, {}}};
        // 10:05:07 at an offset of 3600 seconds is 09:05:07 in UTC, the form the heading uses. The
        // slash in the title stays, since only file names replace it.
        QTest::newRow("a conversation")
            << QList<MindChatMessage> {message(MindChatMessage::Role::User, u"When?\nSoon?"_s,
                                           QDateTime(QDate(2026, 12, 19), QTime(10, 5, 7), QTimeZone(3600))),
                   message(MindChatMessage::Role::System, u"note"_s), answer}
            << u"Release / plan"_s
            << QByteArray(
                   "# Release / plan\n\n## User \xE2\x80\x94 2026-12-19T09:05:07Z\n\nWhen?\nSoon?\n\n## System\n\n"
                   "note\n\n## Assistant\n\n- [1] **Roadmap**: Ships in May\n- [3] **Notes**: Later\n");
    }

    void writesMarkdownByteForByte()
    {
        QFETCH(QList<MindChatMessage>, messages);
        QFETCH(QString, title);
        QFETCH(QByteArray, markdown);
        const MindChatExportFile file = MindChatExport::write(MindChatExportFormat::Markdown, messages, title);
        QVERIFY(!file.error);
        QCOMPARE(readAll(file.path), markdown);
    }

    void namesItsFiles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("blank title") << u" \n"_s
                                     << QStringList {
                                            u"mind-chat-chat.md"_s, u"mind-chat-chat.pdf"_s, u"mind-chat-notion.zip"_s};
        // Outer spaces are trimmed, the inner one is kept and the slash becomes a dash, as it
        // would otherwise split the name into a folder and a file.
        QTest::newRow("slash") << u" A/B c "_s
                               << QStringList {u"A-B c-chat.md"_s, u"A-B c-chat.pdf"_s, u"A-B c-notion.zip"_s};
    }

    void namesItsFiles()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        QStringList made;
        // The expected names are listed in the order of allFormats(): Markdown, PDF, zip. A change
        // of that order fails here.
        for (const MindChatExportFormat format : MindChatExport::allFormats())
            made.append(MindChatExport::fileName(format, title));
        QCOMPARE(made, names);
    }

    // A 301-character title could not be exported ("File name too long"): the name is cut to
    // whole characters and a file of that name can be written.
    void aLongTitleMakesAFileNameThatCanBeWritten()
    {
        // 13 × 13 letters and spaces, 70 emoji of two UTF-16 units and one x make 169 + 140 + 1 =
        // 310 units. In UTF-8 the Cyrillic part alone takes 13 × 25 = 325 bytes.
        const QString title = u"Планирование "_s.repeated(13) + u"\U0001F680"_s.repeated(70) + u"x"_s.repeated(1);
        QVERIFY(title.size() >= 301);
        QTemporaryDir folder;
        for (const MindChatExportFormat format : MindChatExport::allFormats()) {
            const QString name = MindChatExport::fileName(format, title);
            // Counted in UTF-8 bytes because common Linux file systems limit a name to 255 bytes,
            // not characters. The suffix and extension have to fit within that as well.
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
            // Fails if the cut leaves half of a surrogate pair at the end.
            QVERIFY(name.isValidUtf16());
            QVERIFY(name.startsWith(u"Планирование"_s));
            QFile file(folder.filePath(name));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        }
    }

    void exportsIntoAPrivateFolderOfItsOwn()
    {
        // Declared outside the block so that the path outlives both exports and can be checked
        // once they are gone.
        QString folder;
        {
            const MindChatExportFile first = MindChatExport::write(MindChatExportFormat::Markdown, {}, u"T"_s);
            const MindChatExportFile second = MindChatExport::write(MindChatExportFormat::Markdown, {}, u"T"_s);
            QVERIFY(!first.error && !second.error);
            folder = QFileInfo(first.path).absolutePath();
            QVERIFY(folder != QFileInfo(second.path).absolutePath());
            // Nobody but the user: no group or other bits.
            QCOMPARE(int(QFileInfo(folder).permissions() & 0x0077), 0);
            // In Qt's permission flags the group bits are 0x0070 and the bits for others 0x0007,
            // so the mask covers both.
            QCOMPARE(int(QFileInfo(first.path).permissions() & 0x0077), 0);
        }
        // Leaving the block destroyed the export, and its folder has to go with it. Code that
        // hands the path on must hold the result until the file has been used.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void archiveHoldsExactlyItsTwoEntries()
    {
        const QList<MindChatMessage> messages {message(MindChatMessage::Role::User, u"Hi"_s)};
        // A fixed time makes the `exported_at` value in the archive predictable.
        const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
        const MindChatExportFile file = MindChatExport::write(MindChatExportFormat::NotionZip, messages, u"T"_s, now);
        QVERIFY2(!file.error, qPrintable(file.error.value_or(QString())));
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(file.path).constData(), ZIP_RDONLY, &error);
        QVERIFY(archive);
        QStringList names;
        QHash<QString, QByteArray> contents;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            const QString name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
            names.append(name);
            zip_stat_t stat;
            zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
            // libzip reports the uncompressed size in `size`, and zip_fread delivers uncompressed
            // data, so this buffer holds the whole entry.
            QByteArray bytes(qsizetype(stat.size), '\0');
            zip_file_t *entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
            zip_fread(entry, bytes.data(), stat.size);
            zip_fclose(entry);
            contents.insert(name, bytes);
        }
        // Closes the archive without writing anything back, which suits one opened only for
        // reading.
        zip_discard(archive);
        // Comparing the lists checks the number of entries and their order as well as their names.
        QCOMPARE(names, (QStringList {u"chat.md"_s, u"notion-meta.json"_s}));
        QCOMPARE(contents.value(u"chat.md"_s), MindChatExport::markdown(messages, u"T"_s).toUtf8());
        const QJsonObject meta = QJsonDocument::fromJson(contents.value(u"notion-meta.json"_s)).object();
        // The whole object is compared, so an additional key fails the test just as a missing one
        // does.
        QCOMPARE(meta,
            (QJsonObject {{u"title"_s, u"T"_s}, {u"exported_at"_s, u"2026-12-19T12:00:00Z"_s},
                {u"format"_s, u"notion-import-v1"_s}, {u"message_count"_s, 1}}));
    }

    void longChatPdfRunsOnOverPages()
    {
        QList<MindChatMessage> messages;
        for (int i = 0; i < 300; ++i)
            messages.append(message(i % 2 ? MindChatMessage::Role::Assistant : MindChatMessage::Role::User,
                u"Message number %1 of a long chat."_s.arg(i)));
        const MindChatExportFile file = MindChatExport::write(MindChatExportFormat::Pdf, messages, u"T"_s);
        QVERIFY(!file.error);
        const QByteArray pdf = readAll(file.path);
        QVERIFY(pdf.startsWith("%PDF"));
        // The character after "/Page" must not be an s, or the "/Pages" node of the page tree
        // would count as a page.
        static const QRegularExpression page(u"/Type\\s*/Page[^s]"_s);
        QVERIFY2(QString::fromLatin1(pdf).count(page) > 1, "one page only");
    }

    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir folder;
        // A name so long that no temporary name fits beside it: the save fails before the rename.
        const QString target = folder.filePath(QString(250, u'x') + u".md"_s);
        // The name is 250 + 3 = 253 bytes long: short enough to create directly, with only two
        // bytes to spare under a limit of 255.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old export");
        old.close();
        const std::optional<QString> error = MindSaveFile::write(target, "the new export");
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QCOMPARE(readAll(target), QByteArray("the old export"));
        // Hidden files are counted too, so a temporary file left behind by the failed save would
        // make this 2.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void saveReplacesTheFileWhole()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(u"chat.md"_s);
        QVERIFY(!MindSaveFile::write(target, "first"));
        QCOMPARE(int(QFileInfo(target).permissions() & 0x0077), 0);
        // The second save meets an existing file. Its text is longer than the first, and the
        // result must be exactly that text, with no other file beside it.
        QVERIFY(!MindSaveFile::write(target, "second"));
        QCOMPARE(readAll(target), QByteArray("second"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

MURMELA_TEST_MAIN(TestMindChatExport)
#include "tst_mindchatexport.moc"
