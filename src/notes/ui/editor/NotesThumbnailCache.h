#pragma once

#include <optional>

#include <QImage>
#include <QString>

namespace murmela {

// The pictures of note attachments kept on disk, so that an editor opened again shows them
// without asking the service. One private PNG per attachment id, scaled down to at most
// kMaxSide on its longer side. Ids that are not plain file names are never cached.
class NotesThumbnailCache final
{
public:
    static constexpr int kMaxSide = 1024;

    // The folder; created when a picture is stored.
    explicit NotesThumbnailCache(QString folder);
    // The attachments folder in the application's cache folder.
    static QString defaultFolder();

    std::optional<QImage> image(const QString &attachmentID) const;
    // True once the picture is on disk (0600).
    bool store(const QString &attachmentID, const QImage &image) const;
    void remove(const QString &attachmentID) const;
    // The file of an id; empty for an id that could leave the folder.
    QString pathFor(const QString &attachmentID) const;

private:
    QString m_folder;
};

} // namespace murmela
