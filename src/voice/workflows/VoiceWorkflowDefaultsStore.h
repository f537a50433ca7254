#pragma once

#include "sync/WholeListSync.h"

namespace murmela {

// The account's voice workflows in the user defaults: "murmela.voice_workflows.items" holds a
// bare JSON array of the seven-key objects, "murmela.voice_workflows.version" the account's
// version of the list. Keeps nothing itself; any thread.
class VoiceWorkflowDefaultsStore final : public VoiceWorkflowStore
{
public:
    static constexpr const char *kItemsKey = "murmela.voice_workflows.items";
    static constexpr const char *kVersionKey = "murmela.voice_workflows.version";

    // The stored list; empty when there is none or any object of it lacks a key or has a value of
    // the wrong type. The stored data stays as it is then.
    QList<VoiceWorkflow> load() override;
    // 0 when absent.
    qint64 version() override;
    // Replaces the list; writes the version when given, and keeps the stored one otherwise.
    void save(const QList<VoiceWorkflow> &workflows, std::optional<qint64> version) override;
};

} // namespace murmela
