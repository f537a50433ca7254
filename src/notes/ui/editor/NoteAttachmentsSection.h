#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "notes/services/NotesAttachmentsClient.h"
#include "notes/ui/editor/NotesThumbnailCache.h"

class QDialog;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace murmela {

class NotesRetryRow;

// What the attachments section reaches besides the account.
struct NoteAttachmentsServices
{
    // The file importer: one JPEG, PNG or GIF file, none when the user cancels.
    std::function<std::optional<QString>()> chooseImageFile;
    // The pictures on disk; the default cache folder when none.
    std::optional<NotesThumbnailCache> thumbnails;
};

// The images of one note in the note editor: intake of dropped, pasted and chosen images, their
// uploads one at a time (the newest cancellable), tiles with a delete button, a one-image preview
// and an error line with its retry. Pictures come from the disk cache before the service is
// asked. Needs the account (the notes' assistance environment: API base and stored token); there
// is no offline queue. Main thread.
class NoteAttachmentsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteAttachmentsSection)

public:
    using Attachment = NotesAttachmentsClient::Attachment;

    // What the section reads and writes of the editor's working copy.
    struct Host
    {
        std::function<QString()> blocksJSON;
        // Puts the blocks into the working copy and saves the note through the editor's onSave.
        std::function<void(const QString &blocksJSON)> saveBlocks;
    };

    using Services = NoteAttachmentsServices;

    // One dropped or pasted item: a picture, or a local file.
    struct IntakeItem
    {
        QImage image;
        QString filePath;
    };

    NoteAttachmentsSection(QString noteID, Host host, Services services = Services(), QWidget *parent = nullptr);
    ~NoteAttachmentsSection() override;

    // A note in the trash: no add button, the tiles still delete.
    void setTrash(bool isTrash);
    // Shows another note's pictures, as a new section would. What is still out for the note
    // before (an upload, a delete, a picture) ends without a word here.
    void showNote(const QString &noteID);
    quint64 noteGeneration() const { return m_generation; }
    // loadAttachmentThumbnails in the next turn, once the editor is on screen, for the note shown
    // now.
    void loadThumbnailsSoon();

    // The items of a drop or a paste in their order: the picture when the data holds one (never
    // its files then), else each local file of its URL list.
    static QList<IntakeItem> intakeItems(const QMimeData &data);
    static bool acceptsMimeData(const QMimeData &data);
    // Starts the intake of the data's items; true when the data had any.
    bool takeMimeData(const QMimeData &data);

    // Uploads the items strictly one after another, each finished before the next.
    QCoro::Task<void> handleDroppedAttachments(QList<IntakeItem> items);
    // Uploads bytes held in memory.
    QCoro::Task<void> uploadImageData(QByteArray data, QString filename, QString mimeType);
    // Uploads the file the importer chose (none: it was cancelled), at most the size cap read.
    QCoro::Task<void> uploadAttachment(std::optional<QString> path);
    // Completes the list with placeholders for image blocks not cached, then finds each missing
    // picture, on disk first, one at a time.
    QCoro::Task<void> loadAttachmentThumbnails();
    QCoro::Task<void> deleteAttachment(Attachment attachment);
    // The ids of the body's image blocks and of the list, each once.
    QStringList attachmentImageIDs() const;

    // The file importer's road: asks for a file and uploads it.
    void openImporter();
    // The dismiss button while busy: cancels the newest upload and drops the busy state.
    void cancelUpload();
    // The error line's button.
    void retry();

    // The MIME type sent for a file: by its extension, JPEG for any other or none.
    static QString mimeTypeForFileName(const QString &fileName);

    const QList<Attachment> &attachments() const { return m_attachments; }
    const QHash<QString, QImage> &attachmentImages() const { return m_images; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &attachmentError() const { return m_error; }
    bool hasRetryAction() const { return bool(m_retry); }
    const std::optional<QString> &previewAttachmentID() const { return m_previewID; }
    void setPreviewAttachmentID(const std::optional<QString> &id);

Q_SIGNALS:
    // A picture arrived or went: the editor hands them to its preview and canvas.
    void imagesChanged();

private:
    struct UploadHandle
    {
        bool cancelled = false;
    };

    void setError(const std::optional<QString> &message, std::function<void()> retry);
    std::shared_ptr<UploadHandle> beginUpload();
    // After the upload's own work: in a task of its own, as a cancelled upload's end comes later.
    void endUploadSoon();
    void applyUploaded(const Attachment &attachment, const QByteArray &bytes);
    void keepImage(const QString &id, const QImage &image);
    void startThumbnailLoad();
    void startDelete(const Attachment &attachment);

    void build();
    void refresh();
    void refreshTiles();
    void refreshPreview();

    QString m_noteID;
    quint64 m_generation = 0;
    Host m_host;
    std::function<std::optional<QString>()> m_chooseImageFile;
    NotesThumbnailCache m_thumbnails;
    bool m_isTrash = false;

    QList<Attachment> m_attachments;
    QHash<QString, QImage> m_images;
    // Thumbnail loads out that fetch missing pictures.
    int m_thumbnailLoads = 0;
    bool m_busy = false;
    std::shared_ptr<UploadHandle> m_uploadTask;
    std::optional<QString> m_error;
    std::function<void()> m_retry;
    std::optional<QString> m_previewID;

    NotesRetryRow *m_errorRow = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_tilesScroll = nullptr;
    QHBoxLayout *m_tiles = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_add = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_uploading = nullptr;
    QPushButton *m_dismiss = nullptr;
    QDialog *m_preview = nullptr;
    QLabel *m_previewImage = nullptr;
    QProgressBar *m_previewProgress = nullptr;
};

} // namespace murmela
