#pragma once

#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QTemporaryFile;

namespace murmela {

// The clipboard export on its way to the file the user chooses: a private temporary file (made
// new, readable by the user alone, in the temporary folder that every user shares) that is
// removed when this object goes.
class ClipboardExportFile final
{
public:
    ClipboardExportFile();
    ~ClipboardExportFile();

    ClipboardExportFile(const ClipboardExportFile &) = delete;
    ClipboardExportFile &operator=(const ClipboardExportFile &) = delete;

    // The name the save panel proposes: "murmela-clipboard-" + whole seconds since 1970 + ".json".
    static QString proposedName(const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Writes `document` to a new temporary file; false when it could not be made or written.
    bool write(const QByteArray &document);
    // The temporary file; empty before a successful write.
    QString path() const;
    // Writes the document to `destination` (0600, replaced as a whole) and reads it back; true only
    // when the file there holds the document.
    bool copyTo(const QString &destination) const;

    // The same for a document at hand, without a temporary file.
    static bool saveTo(const QString &destination, const QByteArray &document);

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_document;
};

} // namespace murmela
