/*
 * Shows the pictures attached to a note as a row of tiles and handles adding, fetching, previewing
 * and deleting them. Pictures arrive by file dialog, paste or drop and are uploaded;
 * applyUploaded() then brings the store, the note's blocks and the image cache up to date. State
 * sits in the members, and refresh() redraws the widgets from it, so a method changes fields first
 * and refreshes after. Network work runs in coroutines on the widget; after a wait they check a
 * NoteShownGuard before touching members, since showNote() may have moved the section to another
 * note.
 */
#include "notes/ui/editor/NoteAttachmentsSection.h"

#include <QBuffer>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesUiText.h"
#include "notes/services/NotesAttachmentsStore.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/services/NotesCappedFile.h"
#include "notes/ui/editor/NoteShownGuard.h"
#include "notes/ui/editor/NotesRetryRow.h"
#include "notes/ui/NotesSession.h"
#include "foundation/ui/ModalChoosers.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

constexpr int kAttachmentTileSide = 72;

// A picture leaves as PNG: lossless, and far smaller than the raw bitmap of a pasted image.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An image that cannot be encoded gives empty bytes, which the intake loop skips.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QString describeError(const std::exception &error)
{
    return describe(error);
}

// A square picture with rounded corners, or a plain fill while there is none (with a busy bar
// while it is being fetched).
class AttachmentTile final : public QWidget
{
public:
    // `image` is read only here: the tile keeps its own copy, so the pointer need not outlive the
    // constructor. Null means no picture yet.
    AttachmentTile(const QImage *image, bool fetching, std::function<void()> onPreview, std::function<void()> onDelete,
        QWidget *parent)
        : QWidget(parent)
        , m_image(image ? *image : QImage())
        , m_onPreview(std::move(onPreview))
    {
        // Eight pixels more than the picture each way: the square starts at y 8 and ends at x 72,
        // and the 20 pixel delete button at (60, 0) hangs over its top right corner.
        setFixedSize(kAttachmentTileSide + 8, kAttachmentTileSide + 8);
        setAccessibleName(notesUiText(u"notes.attachments.preview"));
        setCursor(Qt::PointingHandCursor);
        if (m_image.isNull() && fetching) {
            auto *busy = new QProgressBar(this);
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setGeometry(12, kAttachmentTileSide / 2 - 2, kAttachmentTileSide - 16, 8);
        }
        auto *remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("notes.attachments.delete"));
        remove->setAutoRaise(true);
        remove->setIcon(
            themedIcon(QStringLiteral("window-close"), style()->standardIcon(QStyle::SP_DialogCloseButton)));
        remove->setToolTip(notesUiText(u"notes.attachments.delete"));
        remove->setGeometry(kAttachmentTileSide - 12, 0, 20, 20);
        connect(remove, &QToolButton::clicked, this, std::move(onDelete));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect square(0, 8, kAttachmentTileSide, kAttachmentTileSide);
        QPainterPath clip;
        clip.addRoundedRect(square, 6, 6);
        painter.setClipPath(clip);
        if (m_image.isNull()) {
            QColor fill = palette().color(QPalette::PlaceholderText);
            fill.setAlphaF(0.15);
            painter.fillPath(clip, fill);
            return;
        }
        // Aspect fill: the picture covers the square, centred, its overflow clipped.
        const QSize size = m_image.size().scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture scales to 144 by 72, and centring leaves 36 pixels to be clipped on
        // the left and on the right.
        QRect target(QPoint(), size);
        target.moveCenter(square.center());
        painter.drawImage(target, m_image);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to be inside the tile, so dragging off it cancels the click. The delete
        // button is a child that takes its own mouse events, so pressing it does not open the
        // preview.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPreview)
            m_onPreview();
    }

private:
    QImage m_image;
    std::function<void()> m_onPreview;
};

} // namespace

NoteAttachmentsSection::NoteAttachmentsSection(QString noteID, Host host, Services services, QWidget *parent)
    : QWidget(parent)
    , m_noteID(std::move(noteID))
    , m_host(std::move(host))
    , m_chooseImageFile(std::move(services.chooseImageFile))
    , m_thumbnails(services.thumbnails.value_or(NotesThumbnailCache(NotesThumbnailCache::defaultFolder())))
{
    setObjectName(QStringLiteral("notes.attachments"));
    if (!m_chooseImageFile) {
        m_chooseImageFile = [this]() -> std::optional<QString> {
            const QString path = ModalChoosers::openFileName(this, notesUiText(u"notes.addAttachment"), QString(),
                QStringLiteral("Images (*.jpg *.jpeg *.png *.gif)"));
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }
    m_attachments = NotesAttachmentsStore::attachments(m_noteID);
    build();
    refresh();
}

NoteAttachmentsSection::~NoteAttachmentsSection() = default;

void NoteAttachmentsSection::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *header = plainLabel(notesUiText(u"notes.attachments"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    m_errorRow = new NotesRetryRow(this);
    m_errorRow->setObjectName(QStringLiteral("notes.attachments.error"));
    layout->addWidget(m_errorRow);

    m_empty = plainLabel(notesUiText(u"notes.attachmentsEmpty"), this);
    m_empty->setObjectName(QStringLiteral("notes.attachments.empty"));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_empty);

    m_tilesScroll = new QScrollArea(this);
    m_tilesScroll->setFrameShape(QFrame::NoFrame);
    m_tilesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tilesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tilesScroll->setWidgetResizable(true);
    m_tilesScroll->setFixedHeight(kAttachmentTileSide + 12);
    auto *tilesContent = new QWidget(m_tilesScroll);
    m_tiles = new QHBoxLayout(tilesContent);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(8);
    m_tilesScroll->setWidget(tilesContent);
    layout->addWidget(m_tilesScroll);

    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_add = new QPushButton(notesUiText(u"notes.addAttachment"), m_actions);
    m_add->setObjectName(QStringLiteral("notes.attachments.add"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &NoteAttachmentsSection::openImporter);
    m_progress = new QProgressBar(m_actions);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(48);
    m_uploading = plainLabel(notesUiText(u"notes.attachmentUploading"), m_actions);
    m_dismiss = new QPushButton(notesUiText(u"common.dismiss"), m_actions);
    m_dismiss->setObjectName(QStringLiteral("notes.attachments.cancel"));
    m_dismiss->setAutoDefault(false);
    connect(m_dismiss, &QPushButton::clicked, this, &NoteAttachmentsSection::cancelUpload);
    actions->addWidget(m_add);
    actions->addWidget(m_progress);
    actions->addWidget(m_uploading);
    actions->addWidget(m_dismiss);
    actions->addStretch(1);
    layout->addWidget(m_actions);

    m_preview = new QDialog(this);
    m_preview->setObjectName(QStringLiteral("notes.attachments.preview"));
    m_preview->setMinimumSize(360, 280);
    auto *previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    previewLayout->setSpacing(12);
    m_previewImage = plainLabel(m_preview);
    m_previewImage->setAlignment(Qt::AlignCenter);
    m_previewProgress = new QProgressBar(m_preview);
    m_previewProgress->setRange(0, 0);
    m_previewProgress->setTextVisible(false);
    auto *close = new QPushButton(notesUiText(u"common.dismiss"), m_preview);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { setPreviewAttachmentID(std::nullopt); });
    // Closing by Escape or the window frame reaches finished() and not the button. hide() does not
    // emit finished(), so clearing the id from the button does not come back here.
    connect(m_preview, &QDialog::finished, this, [this] {
        if (m_previewID)
            setPreviewAttachmentID(std::nullopt);
    });
    previewLayout->addWidget(m_previewImage, 1, Qt::AlignCenter);
    previewLayout->addWidget(m_previewProgress);
    previewLayout->addWidget(close, 0, Qt::AlignCenter);
}

void NoteAttachmentsSection::setTrash(bool isTrash)
{
    // In the trash the add button and the upload controls are hidden, and openImporter() refuses
    // as well; the tiles stay.
    m_isTrash = isTrash;
    refresh();
}

void NoteAttachmentsSection::showNote(const QString &noteID)
{
    // Raised first, so that work still out for the old note finds its guard false and ends without
    // touching what is set below.
    ++m_generation;
    m_noteID = noteID;
    m_attachments = NotesAttachmentsStore::attachments(m_noteID);
    m_images.clear();
    // Reset by hand, because coroutines of the old note leave before they reach their own
    // decrement or the clearing of m_busy.
    m_thumbnailLoads = 0;
    m_busy = false;
    m_uploadTask.reset();
    m_error.reset();
    m_retry = nullptr;
    m_previewID.reset();
    refresh();
}

void NoteAttachmentsSection::loadThumbnailsSoon()
{
    // Zero delay puts the load in a later turn of the event loop, and the guard drops it if
    // another note is shown by then.
    QTimer::singleShot(0, this, [self = NoteShownGuard(this)] {
        if (self)
            detach(self->loadAttachmentThumbnails(), QStringLiteral("note attachment thumbnails"));
    });
}

// Message and retry are replaced together, so that retry() acts for the message on screen; nullopt
// with an empty function clears both.
void NoteAttachmentsSection::setError(const std::optional<QString> &message, std::function<void()> retry)
{
    m_error = message;
    m_retry = std::move(retry);
    refresh();
}

QList<NoteAttachmentsSection::IntakeItem> NoteAttachmentsSection::intakeItems(const QMimeData &data)
{
    // A picture goes before file URLs: data that carries both gives one item, the picture. If the
    // picture cannot be read as a QImage, the URLs are tried.
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull())
            return {IntakeItem {image, {}}};
    }
    QList<IntakeItem> items;
    for (const QUrl &url : data.urls()) {
        // Only files of this machine; anything else is skipped without a word.
        if (url.isLocalFile())
            items.append(IntakeItem {{}, url.toLocalFile()});
    }
    return items;
}

bool NoteAttachmentsSection::acceptsMimeData(const QMimeData &data)
{
    return !intakeItems(data).isEmpty();
}

bool NoteAttachmentsSection::takeMimeData(const QMimeData &data)
{
    QList<IntakeItem> items = intakeItems(data);
    if (items.isEmpty())
        return false;
    // The uploads run on after this returns; true says that there was something to take, not that
    // it was stored.
    detach(handleDroppedAttachments(std::move(items)), QStringLiteral("note attachments intake"));
    return true;
}

QCoro::Task<void> NoteAttachmentsSection::handleDroppedAttachments(QList<IntakeItem> items)
{
    NoteShownGuard self(this);
    // One at a time: an upload is awaited before the next starts. A failed one sets its error and
    // returns normally, so the rest still follow.
    for (IntakeItem &item : items) {
        if (!self)
            co_return;
        if (!item.image.isNull()) {
            QByteArray bytes = pngBytes(item.image);
            if (bytes.isEmpty())
                continue;
            QCoro::Task<void> upload
                = uploadImageData(std::move(bytes), QStringLiteral("pasted-image.png"), QStringLiteral("image/png"));
            co_await std::move(upload);
        } else {
            QCoro::Task<void> upload = uploadAttachment(item.filePath);
            co_await std::move(upload);
        }
    }
}

std::shared_ptr<NoteAttachmentsSection::UploadHandle> NoteAttachmentsSection::beginUpload()
{
    // Shared between the member and the upload's coroutine: the coroutine can still read
    // `cancelled` after m_uploadTask has been reset or points to a newer upload.
    auto handle = std::make_shared<UploadHandle>();
    // The newest upload is the one the dismiss button reaches; an older one runs on.
    m_uploadTask = handle;
    m_busy = true;
    refresh();
    return handle;
}

void NoteAttachmentsSection::endUploadSoon()
{
    // Deferred to a later turn, with the section as context and a guard, so it does nothing once
    // the section is gone or shows another note.
    QTimer::singleShot(0, this, [self = NoteShownGuard(this)] {
        if (!self)
            return;
        self->m_busy = false;
        self->m_uploadTask.reset();
        self->refresh();
    });
}

void NoteAttachmentsSection::cancelUpload()
{
    // The request is not aborted. The flag is read when the answer comes in, and the picture is
    // then not added; the controls are released at once.
    if (m_uploadTask)
        m_uploadTask->cancelled = true;
    m_uploadTask.reset();
    m_busy = false;
    refresh();
}

// The arguments are taken by value because a coroutine can outlive the caller's variables; the
// retry below copies them once more.
QCoro::Task<void> NoteAttachmentsSection::uploadImageData(QByteArray data, QString filename, QString mimeType)
{
    NoteShownGuard self(this);
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!self)
        co_return;
    if (!token) {
        setError(notesUiText(u"notes.attachmentSignIn"), {});
        co_return;
    }
    const QString base = notesApiBase();
    const std::shared_ptr<UploadHandle> handle = beginUpload();
    std::optional<QString> failure;
    if (!handle->cancelled) {
        try {
            QCoro::Task<Attachment> request
                = NotesAttachmentsClient::upload(m_noteID, data, filename, mimeType, base, *token);
            const Attachment attachment = co_await std::move(request);
            if (self && !handle->cancelled)
                applyUploaded(attachment, data);
        } catch (const std::exception &error) {
            failure = describeError(error);
        }
    }
    if (!self)
        co_return;
    if (failure) {
        // The retry sends the same bytes again, so the picture does not have to be pasted a second
        // time.
        setError(*failure, [self, data, filename, mimeType] {
            if (self)
                detach(self->uploadImageData(data, filename, mimeType), QStringLiteral("note attachment upload"));
        });
    } else if (handle->cancelled) {
        // The retry stays what it was.
        m_error.reset();
        refresh();
    }
    endUploadSoon();
}

QString NoteAttachmentsSection::mimeTypeForFileName(const QString &fileName)
{
    // Goes by the extension alone and ignores its case: "Photo.PNG" gives image/png, while jpg,
    // jpeg and names without a known extension give image/jpeg.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QCoro::Task<void> NoteAttachmentsSection::uploadAttachment(std::optional<QString> path)
{
    NoteShownGuard self(this);
    // Unlike for pasted data, trying again opens the file dialog, so the user can pick another
    // file after one that was too large or unreadable.
    const auto reopenImporter = [self] {
        if (self)
            self->openImporter();
    };
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!self)
        co_return;
    if (!token) {
        setError(notesUiText(u"notes.attachmentSignIn"), reopenImporter);
        co_return;
    }
    const QString base = notesApiBase();
    const std::shared_ptr<UploadHandle> handle = beginUpload();
    std::optional<QString> failure;
    // With no path or an empty one nothing is read or sent, and the busy state set above is simply
    // ended below.
    if (path && !path->isEmpty() && !handle->cancelled) {
        // At most the cap is read: a larger file is refused before its bytes are taken in.
        NotesCappedFile file = NotesCappedFile::read(*path, NotesAttachmentsClient::kMaxUploadBytes);
        if (file.status == NotesCappedFile::Status::tooLarge) {
            // Whole mebibytes, written in the UI language's number format: a cap of 10485760 bytes
            // would read 10.
            const QString megabytes = QLocale(toRaw(AppLanguageStore::shared().current()))
                                          .toString(NotesAttachmentsClient::kMaxUploadBytes / (1024 * 1024));
            failure = AppLanguageStore::fillPlaceholders(notesUiText(u"notes.attachmentTooLarge"), {megabytes});
        } else if (file.status != NotesCappedFile::Status::read) {
            failure = notesUiText(u"notes.attachmentUnreadable");
        } else if (!handle->cancelled) {
            const QString fileName = QFileInfo(*path).fileName();
            const QByteArray bytes = std::move(file.data);
            try {
                // The client quotes the name in the part's header.
                QCoro::Task<Attachment> request = NotesAttachmentsClient::upload(
                    m_noteID, bytes, fileName, mimeTypeForFileName(fileName), base, *token);
                const Attachment attachment = co_await std::move(request);
                if (self && !handle->cancelled)
                    applyUploaded(attachment, bytes);
            } catch (const std::exception &error) {
                failure = describeError(error);
            }
        }
    }
    if (!self)
        co_return;
    if (failure) {
        MurmelaLog::error(QStringLiteral("attachment upload failed: ") + *failure);
        setError(*failure, reopenImporter);
    } else if (handle->cancelled) {
        m_error.reset();
        refresh();
    }
    endUploadSoon();
}

void NoteAttachmentsSection::applyUploaded(const Attachment &attachment, const QByteArray &bytes)
{
    NotesAttachmentsStore::add(attachment);
    m_attachments.append(attachment);
    // The blocks are read afresh and written back with the new one appended, so both callbacks are
    // needed; with either missing the blocks are left alone.
    if (m_host.blocksJSON && m_host.saveBlocks)
        m_host.saveBlocks(NotesBlocksCodec::appendImageBlock(m_host.blocksJSON(), attachment.id));
    QImage image;
    // The uploaded bytes serve as the picture, which saves fetching it back. If they cannot be
    // decoded, the attachment stays and its tile is a plain fill.
    if (image.loadFromData(bytes))
        keepImage(attachment.id, image);
    m_error.reset();
    m_retry = nullptr;
    refresh();
}

void NoteAttachmentsSection::keepImage(const QString &id, const QImage &image)
{
    m_images.insert(id, image);
    m_thumbnails.store(id, image);
    Q_EMIT imagesChanged();
}

void NoteAttachmentsSection::startThumbnailLoad()
{
    detach(loadAttachmentThumbnails(), QStringLiteral("note attachment thumbnails"));
}

// Works in stages: list the ids the note's blocks mention, take pictures from the cache, and ask
// for a token only if some are still missing. A note with all its pictures cached thus ends
// without a request.
QCoro::Task<void> NoteAttachmentsSection::loadAttachmentThumbnails()
{
    NoteShownGuard self(this);
    const QStringList blockIDs
        = m_host.blocksJSON ? NotesBlocksCodec::imageAttachmentIDs(m_host.blocksJSON()) : QStringList();
    // A block can name a picture the stored list lacks; it gets an entry of its own here, so that
    // it has a tile and can be fetched.
    for (const QString &id : blockIDs) {
        const bool known = std::any_of(
            m_attachments.cbegin(), m_attachments.cend(), [&](const Attachment &a) { return a.id == id; });
        // In memory only: a placeholder never reaches the stored list.
        if (!known)
            m_attachments.append(
                Attachment {id, m_noteID, QStringLiteral("image"), QStringLiteral("image/jpeg"), 0, QString()});
    }
    // A list of its own, with duplicates dropped: m_attachments can change during the waits below
    // while this one is being walked.
    QStringList wanted;
    for (const Attachment &attachment : std::as_const(m_attachments)) {
        if (!wanted.contains(attachment.id))
            wanted.append(attachment.id);
    }
    // The disk first: a picture seen once is not fetched again.
    bool found = false;
    for (const QString &id : std::as_const(wanted)) {
        if (m_images.contains(id))
            continue;
        if (std::optional<QImage> cached = m_thumbnails.image(id)) {
            m_images.insert(id, *cached);
            found = true;
        }
    }
    if (found)
        Q_EMIT imagesChanged();
    refresh();
    const bool missing
        = std::any_of(wanted.cbegin(), wanted.cend(), [this](const QString &id) { return !m_images.contains(id); });
    if (!missing) {
        // With all pictures there, an earlier load error is out of date. A note without pictures
        // leaves the error alone, as nothing was loaded.
        if (!wanted.isEmpty())
            setError(std::nullopt, {});
        co_return;
    }
    const auto reload = [self] {
        if (self)
            self->startThumbnailLoad();
    };
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!self)
        co_return;
    if (!token) {
        setError(notesUiText(u"notes.attachmentSignIn"), reload);
        co_return;
    }
    const QString base = notesApiBase();
    // The missing pictures' busy bars show while this load is out, and not after it.
    ++m_thumbnailLoads;
    refresh();
    for (const QString &id : std::as_const(wanted)) {
        if (!self)
            co_return;
        // An upload or another load may have brought it in during an earlier wait.
        if (m_images.contains(id))
            continue;
        std::optional<QString> failure;
        try {
            // One failure does not end the loop; with several, a later message replaces the one
            // before.
            QCoro::Task<QImage> fetch = NotesAttachmentsClient::fetchImage(id, base, *token);
            const QImage image = co_await std::move(fetch);
            if (self)
                keepImage(id, image);
        } catch (const std::exception &error) {
            failure = describeError(error);
        }
        if (!self)
            co_return;
        if (failure)
            setError(*failure, reload);
    }
    if (!self)
        co_return;
    // A counter and not a flag, as loads can overlap. The early returns in the loop skip this only
    // when the guard is false: the section is gone, or showNote() has set the count to 0.
    --m_thumbnailLoads;
    if (std::all_of(wanted.cbegin(), wanted.cend(), [this](const QString &id) { return m_images.contains(id); }))
        setError(std::nullopt, {});
    refresh();
}

void NoteAttachmentsSection::startDelete(const Attachment &attachment)
{
    detach(deleteAttachment(attachment), QStringLiteral("note attachment delete"));
}

// The server goes first: the local copies are dropped only after it agreed, so a failure leaves
// the note as it was and `again` can repeat the call.
QCoro::Task<void> NoteAttachmentsSection::deleteAttachment(Attachment attachment)
{
    NoteShownGuard self(this);
    const auto again = [self, attachment] {
        if (self)
            self->startDelete(attachment);
    };
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!self)
        co_return;
    if (!token) {
        setError(notesUiText(u"notes.attachmentSignIn"), again);
        co_return;
    }
    // The same flag as for uploads, so the add button cannot start an upload while the delete is
    // out.
    m_busy = true;
    refresh();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> request = NotesAttachmentsClient::remove(attachment.id, notesApiBase(), *token);
        co_await std::move(request);
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        MurmelaLog::error(QStringLiteral("attachment delete failed: ") + *failure);
        m_busy = false;
        setError(*failure, again);
        co_return;
    }
    NotesAttachmentsStore::remove(m_noteID, attachment.id);
    m_attachments.removeIf([&](const Attachment &a) { return a.id == attachment.id; });
    m_images.remove(attachment.id);
    m_thumbnails.remove(attachment.id);
    // The block has to go too: loadAttachmentThumbnails() builds entries from the blocks and would
    // bring the deleted picture back as a tile.
    if (m_host.blocksJSON && m_host.saveBlocks)
        m_host.saveBlocks(NotesBlocksCodec::removeImageBlock(m_host.blocksJSON(), attachment.id));
    Q_EMIT imagesChanged();
    m_busy = false;
    setError(std::nullopt, {});
}

QStringList NoteAttachmentsSection::attachmentImageIDs() const
{
    // Pictures come in the order of the blocks, then those the blocks do not mention: blocks b, a
    // with attachments a, c, b give b, a, c.
    QStringList ids = m_host.blocksJSON ? NotesBlocksCodec::imageAttachmentIDs(m_host.blocksJSON()) : QStringList();
    for (const Attachment &attachment : m_attachments) {
        if (!ids.contains(attachment.id))
            ids.append(attachment.id);
    }
    return ids;
}

void NoteAttachmentsSection::openImporter()
{
    // Checked here as well as through the disabled button, because the retry of a failed file
    // upload also comes this way.
    if (m_busy || m_isTrash || !m_chooseImageFile)
        return;
    // The dialog runs its own loop; the upload starts once it has closed.
    std::optional<QString> path = m_chooseImageFile();
    if (!path)
        return;
    detach(uploadAttachment(std::move(path)), QStringLiteral("note attachment upload"));
}

void NoteAttachmentsSection::retry()
{
    // Called through a copy, as the action may reach setError(), which replaces m_retry while it
    // would still be running.
    if (const std::function<void()> action = m_retry)
        action();
}

void NoteAttachmentsSection::setPreviewAttachmentID(const std::optional<QString> &id)
{
    m_previewID = id;
    refreshPreview();
}

void NoteAttachmentsSection::refresh()
{
    m_errorRow->setVisible(bool(m_error));
    if (m_error) {
        NoteShownGuard self(this);
        // Goes through retry() rather than holding the action itself, so the click runs what
        // m_retry is at that moment.
        m_errorRow->showError(*m_error, [self] {
            if (self)
                self->retry();
        });
    }
    m_empty->setVisible(m_attachments.isEmpty());
    m_tilesScroll->setVisible(!m_attachments.isEmpty());
    m_actions->setVisible(!m_isTrash);
    m_add->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    m_uploading->setVisible(m_busy);
    m_dismiss->setVisible(m_busy);
    refreshTiles();
    refreshPreview();
}

void NoteAttachmentsSection::refreshTiles()
{
    // Rebuilt from nothing on each refresh. takeAt() hands over the layout item, which is deleted
    // here, and also removes the closing stretch; the widget inside is not deleted with its item.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Later: the tile's own button may be what led here.
            widget->deleteLater();
        }
        delete item;
    }
    NoteShownGuard self(this);
    for (const Attachment &attachment : std::as_const(m_attachments)) {
        const auto image = m_images.constFind(attachment.id);
        auto *tile = new AttachmentTile(
            image == m_images.constEnd() ? nullptr : &*image, m_thumbnailLoads > 0,
            [self, id = attachment.id] {
                if (self)
                    self->setPreviewAttachmentID(id);
            },
            [self, attachment] {
                if (self)
                    self->startDelete(attachment);
            },
            m_tiles->parentWidget());
        tile->setObjectName(QStringLiteral("notes.attachments.tile"));
        m_tiles->addWidget(tile);
    }
    m_tiles->addStretch(1);
}

void NoteAttachmentsSection::refreshPreview()
{
    // No id means closed. With an id the dialog shows the picture, or a busy bar while a load is
    // out, or neither when the picture could not be had.
    if (!m_previewID) {
        m_preview->hide();
        return;
    }
    const auto image = m_images.constFind(*m_previewID);
    const bool loaded = image != m_images.constEnd();
    m_previewImage->setVisible(loaded);
    m_previewProgress->setVisible(!loaded && m_thumbnailLoads > 0);
    if (loaded) {
        // Fits within 520 by 420 and never enlarges: 1040 by 420 becomes 520 by 210, while 300 by
        // 200 stays as it is.
        const QSize fitted = image->size().boundedTo(QSize(520, 420)) == image->size()
            ? image->size()
            : image->size().scaled(520, 420, Qt::KeepAspectRatio);
        m_previewImage->setPixmap(
            QPixmap::fromImage(image->scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Not opened while the section itself is hidden, as refresh() also comes this way.
    if (!m_preview->isVisible() && isVisible())
        m_preview->show();
}

} // namespace murmela

#include "moc_NoteAttachmentsSection.cpp"
