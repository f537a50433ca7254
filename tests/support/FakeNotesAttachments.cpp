/*
 * Answers uploads, downloads and deletions of note attachments from a map in memory. The
 * constructor installs three handlers on the service. An upload goes through parseMultipart() and
 * is stored under a new id, by which the other two handlers find it. The parser is strict: one
 * malformed part voids the whole body, and the upload is then answered with 400.
 */
#include "support/FakeNotesAttachments.h"

#include <QJsonObject>

#include "support/FakeService.h"

namespace murmela::test {

namespace {

// A quoted header parameter (`name="…"`) with its backslash escapes undone.
std::optional<QString> quotedParameter(const QByteArray &line, const QByteArray &name)
{
    // The leading "; " keeps a search for name from matching inside filename="a.txt".
    const QByteArray start = "; " + name + "=\"";
    const qsizetype at = line.indexOf(start);
    if (at < 0)
        return std::nullopt;
    QByteArray value;
    for (qsizetype i = at + start.size(); i < line.size(); ++i) {
        const char c = line.at(i);
        // The byte after a backslash is taken as it is, so an escaped quote does not end the
        // value: a\"b gives a"b.
        if (c == '\\' && i + 1 < line.size()) {
            value += line.at(++i);
        } else if (c == '"') {
            return QString::fromUtf8(value);
        } else {
            value += c;
        }
    }
    // A value without its closing quote counts as absent.
    return std::nullopt;
}

// Takes everything after the marker, so the boundary has to be the last parameter and unquoted.
// Without a marker the result is empty, which parseMultipart() rejects.
QByteArray boundaryOf(const QByteArray &contentType)
{
    const QByteArray marker = "boundary=";
    const qsizetype at = contentType.indexOf(marker);
    return at < 0 ? QByteArray() : contentType.mid(at + marker.size());
}

} // namespace

QList<FakeNotesAttachments::Part> FakeNotesAttachments::parseMultipart(
    const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    if (boundary.isEmpty() || !body.startsWith(delimiter + "\r\n") || !body.endsWith("\r\n" + delimiter + "--\r\n"))
        return {};
    QList<Part> parts;
    qsizetype at = delimiter.size() + 2;
    // The offset where the closing line break, delimiter, two dashes and line break begin. For
    // boundary X the delimiter has 3 bytes, so the first part starts at 5 and the end lies 9 bytes
    // before the body's.
    const qsizetype end = body.size() - delimiter.size() - 6;
    while (at <= end) {
        qsizetype next = body.indexOf("\r\n" + delimiter + "\r\n", at);
        // The last part is followed by the closing delimiter only, so it runs up to the end.
        if (next < 0 || next > end)
            next = end;
        const QByteArray chunk = body.mid(at, next - at);
        // The first blank line ends the headers; later ones belong to the data.
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return {};
        Part part;
        for (const QByteArray &line : chunk.left(headEnd).split('\n')) {
            const QByteArray header = line.endsWith('\r') ? line.chopped(1) : line;
            if (header.startsWith("Content-Disposition: form-data")) {
                part.disposition = header;
                part.name = quotedParameter(header, "name").value_or(QString());
                part.filename = quotedParameter(header, "filename");
            } else if (header.startsWith("Content-Type: ")) {
                part.contentType = header.mid(14);
            } else {
                return {};
            }
        }
        part.data = chunk.mid(headEnd + 4);
        parts.append(part);
        // Skips the delimiter with the line breaks around it. After the last part this lands
        // beyond the end and stops the loop.
        at = next + delimiter.size() + 4;
    }
    return parts;
}

FakeNotesAttachments::FakeNotesAttachments(FakeService &service, const QString &prefix)
{
    const QString collection = prefix + QStringLiteral("/sync/notes/attachments");
    const QString item = collection + u'/';
    service.setHandler("POST", collection, [this](const RecordedRequest &request) {
        // Replaced before the check, so the parts of a refused upload can be read too.
        m_lastParts = parseMultipart(request.body, boundaryOf(request.header("content-type")));
        // The size is tested first so that at() stays in range, and the filename because it is
        // dereferenced below.
        if (m_lastParts.size() != 2 || m_lastParts.at(0).name != QLatin1String("note_id")
            || m_lastParts.at(1).name != QLatin1String("file") || !m_lastParts.at(1).filename)
            return FakeResponse::json(400, QJsonObject {{QStringLiteral("error"), QStringLiteral("bad upload")}});
        const Part &file = m_lastParts.at(1);
        // The counter only grows, so a deleted id is not given out again.
        const QString id = QStringLiteral("att-%1").arg(m_nextID++);
        const QString noteID = QString::fromUtf8(m_lastParts.at(0).data);
        m_stored.insert(id, Stored {noteID, *file.filename, file.contentType, file.data});
        return FakeResponse::json(201,
            QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("note_id"), noteID},
                {QStringLiteral("filename"), *file.filename},
                {QStringLiteral("content_type"), QString::fromUtf8(file.contentType)},
                {QStringLiteral("size_bytes"), qint64(file.data.size())},
                {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05Z")}});
    });
    const auto notFound = [] {
        return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("no attachment")}});
    };
    // The id is what follows the slash: /v1/sync/notes/attachments/att-1 gives att-1.
    service.setHandler("GET", item + u'*', [this, item, notFound](const RecordedRequest &request) {
        const auto it = m_stored.constFind(request.path.mid(item.size()));
        return it == m_stored.cend() ? notFound() : FakeResponse::raw(200, it->data, it->contentType);
    });
    // remove() returns how many entries went, so deleting the same id twice gives 204, then 404.
    service.setHandler("DELETE", item + u'*', [this, item, notFound](const RecordedRequest &request) {
        return m_stored.remove(request.path.mid(item.size())) > 0 ? FakeResponse::raw(204, {}) : notFound();
    });
}

} // namespace murmela::test
