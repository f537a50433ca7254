#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "notes/records/NoteChecklistItem.h"

namespace murmela {

struct NoteItem;

// A note's body as a JSON array of typed blocks: the paragraph of its text, its images, its
// canvases and its checklist. The only reader and writer of that text. Pure functions; any thread.
namespace NotesBlocksCodec {

// One element on a note's canvas.
struct CanvasItem
{
    QString id;
    // "sticky" (a text card) or "image"; any other value is kept as it is.
    QString kind;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    std::optional<QString> text;
    std::optional<QString> attachment_id;

    bool operator==(const CanvasItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &CanvasItem::id), field("kind", &CanvasItem::kind), field("x", &CanvasItem::x),
            field("y", &CanvasItem::y), field("w", &CanvasItem::w), field("h", &CanvasItem::h),
            field("text", &CanvasItem::text), field("attachment_id", &CanvasItem::attachment_id)};
    }
};

// One block of a note body.
struct Block
{
    // "paragraph", "image", "canvas" or "checklist"; other types are kept by the edits.
    QString type;
    std::optional<QString> text;
    std::optional<NoteChecklist> items;
    std::optional<QString> attachment_id;
    std::optional<QString> caption;
    std::optional<QList<CanvasItem>> items_canvas;

    bool operator==(const Block &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("type", &Block::type), field("text", &Block::text), field("items", &Block::items),
            field("attachment_id", &Block::attachment_id), field("caption", &Block::caption),
            field("items_canvas", &Block::items_canvas)};
    }
};

inline const QString kParagraph = QStringLiteral("paragraph");
inline const QString kImage = QStringLiteral("image");
inline const QString kCanvas = QStringLiteral("canvas");
inline const QString kChecklist = QStringLiteral("checklist");

// The blocks read from a text, and how many parts of it could not be read.
struct Decoded
{
    QList<Block> blocks;
    // Blocks and canvas elements left out because they did not decode, plus one for a text that
    // is not a JSON array at all (a checklist line that does not read is kept, `unread`). When not zero, the note holds
    // content this device cannot read: it must never be taken for an empty note.
    int decodeErrors = 0;
};

// The text trimmed when it is an array with elements, else "[]".
QString normalize(const QString &blocksJSON);
// Reads every block that decodes. An element that does not (a block without a type, a canvas
// element without a size, a non-object) is left out alone and counted, so one bad element never
// costs the note its other blocks; a checklist line that does not read stays in its block as it was.
Decoded decode(const QString &blocksJSON);
// Compact JSON with sorted keys and "/" escaped; "[]" for no blocks.
QString serialize(const QList<Block> &blocks);

// The canonical blocks of a note: the trimmed body as one paragraph, an image block a given id,
// the canvas blocks of the previous text, then the checklist.
QList<Block> buildBlocks(const QString &body, const NoteChecklist &checklist, const QStringList &imageAttachmentIDs,
    const QString &existingBlocksJSON);
// The text every writer of a note row stores: built from the body and checklist, keeping the
// images and canvases of `currentBlocksJSON`.
QString storedBlocksJSON(const QString &body, const NoteChecklist &checklist, const QString &currentBlocksJSON);

// Stores the normalized text in the note and derives its body (text blocks joined by a blank
// line) and checklist (the checklist blocks' items) from it; a part the text lacks stays as it was.
void apply(const QString &blocksJSON, NoteItem &note);

// Attachment ids of the image blocks in block order; blocks without an id or with an empty one
// are left out, duplicates kept.
QStringList imageAttachmentIDs(const QString &blocksJSON);
// Elements of the first canvas block; empty without one.
QList<CanvasItem> canvasItems(const QString &blocksJSON);
// True when the text holds an image, a canvas element, or anything that did not decode: content
// that keeps an otherwise blank note from counting as empty.
bool holdsMoreThanText(const QString &blocksJSON);

// Adds an image block for the attachment before the first checklist block; the text itself when
// an image block of that attachment is already there.
QString appendImageBlock(const QString &blocksJSON, const QString &attachmentID);
// Drops every image block of the attachment.
QString removeImageBlock(const QString &blocksJSON, const QString &attachmentID);
// Replaces every canvas block by one holding `items`, before the first checklist block; no
// canvas block at all when `items` is empty.
QString upsertCanvas(const QString &blocksJSON, const QList<CanvasItem> &items);

} // namespace NotesBlocksCodec

} // namespace murmela
