#pragma once

#include <QString>

#include "mind/chat/MindArtifactParse.h"

namespace murmela::MindChatRichExport {

// The table as CSV: every field quoted (quotes doubled), the column names first, each row cut or
// padded to the columns, lines joined by line feeds with none after the last; no title.
QString tableCsv(const MindArtifactParse::TableSpec &table);

} // namespace murmela::MindChatRichExport
