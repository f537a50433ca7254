#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace murmela::test {

class FakeService;

// The account service's preference domains, served by a FakeService under `prefix`: GET
// "/sync/preferences" answers the flat record (every domain's keys merged), GET
// "/sync/preferences/domains" the domains by name, and PUT "/sync/preferences/domains/<name>"
// merges its patch into that domain. Tests change the copies and the answers through the members.
class FakePreferenceDomains final
{
public:
    explicit FakePreferenceDomains(FakeService &service, const QString &prefix = {});

    QMap<QString, QJsonObject> domains;
    // Status of a domain's PUT answer; absent is 200. Anything but 2xx leaves the domain as it was.
    QHash<QString, int> putStatus;
    // The flat record's status, and its body in place of the merged domains when set.
    int recordStatus = 200;
    std::optional<QByteArray> recordBody;
    // The domains reply's status, and its body in place of the domains when set.
    int domainsStatus = 200;
    std::optional<QByteArray> domainsBody;
    // Serve the mind domain as the JSON text of its object, as some service versions do.
    bool mindAsText = false;

    // Every domain's keys in one object, as the record answers them.
    QJsonObject record() const;
};

} // namespace murmela::test
