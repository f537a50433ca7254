#pragma once

#include "storage/SnippetEntry.h"
#include "storage/SyncRecords.h"
#include "settings/rules/RuleListBinding.h"

namespace murmela {

// The snippets editor's state over the local database's snippets and their stored conflicts.
class SnippetsViewModel final : public BoundRuleListViewModel<SnippetEntry, SyncService::RemoteSnippet>
{
    Q_OBJECT

public:
    explicit SnippetsViewModel(LocalDatabase &database, QObject *parent = nullptr);
    explicit SnippetsViewModel(QObject *parent = nullptr);

    const QString &newTrigger() const { return newFirst(); }
    const QString &newExpansion() const { return newSecond(); }
};

} // namespace murmela
