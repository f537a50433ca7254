// The notes data other devices send: the sync payload and a note's blocks text. A payload that
// reads writes what reads to the same payload; the blocks that read from any text write a text
// that reads back to the same blocks without a failing element, and the stored form of a note is
// the same when built again from itself.
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "notes/records/NotesBlocksCodec.h"
#include "notes/records/NotesSyncPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace murmela;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto payload = NotesSyncPayload::fromJson(bytes)) {
        const auto again = NotesSyncPayload::fromJson(payload->toJsonBytes());
        if (!again || !(*again == *payload))
            __builtin_trap();
    }

    const QString text = QString::fromUtf8(bytes);
    const NotesBlocksCodec::Decoded decoded = NotesBlocksCodec::decode(text);
    const NotesBlocksCodec::Decoded reread = NotesBlocksCodec::decode(NotesBlocksCodec::serialize(decoded.blocks));
    if (reread.decodeErrors != 0 || !(reread.blocks == decoded.blocks))
        __builtin_trap();

    const NoteChecklist checklist {{QStringLiteral("c"), QStringLiteral("line"), false, std::nullopt}};
    const QString stored = NotesBlocksCodec::storedBlocksJSON(QStringLiteral("body"), checklist, text);
    if (NotesBlocksCodec::storedBlocksJSON(QStringLiteral("body"), checklist, stored) != stored)
        __builtin_trap();
    return 0;
}
