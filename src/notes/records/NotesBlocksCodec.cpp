#include "notes/records/NotesBlocksCodec.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "notes/records/NoteItem.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/records/NotesJsonEscapes.h"

namespace murmela::NotesBlocksCodec {

namespace {

const QString kEmptyArray = QStringLiteral("[]");

// The array of a text, or nothing for a text without blocks (`unreadable` set when the text is
// there but is no JSON array).
std::optional<QJsonArray> parseArray(const QString &blocksJSON, bool *unreadable)
{
    *unreadable = false;
    const QString trimmed = NotesEmptyGuard::trimmed(blocksJSON);
    if (trimmed.isEmpty() || trimmed == QLatin1String("null"))
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        *unreadable = true;
        return std::nullopt;
    }
    return document.array();
}

// The elements of an array that decode, each failing one counted in `errors`.
template <typename T> QList<T> decodeEach(const QJsonArray &array, int &errors)
{
    QList<T> result;
    result.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (auto element = json::decodeValue<T>(value))
            result.append(std::move(*element));
        else
            ++errors;
    }
    return result;
}

// An optional array field: absent when missing or null, its readable elements otherwise.
// False when the value is there but no array.
template <typename T>
bool decodeList(const QJsonObject &object, QLatin1String key, std::optional<QList<T>> &target, int &errors)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    target = decodeEach<T>(value.toArray(), errors);
    return true;
}

std::optional<Block> decodeBlock(const QJsonValue &value, int &errors)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Block block;
    using json::field;
    const auto scalars = std::tuple {field("type", &Block::type), field("text", &Block::text),
        field("attachment_id", &Block::attachment_id), field("caption", &Block::caption)};
    if (!json::decodeFields(object, block, scalars))
        return std::nullopt;
    // A canvas element that does not read is skipped alone; a checklist line is kept as it was.
    int listErrors = 0;
    if (!decodeList(object, QLatin1String("items"), block.items, listErrors)
        || !decodeList(object, QLatin1String("items_canvas"), block.items_canvas, listErrors))
        return std::nullopt;
    errors += listErrors;
    return block;
}

qsizetype firstChecklist(const QList<Block> &blocks)
{
    const auto it = std::find_if(blocks.begin(), blocks.end(), [](const Block &b) { return b.type == kChecklist; });
    return it - blocks.begin();
}

Block imageBlock(const QString &attachmentID)
{
    Block block;
    block.type = kImage;
    block.attachment_id = attachmentID;
    return block;
}

QList<Block> buildFrom(
    const QString &body, const NoteChecklist &checklist, const QStringList &imageIDs, const QList<Block> &previous)
{
    QList<Block> blocks;
    const QString trimmedBody = NotesEmptyGuard::trimmed(body);
    if (!trimmedBody.isEmpty()) {
        Block paragraph;
        paragraph.type = kParagraph;
        paragraph.text = trimmedBody;
        blocks.append(paragraph);
    }
    for (const QString &id : imageIDs)
        blocks.append(imageBlock(id));
    std::copy_if(
        previous.begin(), previous.end(), std::back_inserter(blocks), [](const Block &b) { return b.type == kCanvas; });
    if (!checklist.isEmpty()) {
        Block list;
        list.type = kChecklist;
        list.items = checklist;
        blocks.append(list);
    }
    return blocks;
}

QStringList imageIDsOf(const QList<Block> &blocks)
{
    QStringList ids;
    for (const Block &block : blocks) {
        if (block.type == kImage && block.attachment_id && !block.attachment_id->isEmpty())
            ids.append(*block.attachment_id);
    }
    return ids;
}

QList<CanvasItem> canvasOf(const QList<Block> &blocks)
{
    const auto it = std::find_if(blocks.begin(), blocks.end(), [](const Block &b) { return b.type == kCanvas; });
    if (it == blocks.end() || !it->items_canvas)
        return {};
    return *it->items_canvas;
}

} // namespace

QString normalize(const QString &blocksJSON)
{
    bool unreadable = false;
    const auto array = parseArray(blocksJSON, &unreadable);
    if (!array || array->isEmpty())
        return kEmptyArray;
    return NotesEmptyGuard::trimmed(blocksJSON);
}

Decoded decode(const QString &blocksJSON)
{
    Decoded result;
    bool unreadable = false;
    const auto array = parseArray(blocksJSON, &unreadable);
    if (!array) {
        result.decodeErrors = unreadable ? 1 : 0;
        return result;
    }
    result.blocks.reserve(array->size());
    for (const QJsonValue &value : *array) {
        if (auto block = decodeBlock(value, result.decodeErrors))
            result.blocks.append(std::move(*block));
        else
            ++result.decodeErrors;
    }
    return result;
}

QString serialize(const QList<Block> &blocks)
{
    if (blocks.isEmpty())
        return kEmptyArray;
    // The object keys come out sorted: QJsonObject keeps them in order.
    const QByteArray bytes = QJsonDocument(json::encodeValue(blocks).toArray()).toJson(QJsonDocument::Compact);
    // A "/" only ever stands inside a string, where the stored form escapes it.
    return QString::fromUtf8(bytes).replace(QLatin1Char('/'), QLatin1String("\\/"));
}

QList<Block> buildBlocks(const QString &body, const NoteChecklist &checklist, const QStringList &imageAttachmentIDs,
    const QString &existingBlocksJSON)
{
    return buildFrom(body, checklist, imageAttachmentIDs, decode(existingBlocksJSON).blocks);
}

namespace {

// The stored text of a note that is one paragraph, written as `serialize` writes it, without a
// JSON document: nothing for a text holding half a surrogate pair, which is left to `serialize`.
std::optional<QString> plainParagraphJSON(QStringView text)
{
    static const QLatin1String head(R"([{"text":")");
    static const QLatin1String tail(R"(","type":"paragraph"}])");
    QString json;
    json.reserve(head.size() + text.size() + text.size() / 8 + tail.size() + 8);
    json.append(head);
    const QChar *run = text.begin();
    const auto flush = [&](const QChar *at) {
        json.append(QStringView(run, at));
        run = at + 1;
    };
    for (const QChar *at = text.begin(); at != text.end(); ++at) {
        const char16_t c = at->unicode();
        if (QChar::isSurrogate(c)) {
            // A pair is written as the character it makes; a lone half is not.
            if (QChar::isHighSurrogate(c) && at + 1 != text.end() && at[1].isLowSurrogate()) {
                ++at;
                continue;
            }
            return std::nullopt;
        }
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/')
            continue;
        flush(at);
        // The short escapes the document writes; any other control character as \u00xx.
        if (const char letter = NotesJsonEscapes::letterFor(c)) {
            json.append(QLatin1Char('\\')).append(QLatin1Char(letter));
        } else {
            static const char digits[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
            json.append(QLatin1String(escape, 6));
        }
    }
    flush(text.end());
    json.append(tail);
    return json;
}

// Whether `json` holds "image" or "canvas" as a string, or an escape that could spell one: one
// pass over the text instead of a search for each.
bool mayNameMoreThanText(QStringView json)
{
    const auto follows = [json](qsizetype at, QLatin1String word) {
        return json.size() - at > word.size() && json.sliced(at + 1, word.size()) == word;
    };
    for (qsizetype at = 0; at < json.size(); ++at) {
        const char16_t c = json[at].unicode();
        if (c == u'"' && (follows(at, QLatin1String("image\"")) || follows(at, QLatin1String("canvas\""))))
            return true;
        if (c == u'\\' && at + 1 < json.size() && json[at + 1] == u'u')
            return true;
    }
    return false;
}

} // namespace

QString storedBlocksJSON(const QString &body, const NoteChecklist &checklist, const QString &currentBlocksJSON)
{
    // Only the current images and canvases are kept. A text that holds neither type as a string,
    // nor an escape that could spell one, holds none of them and is not decoded (most notes).
    const bool mayHoldMore = mayNameMoreThanText(currentBlocksJSON);
    if (!mayHoldMore && checklist.isEmpty()) {
        // Most notes: their text alone, as one paragraph.
        const QString trimmedBody = NotesEmptyGuard::trimmed(body);
        if (trimmedBody.isEmpty())
            return kEmptyArray;
        if (auto json = plainParagraphJSON(trimmedBody))
            return *json;
    }
    const QList<Block> current = mayHoldMore ? decode(currentBlocksJSON).blocks : QList<Block> {};
    return serialize(buildFrom(body, checklist, imageIDsOf(current), current));
}

void apply(const QString &blocksJSON, NoteItem &note)
{
    note.blocksJSON = normalize(blocksJSON);
    QStringList texts;
    NoteChecklist items;
    for (const Block &block : decode(note.blocksJSON).blocks) {
        if (block.type == kChecklist) {
            if (block.items)
                items.append(*block.items);
        } else if (block.type != kImage && block.type != kCanvas && block.text && !block.text->isEmpty()) {
            texts.append(*block.text);
        }
    }
    if (!texts.isEmpty())
        note.body = texts.join(QLatin1String("\n\n"));
    if (!items.isEmpty())
        note.checklist = items;
}

QStringList imageAttachmentIDs(const QString &blocksJSON)
{
    return imageIDsOf(decode(blocksJSON).blocks);
}

QList<CanvasItem> canvasItems(const QString &blocksJSON)
{
    return canvasOf(decode(blocksJSON).blocks);
}

bool holdsMoreThanText(const QString &blocksJSON)
{
    const Decoded decoded = decode(blocksJSON);
    return decoded.decodeErrors > 0 || !imageIDsOf(decoded.blocks).isEmpty() || !canvasOf(decoded.blocks).isEmpty();
}

QString appendImageBlock(const QString &blocksJSON, const QString &attachmentID)
{
    QList<Block> blocks = decode(blocksJSON).blocks;
    const bool present = std::any_of(blocks.begin(), blocks.end(),
        [&](const Block &b) { return b.type == kImage && b.attachment_id == attachmentID; });
    if (present)
        return blocksJSON;
    blocks.insert(firstChecklist(blocks), imageBlock(attachmentID));
    return serialize(blocks);
}

QString removeImageBlock(const QString &blocksJSON, const QString &attachmentID)
{
    QList<Block> blocks = decode(blocksJSON).blocks;
    blocks.removeIf([&](const Block &b) { return b.type == kImage && b.attachment_id == attachmentID; });
    return serialize(blocks);
}

QString upsertCanvas(const QString &blocksJSON, const QList<CanvasItem> &items)
{
    QList<Block> blocks = decode(blocksJSON).blocks;
    blocks.removeIf([](const Block &b) { return b.type == kCanvas; });
    if (!items.isEmpty()) {
        Block canvas;
        canvas.type = kCanvas;
        canvas.items_canvas = items;
        blocks.insert(firstChecklist(blocks), canvas);
    }
    return serialize(blocks);
}

} // namespace murmela::NotesBlocksCodec
