#include "notes/store/NotesCombine.h"

#include <algorithm>

#include <QSet>
#include <QUuid>

#include "foundation/UUIDv7.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela::NotesCombine {

namespace {

constexpr int kMaxTitleCharacters = 120;
constexpr int kKeptTitleCharacters = 117;

// Latest update first; equal times keep the given order.
void sortByRecency(QList<NoteItem> &notes)
{
    std::stable_sort(
        notes.begin(), notes.end(), [](const NoteItem &a, const NoteItem &b) { return a.updatedAt > b.updatedAt; });
}

// The distinct trimmed titles in merge order, so the same notes always give the same title.
QString mergeTitles(const QList<NoteItem> &notes)
{
    QStringList titles;
    for (const NoteItem &note : notes) {
        const QString title = NotesEmptyGuard::trimmed(note.title);
        if (!title.isEmpty() && !titles.contains(title))
            titles.append(title);
    }
    return NoteTitleHeuristics::shortened(titles.join(QLatin1String(" / ")), kMaxTitleCharacters, kKeptTitleCharacters);
}

QString mergeBodies(const QList<NoteItem> &notes)
{
    QStringList bodies;
    for (const NoteItem &note : notes) {
        const QString body = NotesEmptyGuard::trimmed(note.body);
        if (!body.isEmpty())
            bodies.append(body);
    }
    return bodies.join(QLatin1String("\n\n---\n\n"));
}

// One line per text and ticked state, each a new line that keeps its reminder time.
NoteChecklist mergeChecklists(const QList<NoteItem> &notes)
{
    NoteChecklist merged;
    QSet<QString> keys;
    for (const NoteItem &note : notes) {
        for (const NoteChecklistItem &item : note.checklist) {
            const QString key = item.text + QLatin1String("::") + QLatin1String(item.checked ? "true" : "false");
            if (keys.contains(key))
                continue;
            keys.insert(key);
            merged.append({QUuid::createUuid().toString(QUuid::WithoutBraces), item.text, item.checked, item.remindAt});
        }
    }
    return merged;
}

QStringList mergeTags(const QList<NoteItem> &notes)
{
    QStringList tags;
    for (const NoteItem &note : notes) {
        for (const QString &tag : note.tagIDs) {
            if (!tags.contains(tag))
                tags.append(tag);
        }
    }
    return tags;
}

// The elements of every canvas block, in block order: the canvas is rewritten as one block, and a
// later block must not be lost with it.
QList<NotesBlocksCodec::CanvasItem> allCanvasItems(const QString &blocksJSON)
{
    QList<NotesBlocksCodec::CanvasItem> items;
    for (const NotesBlocksCodec::Block &block : NotesBlocksCodec::decode(blocksJSON).blocks) {
        if (block.type == NotesBlocksCodec::kCanvas && block.items_canvas)
            items.append(*block.items_canvas);
    }
    return items;
}

// The survivor's blocks with the images and canvas elements of the other notes added. An element
// already there is not repeated; one whose id is taken by another element gets an id of its own.
QString mergeBlocks(const NoteItem &primary, const QList<NoteItem> &others)
{
    QString blocks = primary.blocksJSON;
    QList<NotesBlocksCodec::CanvasItem> canvas = allCanvasItems(primary.blocksJSON);
    const qsizetype primaryCanvasSize = canvas.size();
    for (const NoteItem &note : others) {
        for (const QString &attachmentID : NotesBlocksCodec::imageAttachmentIDs(note.blocksJSON))
            blocks = NotesBlocksCodec::appendImageBlock(blocks, attachmentID);
        for (NotesBlocksCodec::CanvasItem item : allCanvasItems(note.blocksJSON)) {
            if (canvas.contains(item))
                continue;
            const bool idTaken = std::any_of(canvas.begin(), canvas.end(),
                [&](const NotesBlocksCodec::CanvasItem &placed) { return placed.id == item.id; });
            if (idTaken)
                item.id = UUIDv7::generate();
            canvas.append(item);
        }
    }
    if (canvas.size() > primaryCanvasSize)
        blocks = NotesBlocksCodec::upsertCanvas(blocks, canvas);
    return blocks;
}

} // namespace

std::optional<NoteItem> merge(const QList<NoteItem> &notes, const std::optional<QString> &primaryID)
{
    if (notes.size() < 2)
        return std::nullopt;
    QList<NoteItem> recency = notes;
    sortByRecency(recency);

    auto primary = recency.cbegin();
    if (primaryID) {
        const auto named
            = std::find_if(notes.cbegin(), notes.cend(), [&](const NoteItem &note) { return note.id == *primaryID; });
        if (named != notes.cend())
            primary = named;
    }
    const NoteItem survivor = *primary;

    QList<NoteItem> others;
    std::copy_if(notes.cbegin(), notes.cend(), std::back_inserter(others),
        [&](const NoteItem &note) { return note.id != survivor.id; });
    sortByRecency(others);
    QList<NoteItem> order {survivor};
    order.append(others);

    NoteItem merged = survivor;
    const QString title = mergeTitles(order);
    if (!title.isEmpty())
        merged.title = title;
    merged.body = mergeBodies(order);
    merged.checklist = mergeChecklists(order);
    merged.tagIDs = mergeTags(order);
    merged.pinned = std::any_of(order.cbegin(), order.cend(), [](const NoteItem &note) { return note.pinned; });
    merged.blocksJSON = mergeBlocks(survivor, others);
    merged.updatedAt = QDateTime::currentDateTimeUtc();
    return merged;
}

} // namespace murmela::NotesCombine
