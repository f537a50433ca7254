#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace murmela::test {

class FakeService;

// The note attachments of the account service, kept in memory behind a FakeService: a multipart
// upload to <prefix>/sync/notes/attachments answers 201 with the new record, GET of
// <prefix>/sync/notes/attachments/<id> the stored bytes, DELETE 204; an unknown id 404 and an
// upload it cannot read 400.
class FakeNotesAttachments final
{
public:
    // One part of a multipart body as the service read it.
    struct Part
    {
        QString name;
        // The filename parameter with its escapes undone; none when the part has none.
        std::optional<QString> filename;
        QByteArray contentType;
        // The Content-Disposition line as sent.
        QByteArray disposition;
        QByteArray data;
    };

    struct Stored
    {
        QString noteID;
        QString filename;
        QByteArray contentType;
        QByteArray data;
    };

    // Routes the attachment paths under `prefix` (e.g. "/v1") of `service` to this object, which
    // must outlive the service's use of them.
    FakeNotesAttachments(FakeService &service, const QString &prefix);

    const QMap<QString, Stored> &stored() const { return m_stored; }
    // The parts of the last upload, in order.
    const QList<Part> &lastUploadParts() const { return m_lastParts; }

    // The parts of `body` between `boundary` lines; empty when it is not well formed.
    static QList<Part> parseMultipart(const QByteArray &body, const QByteArray &boundary);

private:
    QMap<QString, Stored> m_stored;
    QList<Part> m_lastParts;
    int m_nextID = 1;
};

} // namespace murmela::test
