#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// The account service's search over the user's synced notes. Stateless; answers the ids of the
// notes that match and never throws.
class NotesSearchClient final
{
public:
    NotesSearchClient() = delete;

    struct SearchError
    {
        enum class Kind { server, transport, invalidURL };
        Kind kind = Kind::transport;
        // The HTTP status of a server error.
        int status = 0;
        // The text of a transport error.
        QString message;

        bool operator==(const SearchError &) const = default;

        // The UI text: "notes.searchServerError" with the status, the transport's own message, or
        // "notes.searchError".
        QString localizedDescription() const;
    };

    // Either the set of ids or the error.
    struct Result
    {
        std::optional<QSet<QString>> ids;
        std::optional<SearchError> error;

        bool ok() const { return ids.has_value(); }
        static Result success(QSet<QString> ids) { return {std::move(ids), std::nullopt}; }
        static Result failure(SearchError error) { return {std::nullopt, std::move(error)}; }
    };

    static constexpr int kTimeoutMs = 60'000;

    // GET <base>/sync/notes/search?q=<trimmed>&limit=<limit> with the bearer token. A query of
    // fewer than two characters after trimming succeeds at once with no ids and sends nothing.
    static QCoro::Task<Result> searchIDs(QString query, QString baseURL, QString token, int limit);
};

} // namespace murmela
