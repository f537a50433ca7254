#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "mind/chat/MindArtifactParse.h"

namespace murmela {

// One piece of an assistant answer, in the order it stands in the text.
struct MindChatRichSegment
{
    enum class Kind { Text, Table, Chart, Mermaid, Kpi, Compare, Code };

    Kind kind = Kind::Text;
    // Prose, the Mermaid source or the code.
    QString text;
    // The lower-cased tag of a fenced block ("text" for a code block without one).
    QString language;
    std::optional<MindArtifactParse::TableSpec> table;
    std::optional<MindArtifactParse::ChartSpec> chart;
    std::optional<MindArtifactParse::KpiSpec> kpi;
    std::optional<MindArtifactParse::CompareSpec> compare;
    // What the block was written as: the trimmed body of a fence, the lines of a pipe table.
    QString source;

    bool operator==(const MindChatRichSegment &) const = default;
};

namespace MindChatRichContent {

// The segments of `text`: fenced blocks (```tag, one line feed, body, ```) read by their tag as
// table, chart, Mermaid, KPI row, comparison or code, and pipe tables in the prose between them.
// Whatever does not read as a rich block stays code or text; an empty text gives no segment.
QList<MindChatRichSegment> parse(const QString &text);

} // namespace MindChatRichContent

} // namespace murmela
