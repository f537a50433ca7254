#include "mind/records/CollectionRecords.h"

namespace murmela::MindClient {

namespace {

// Unicode space separators and tabs; not line breaks, which QString::trimmed() would take too.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SaveSmartCollectionBody SaveSmartCollectionBody::from(
    const QString &title, const QString &filterType, const QString &filterValue, const QString &notebookID)
{
    return {trimmedOfSpaces(title), filterType, trimmedOfSpaces(filterValue), trimmedOfSpaces(notebookID)};
}

} // namespace murmela::MindClient
