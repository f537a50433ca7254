#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

class ConfigStore;

// One voice workflow: a named prompt that dictation runs over the selection. The workflow store
// keeps it under these seven keys, each one required.
struct VoiceWorkflow
{
    QString id;
    QString name;
    QString prompt;
    bool enabled = true;
    bool useLifeContext = false;
    bool appendToLife = false;
    QString updatedAt; // ISO-8601 UTC text, sent as stored

    bool operator==(const VoiceWorkflow &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using T = VoiceWorkflow;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("enabled", &T::enabled), field("use_life_context", &T::useLifeContext),
            field("append_to_life", &T::appendToLife), field("updated_at", &T::updatedAt)};
    }
};

// Where the voice workflows and their sync cursor are kept. The voice library installs its store;
// until then there is none and the workflows are not synced. Any thread.
class VoiceWorkflowStore
{
public:
    virtual ~VoiceWorkflowStore() = default;

    // The stored list; empty when there is none or it does not decode.
    virtual QList<VoiceWorkflow> load() = 0;
    // The service's version the stored list corresponds to; 0 when never set.
    virtual qint64 version() = 0;
    // Stores the list and, when given, the version.
    virtual void save(const QList<VoiceWorkflow> &workflows, std::optional<qint64> version) = 0;
    // The enabled workflows of load(), in stored order.
    QList<VoiceWorkflow> enabledItems();

    // The installed store; none until the voice library installs one.
    static VoiceWorkflowStore *installed();
    // Installs `store` (not owned); nullptr removes it.
    static void install(VoiceWorkflowStore *store);
};

} // namespace murmela

// The custom transforms and the voice workflows (and the dictionary and the snippets, declared in
// SyncService.h), each exchanged with the service as one list under a version by one rule. A list
// unchanged since the service last confirmed it takes the service's copy when the service has
// moved on, and sends nothing when it has not. A changed list is sent whole (an emptied one as
// []); when the service moved on too, it first takes row by row what changed there only, a
// confirmed row missing on one side being a deletion, and a row changed on both sides keeps the
// local content (the dictionary and snippets list the service's row as a conflict). Throws on a
// transport failure or an unreadable download; a refused or unreadable push answer changes
// nothing. Main thread.
namespace murmela::SyncService {

// Does nothing without a configuration store.
QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore *configStore);
// Does nothing while no workflow store is installed.
QCoro::Task<void> syncWorkflows(QString baseURL, QString token);

// The user-defaults keys under which each list's last confirmed state is kept.
inline constexpr const char *kTransformsSyncedKey = "murmela.custom_transforms.synced";
inline constexpr const char *kWorkflowsSyncedKey = "murmela.voice_workflows.synced";
inline constexpr const char *kDictionarySyncedKey = "murmela.dictionary.synced";
inline constexpr const char *kSnippetsSyncedKey = "murmela.snippets.synced";

} // namespace murmela::SyncService
