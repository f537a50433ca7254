#include "sync/WholeListSync.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include "account/AccountHttp.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/transforms/CustomTransform.h"
#include "sync/DomainRequest.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"
#include "sync/SyncWire.h"

namespace murmela {

namespace {

VoiceWorkflowStore *g_workflowStore = nullptr;

} // namespace

VoiceWorkflowStore *VoiceWorkflowStore::installed()
{
    return g_workflowStore;
}

void VoiceWorkflowStore::install(VoiceWorkflowStore *store)
{
    g_workflowStore = store;
}

} // namespace murmela

namespace murmela::SyncService {

namespace {

struct RemoteTransform
{
    QString id;
    QString name;
    QString prompt;
    std::optional<HotkeyBinding> shortcut;
    std::optional<bool> enabled;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using namespace json;
        using T = RemoteTransform;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("shortcut", &T::shortcut), field("enabled", &T::enabled), field("updated_at", &T::updatedAt)};
    }
};

struct RemoteWorkflow
{
    QString id;
    QString name;
    QString prompt;
    std::optional<bool> enabled;
    std::optional<bool> useLifeContext;
    std::optional<bool> appendToLife;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using namespace json;
        using T = RemoteWorkflow;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("enabled", &T::enabled), field("use_life_context", &T::useLifeContext),
            field("append_to_life", &T::appendToLife), field("updated_at", &T::updatedAt)};
    }
};

QString freshId(const QString &id)
{
    return id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : id;
}

struct TransformsDomain
{
    using Item = CustomTransform;
    using Remote = RemoteTransform;
    static constexpr const char *kPath = "/sync/transforms";
    static constexpr const char *kMarkKey = kTransformsSyncedKey;

    ConfigStore *store;

    QList<Item> load() const { return store->config().customTransforms.items; }
    qint64 cursor() const { return store->config().customTransformsVersion; }
    void save(const QList<Item> &items, std::optional<qint64> version) const
    {
        AppConfig &config = store->config();
        config.customTransforms.items = items;
        if (version)
            config.customTransformsVersion = *version;
        store->persist();
    }
    static Item local(const Remote &remote)
    {
        return {freshId(remote.id), remote.name, remote.prompt, remote.shortcut, remote.enabled.value_or(true),
            remote.updatedAt};
    }
    static QJsonObject wire(const Item &item)
    {
        QJsonObject object {{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name},
            {QStringLiteral("prompt"), item.prompt}, {QStringLiteral("enabled"), item.enabled}};
        if (item.shortcut)
            object.insert(QStringLiteral("shortcut"), json::encode(*item.shortcut));
        if (item.updatedAt)
            object.insert(QStringLiteral("updated_at"), *item.updatedAt);
        return object;
    }
};

struct WorkflowsDomain
{
    using Item = VoiceWorkflow;
    using Remote = RemoteWorkflow;
    static constexpr const char *kPath = "/sync/workflows";
    static constexpr const char *kMarkKey = kWorkflowsSyncedKey;

    VoiceWorkflowStore *store;

    QList<Item> load() const { return store->load(); }
    qint64 cursor() const { return store->version(); }
    void save(const QList<Item> &items, std::optional<qint64> version) const { store->save(items, version); }
    static Item local(const Remote &remote)
    {
        return {freshId(remote.id), remote.name, remote.prompt, remote.enabled.value_or(true),
            remote.useLifeContext.value_or(false), remote.appendToLife.value_or(false),
            remote.updatedAt.value_or(Request::wireDate(QDateTime::currentDateTimeUtc()))};
    }
    static QJsonObject wire(const Item &item)
    {
        // Both switches go out also when off, so that turning one off reaches the service.
        return {{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name},
            {QStringLiteral("prompt"), item.prompt}, {QStringLiteral("enabled"), item.enabled},
            {QStringLiteral("updated_at"), item.updatedAt}, {QStringLiteral("use_life_context"), item.useLifeContext},
            {QStringLiteral("append_to_life"), item.appendToLife}};
    }
};

// The list as the service last confirmed it: a digest (no user text is kept) and its ids.
struct ConfirmedList
{
    QString digest;
    QStringList ids;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {fieldOr("digest", &ConfirmedList::digest), fieldOr("ids", &ConfirmedList::ids)};
    }
};

template <typename Item> ConfirmedList confirmedOf(const QList<Item> &items)
{
    const QByteArray bytes = QJsonDocument(json::encodeValue(items).toArray()).toJson(QJsonDocument::Compact);
    ConfirmedList confirmed {
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), {}};
    for (const Item &item : items)
        confirmed.ids.append(item.id);
    return confirmed;
}

// Never confirmed: the empty list, so that a list kept before the first pass counts as the user's.
ConfirmedList readConfirmed(const char *key)
{
    const std::optional<QJsonObject> object
        = json::parseObject(UserDefaults::shared().stringValue(QLatin1String(key)).toUtf8());
    const std::optional<ConfirmedList> stored = object ? json::decode<ConfirmedList>(*object) : std::nullopt;
    return stored.value_or(confirmedOf(QList<VoiceWorkflow>()));
}

template <typename Item> void writeConfirmed(const char *key, const QList<Item> &items)
{
    const QJsonObject object = json::encode(confirmedOf(items));
    UserDefaults::shared().setValue(
        QLatin1String(key), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// The local list with what the service holds that was never here: added on another device since.
template <typename D>
QList<typename D::Item> unite(
    const QList<typename D::Item> &local, const QList<typename D::Remote> &remote, const QStringList &confirmedIds)
{
    QSet<QString> known(confirmedIds.cbegin(), confirmedIds.cend());
    for (const typename D::Item &item : local)
        known.insert(item.id);
    QList<typename D::Item> united = local;
    for (const typename D::Remote &item : remote) {
        if (!item.id.isEmpty() && known.contains(item.id))
            continue;
        known.insert(item.id);
        united.append(D::local(item));
    }
    return united;
}

template <typename D> QCoro::Task<int> wholeListPass(QString baseURL, QString token, D domain)
{
    const QUrl url = Request::address(baseURL, QLatin1String(D::kPath));
    if (!url.isValid())
        co_return 0;
    QCoro::Task<std::optional<RemoteList<typename D::Remote>>> fetching
        = DomainRequest::fetch<RemoteList<typename D::Remote>>(url, token);
    const std::optional<RemoteList<typename D::Remote>> downloaded = co_await std::move(fetching);
    if (!downloaded)
        co_return 0;
    const RemoteList<typename D::Remote> &remote = *downloaded;

    QList<typename D::Item> local = domain.load();
    const qint64 cursor = domain.cursor();
    const ConfirmedList confirmed = readConfirmed(D::kMarkKey);
    const bool changed = confirmedOf(local).digest != confirmed.digest;
    if (!changed && (cursor < remote.version || local.isEmpty())) {
        QList<typename D::Item> taken;
        for (const typename D::Remote &item : remote.items)
            taken.append(D::local(item));
        domain.save(taken, remote.version);
        writeConfirmed(D::kMarkKey, taken);
        co_return 0;
    }
    if (changed && cursor < remote.version) {
        QList<typename D::Item> united = unite<D>(local, remote.items, confirmed.ids);
        if (united.size() != local.size()) {
            domain.save(united, std::nullopt);
            local = std::move(united);
        }
    }

    QJsonArray items;
    for (const typename D::Item &item : local)
        items.append(D::wire(item));
    const QJsonObject push {{QStringLiteral("base_version"), remote.version}, {QStringLiteral("items"), items}};
    QCoro::Task<AccountHttp::Reply> sending = DomainRequest::sendJson("PUT", url, token, push);
    const AccountHttp::Reply reply = co_await std::move(sending);
    if (!reply.isSuccess())
        co_return 0;
    const std::optional<qint64> version = DomainRequest::answeredVersion(reply.body);
    if (!version)
        co_return 0;
    // Edits made while the push was out differ from what is confirmed and go with the next pass.
    domain.save(domain.load(), *version);
    writeConfirmed(D::kMarkKey, local);
    co_return 0;
}

QCoro::Task<int> noPass()
{
    co_return 0;
}

SyncLane &lane(int domain)
{
    static SyncLane lanes[2];
    return lanes[domain];
}

} // namespace

QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore *configStore)
{
    if (!configStore)
        co_return;
    SyncLane::Operation pass
        = [baseURL, token, configStore] { return wholeListPass(baseURL, token, TransformsDomain {configStore}); };
    QCoro::Task<int> running = lane(0).run(std::move(pass));
    co_await std::move(running);
}

QCoro::Task<void> syncWorkflows(QString baseURL, QString token)
{
    if (!VoiceWorkflowStore::installed())
        co_return;
    SyncLane::Operation pass = [baseURL, token] {
        VoiceWorkflowStore *store = VoiceWorkflowStore::installed();
        return store ? wholeListPass(baseURL, token, WorkflowsDomain {store}) : noPass();
    };
    QCoro::Task<int> running = lane(1).run(std::move(pass));
    co_await std::move(running);
}

} // namespace murmela::SyncService
