#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace murmela::test {

class FakeService;

// The account service's copies of the dictionary, the snippets and the dictation history, served
// by a FakeService at "<prefix>/sync/dictionary", "/sync/snippets" and "/sync/history" (GET and
// PUT). An accepted whole-list push takes the pushed items and answers the next version; a history
// push adds its items. Tests change the copies and the answers through the public members.
class FakeSyncDomains final
{
public:
    struct Domain
    {
        qint64 version = 0;
        QJsonArray items;
        // Status of a push answer; anything but 200 leaves the copy as it was.
        int putStatus = 200;
        // When set, the push answer's body as given (the copy is left as it was).
        std::optional<QByteArray> putBody;
        // When set, the body of every GET answer in place of the copy.
        std::optional<QByteArray> getBody;
        // The "conflicts" of an accepted push answer; undefined leaves the key out.
        QJsonValue conflicts = QJsonValue(QJsonValue::Undefined);
        // The next accepted push is taken in, but its answer is lost on the way (502).
        bool loseNextAnswer = false;
    };

    explicit FakeSyncDomains(FakeService &service, const QString &prefix = {});

    Domain dictionary;
    Domain snippets;
    Domain history;

    // Serves `domain` (not owned) at `path` of `service` as above; a push that `appends` adds its
    // items instead of taking them.
    static void route(FakeService &service, const QString &path, Domain *domain, bool appends = false);
};

} // namespace murmela::test
