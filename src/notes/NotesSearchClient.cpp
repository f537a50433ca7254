/*
 * Answers a search with an invalidURL failure whatever its arguments; an error's description is
 * its message unchanged.
 */
#include "notes/NotesSearchClient.h"

namespace murmela {

QString NotesSearchClient::SearchError::localizedDescription() const
{
    return message;
}

QCoro::Task<NotesSearchClient::Result> NotesSearchClient::searchIDs(QString, QString, QString, int)
{
    co_return Result::failure({SearchError::Kind::invalidURL, 0, {}});
}

} // namespace murmela
