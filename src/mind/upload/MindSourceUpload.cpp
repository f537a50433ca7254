/*
 * Derives what an upload states about a file from its name alone, without opening the file. The
 * media type and the upload type both start from the same lower-cased extension, so "Talk.MP3" and
 * "talk.mp3" get equal answers. The tables are built on first use and only read afterwards, so the
 * calls need no particular order.
 */
#include "mind/upload/MindSourceUpload.h"

#include <QHash>
#include <QMimeDatabase>

namespace murmela::MindSourceUpload {

namespace {

// The text after the last dot of the name, lower-cased; empty without one.
QString extensionOf(const QString &filename)
{
    // Only the last dot counts: "notes.tar.gz" gives "gz", while "notes." and "notes" both give an
    // empty extension.
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : filename.mid(dot + 1).toLower();
}

} // namespace

const QSet<QString> &speechExtensions()
{
    // Built once, so the returned reference stays valid. An extension added here changes
    // uploadType() but not the media type, which has its own table in mimeType().
    static const QSet<QString> speech {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"),
        QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("aac"),
        QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("wma"), QStringLiteral("caf"),
        QStringLiteral("amr"), QStringLiteral("mpga")};
    return speech;
}

QString mimeType(const QString &filename)
{
    const QString extension = extensionOf(filename);
    if (!extension.isEmpty()) {
        // The placeholder name keeps the rest of the real name out of the match, and
        // MatchExtension goes by the name alone, so no such file has to exist.
        const QMimeType known
            = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
        // An unknown extension yields the database's default type, which is passed over so that
        // the table below can still answer.
        if (known.isValid() && !known.isDefault())
            return known.name();
    }
    static const QHash<QString, QString> fallback {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("docx"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("epub"), QStringLiteral("application/epub+zip")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("tsv"), QStringLiteral("text/csv")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("mpga"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("opus"), QStringLiteral("audio/opus")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("aiff"), QStringLiteral("audio/aiff")},
        {QStringLiteral("aif"), QStringLiteral("audio/aiff")},
        {QStringLiteral("wma"), QStringLiteral("audio/x-ms-wma")},
        {QStringLiteral("caf"), QStringLiteral("audio/x-caf")},
        {QStringLiteral("amr"), QStringLiteral("audio/amr")},
    };
    return fallback.value(extension, QStringLiteral("application/octet-stream"));
}

QString uploadType(const QString &filename)
{
    return speechExtensions().contains(extensionOf(filename)) ? QStringLiteral("audio") : QStringLiteral("file");
}

} // namespace murmela::MindSourceUpload
