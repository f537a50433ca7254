/*
 * Turns a parsed table into CSV text in one pass, sending the column names and then the cells of
 * each row through the same quoting helper.
 */
#include "mind/chat/MindChatRichExport.h"

#include <QStringList>

namespace murmela::MindChatRichExport {

namespace {

QString quoted(QString field)
{
    // Doubling comes before the outer quotes go on, or those would be doubled too: a"b becomes
    // "a""b".
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

} // namespace

QString tableCsv(const MindArtifactParse::TableSpec &table)
{
    QStringList lines;
    QStringList header;
    for (const QString &column : table.columns)
        header.append(quoted(column));
    lines.append(header.join(u','));
    for (const QStringList &row : table.rows) {
        QStringList fields;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            fields.append(quoted(i < row.size() ? row.at(i) : QString()));
        lines.append(fields.join(u','));
    }
    return lines.join(u'\n');
}

} // namespace murmela::MindChatRichExport
