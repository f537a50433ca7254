/*
 * Writes a chat to a file in one of three formats, inside a temporary folder made for that export.
 * write() builds the Markdown text once and all formats start from it: it is saved as it is,
 * printed to a PDF, or packed into a zip beside a small JSON description. The helpers that write
 * files return an error text, or nothing on success, and write() passes that on in the result. The
 * result also holds the folder, whose lifetime decides how long the file exists.
 */
#include "mind/chat/MindChatExport.h"

#include <zip.h>

#include <cerrno>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

namespace murmela::MindChatExport {

namespace {

// Converted to UTC before formatting, so 10:00 at two hours ahead of UTC is written as 08:00 with
// a closing "Z". Fractions of a second are left out.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Needs a role whose raw name is not empty, as the first character is read without a check.
QString roleTitle(MindChatMessage::Role role)
{
    QString raw = MindChatMessage::rawRole(role);
    raw[0] = raw.at(0).toUpper();
    return raw;
}

// Returns nothing on success. The link test is needed beside exists(), which follows links and is
// false for one whose target is gone.
std::optional<QString> writePrivate(const QString &path, const QByteArray &bytes)
{
    // A new file only: an export never replaces one that is there.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return QString::fromLocal8Bit(std::strerror(EEXIST));
    QString error;
    if (!AtomicFile::replace(path, bytes, 0600, &error))
        return error;
    return std::nullopt;
}

} // namespace

QList<MindChatExportFormat> allFormats()
{
    return {MindChatExportFormat::Markdown, MindChatExportFormat::Pdf, MindChatExportFormat::NotionZip};
}

// formatFromRaw() compares against these strings, so changing one makes values saved under the old
// string unreadable.
QString rawValue(MindChatExportFormat format)
{
    switch (format) {
    case MindChatExportFormat::Markdown:
        return QStringLiteral("markdown");
    case MindChatExportFormat::Pdf:
        return QStringLiteral("pdf");
    case MindChatExportFormat::NotionZip:
        return QStringLiteral("notionZip");
    }
    return {};
}

// The match is exact, including case, and finds only formats that allFormats() lists.
std::optional<MindChatExportFormat> formatFromRaw(const QString &raw)
{
    for (const MindChatExportFormat format : allFormats()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString label(MindChatExportFormat format)
{
    switch (format) {
    case MindChatExportFormat::Markdown:
        return QStringLiteral("Markdown");
    case MindChatExportFormat::Pdf:
        return QStringLiteral("PDF");
    case MindChatExportFormat::NotionZip:
        return QStringLiteral("Notion (.zip)");
    }
    return {};
}

// " Plan A/B " becomes "Plan A-B", and a title of only white space becomes "mind-chat".
QString slug(const QString &notebookTitle)
{
    QString slug = notebookTitle.trimmed();
    if (slug.isEmpty())
        slug = QStringLiteral("mind-chat");
    // A slash left in the name would be taken as a folder separator when the path is built.
    slug.replace(u'/', u'-');
    // A file name holds 255 bytes at most: a long title is cut, whole characters only, leaving
    // room for the format's ending.
    while (slug.toUtf8().size() > kMaxSlugBytes) {
        // The limit counts UTF-8 bytes but the cut works on UTF-16 units. A character outside the
        // basic plane is two units, and removing only one would leave half a pair at the end.
        slug.chop(slug.size() >= 2 && slug.back().isLowSurrogate() ? 2 : 1);
    }
    // Trimmed a second time because the cut may have ended just after a space.
    return slug.trimmed();
}

QString fileName(MindChatExportFormat format, const QString &notebookTitle)
{
    switch (format) {
    case MindChatExportFormat::Markdown:
        return slug(notebookTitle) + QStringLiteral("-chat.md");
    case MindChatExportFormat::Pdf:
        return slug(notebookTitle) + QStringLiteral("-chat.pdf");
    case MindChatExportFormat::NotionZip:
        return slug(notebookTitle) + QStringLiteral("-notion.zip");
    }
    return {};
}

QString markdown(const QList<MindChatMessage> &messages, const QString &notebookTitle)
{
    QStringList lines {QStringLiteral("# ") + notebookTitle, QString()};
    for (const MindChatMessage &message : messages) {
        QString heading = QStringLiteral("## ") + roleTitle(message.role);
        // A message without a time gets a heading with the role alone.
        if (message.createdAt)
            heading += QStringLiteral(" \u2014 ") + isoUtc(*message.createdAt);
        lines << heading << QString();
        if (!message.text.isEmpty())
            lines << message.text << QString();
        if (!message.citations.isEmpty()) {
            // The index is filled in first, then the title and snippet together in one step, so a
            // "%3" inside a source title is not mistaken for a placeholder. Index 1 gives "- [1]
            // **Title**: snippet".
            for (const MindChatCitation &citation : message.citations)
                lines << QStringLiteral("- [%1] **%2**: %3")
                             .arg(citation.index)
                             .arg(citation.sourceTitle, citation.snippet);
            lines << QString();
        }
    }
    // Every part ends in an empty line, so the text ends with one line feed.
    return lines.join(u'\n');
}

QByteArray notionMeta(const QString &notebookTitle, qsizetype messageCount, const QDateTime &exportedAt)
{
    // The time comes from the caller and not from the clock, and the count is widened to qint64, a
    // type QJsonValue takes.
    const QJsonObject meta {{QStringLiteral("title"), notebookTitle},
        {QStringLiteral("exported_at"), isoUtc(exportedAt)},
        {QStringLiteral("format"), QStringLiteral("notion-import-v1")},
        {QStringLiteral("message_count"), qint64(messageCount)}};
    return QJsonDocument(meta).toJson(QJsonDocument::Indented);
}

// An empty array means failure, with the cause in `error` when the caller passed one.
QByteArray pdf(const QString &text, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (error)
            *error = buffer.errorString();
        return {};
    }
    {
        // The writer lives in a block of its own, inside the life of the buffer it writes to, and
        // is gone before `bytes` is examined.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch a dot is one point: a Letter page of 612 by 792 less 48 on each side
        // leaves 516 by 696.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(48, 48, 48, 48), QPageLayout::Point));
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSizeF(12);
        document.setDefaultFont(font);
        // Set as plain text, so the Markdown signs such as "##" and "**" show on the page as
        // typed.
        document.setPlainText(text);
        // Laid out on the writer's pages, one after another as the text runs on.
        document.print(&writer);
    }
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("the PDF could not be made");
    return bytes;
}

std::optional<QString> writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries)
{
    int openError = 0;
    // A new archive only: nothing that stood at the path is updated or followed.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        // There is no archive to ask for its error here, so the text is made from the code alone.
        // It is copied into `cause` before zip_error_fini() releases it.
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return cause;
    }
    for (const auto &[name, data] : entries) {
        // The bytes outlive zip_close(), which reads them.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Once zip_file_add() succeeds the archive owns the source; when it fails the source is
        // still ours to free. The message is copied first, since zip_discard() frees the archive
        // that holds it.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString cause = QString::fromUtf8(zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return cause;
        }
    }
    // The archive is written to disk only here, so errors such as a full disk show up at this
    // point. A failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return cause;
    }
    return std::nullopt;
}

MindChatExportFile write(MindChatExportFormat format, const QList<MindChatMessage> &messages,
    const QString &notebookTitle, const QDateTime &now)
{
    // The caller tells success by an empty `error`, since `path` is set even when writing fails.
    // The file is deleted with the folder once the last copy of the shared pointer is gone.
    MindChatExportFile file;
    // A folder of its own (0700, random name): the shared temporary folder holds no predictable
    // name another user could plant a link at, and nobody else reads the chat.
    file.folder = std::make_shared<QTemporaryDir>();
    if (!file.folder->isValid()) {
        // Read before the reset, which destroys the object that holds the message.
        file.error = file.folder->errorString();
        file.folder.reset();
        return file;
    }
    file.path = file.folder->filePath(fileName(format, notebookTitle));
    const QByteArray text = markdown(messages, notebookTitle).toUtf8();
    switch (format) {
    case MindChatExportFormat::Markdown:
        file.error = writePrivate(file.path, text);
        break;
    case MindChatExportFormat::Pdf: {
        QString error;
        const QByteArray bytes = pdf(QString::fromUtf8(text), &error);
        // When no PDF came out, the error from pdf() is passed on and no file is created.
        file.error = bytes.isEmpty() ? std::optional<QString>(error) : writePrivate(file.path, bytes);
        break;
    }
    case MindChatExportFormat::NotionZip:
        // The entries are temporaries that last until writeZip() returns, and it closes the
        // archive before that, so their bytes are still there when they are read.
        file.error = writeZip(file.path,
            {{QStringLiteral("chat.md"), text},
                {QStringLiteral("notion-meta.json"), notionMeta(notebookTitle, messages.size(), now)}});
        break;
    }
    return file;
}

} // namespace murmela::MindChatExport
