/*
 * Writes a zip archive with libzip in a temporary folder and returns its bytes, or an empty array
 * if the archive cannot be opened or read back.
 */
#pragma once

#include <sys/stat.h>

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace murmela::test {

struct ZipEntry
{
    QString name;
    QByteArray content;
    bool symbolicLink = false;
};

// An archive made as the test says, links and climbing names included.
inline QByteArray makeZip(const QList<ZipEntry> &entries)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("a.zip")));
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    QList<QByteArray> keep;
    for (const ZipEntry &entry : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it as late as
        // zip_close(), so `keep` must hold the bytes until then.
        keep.append(entry.content);
        zip_source_t *source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // Unix keeps the file mode in the upper 16 bits of the external attributes, hence the
        // shift; the entry's content is then the link's target.
        if (entry.symbolicLink)
            zip_file_set_external_attributes(
                archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    zip_close(archive);
    QFile file(folder.filePath(QStringLiteral("a.zip")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace murmela::test
