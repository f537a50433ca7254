#pragma once

#include "storage/DictionaryEntry.h"
#include "storage/SyncRecords.h"
#include "settings/rules/RuleListBinding.h"

namespace murmela {

// The dictionary screen's state over the local database's dictionary and its stored conflicts.
class DictionaryViewModel final : public BoundRuleListViewModel<DictionaryEntry, SyncService::RemoteItem>
{
    Q_OBJECT

public:
    explicit DictionaryViewModel(LocalDatabase &database, QObject *parent = nullptr);
    explicit DictionaryViewModel(QObject *parent = nullptr);

    const QString &newWord() const { return newFirst(); }
    const QString &newReplacement() const { return newSecond(); }

protected:
    QString refusedErrorText() const override;
};

} // namespace murmela
