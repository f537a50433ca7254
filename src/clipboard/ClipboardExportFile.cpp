/*
 * Holds an export document in a temporary file and copies it to its destination with a check of
 * the bytes. write() has to succeed before path() and copyTo() have anything to offer; copyTo()
 * then passes through saveTo(), which also serves callers without a temporary file.
 */
#include "clipboard/ClipboardExportFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "base/AtomicFile.h"

namespace murmela {

ClipboardExportFile::ClipboardExportFile() = default;

// Defined here, where QTemporaryFile is complete, because the unique_ptr has to delete it.
ClipboardExportFile::~ClipboardExportFile() = default;

QString ClipboardExportFile::proposedName(const QDateTime &now)
{
    return QStringLiteral("murmela-clipboard-%1.json").arg(now.toSecsSinceEpoch());
}

bool ClipboardExportFile::write(const QByteArray &document)
{
    // A unique name opened exclusively with mode 0600: a link planted in the shared folder cannot
    // take the write, and no other user can read the history.
    auto file
        = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("murmela-clipboard-XXXXXX.json")));
    if (!file->open())
        return false;
    // The flush brings out errors of buffered bytes while they can still be reported.
    if (file->write(document) != document.size() || !file->flush()) {
        file->remove();
        return false;
    }
    file->close();
    // Replaced only after success: a failed later write keeps the earlier file and document.
    m_file = std::move(file);
    m_document = document;
    return true;
}

QString ClipboardExportFile::path() const
{
    return m_file ? m_file->fileName() : QString();
}

bool ClipboardExportFile::copyTo(const QString &destination) const
{
    if (!m_file)
        return false;
    QFile source(m_file->fileName());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray document = source.readAll();
    // A temporary file whose bytes have changed since write() is not copied.
    return document == m_document && saveTo(destination, document);
}

bool ClipboardExportFile::saveTo(const QString &destination, const QByteArray &document)
{
    if (!AtomicFile::replace(destination, document))
        return false;
    // False here can also mean that the destination was already replaced.
    QFile written(destination);
    return written.open(QIODevice::ReadOnly) && written.readAll() == document;
}

} // namespace murmela
