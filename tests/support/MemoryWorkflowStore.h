#pragma once

#include "sync/WholeListSync.h"

namespace murmela::test {

// A voice workflow store held in memory, for the whole-list sync tests.
class MemoryWorkflowStore final : public VoiceWorkflowStore
{
public:
    QList<VoiceWorkflow> load() override { return workflows; }
    qint64 version() override { return cursor; }
    void save(const QList<VoiceWorkflow> &list, std::optional<qint64> stored) override
    {
        workflows = list;
        if (stored)
            cursor = *stored;
    }

    QList<VoiceWorkflow> workflows;
    qint64 cursor = 0;
};

} // namespace murmela::test
