#include "settings/rules/DictionaryViewModel.h"

namespace murmela {

namespace {

const RuleListBinding<DictionaryEntry, SyncService::RemoteItem> kDictionary {&LocalDatabase::dictionaryEntries,
    &LocalDatabase::addDictionary, &LocalDatabase::deleteDictionaryEntry, &DictionaryEntry::word,
    &DictionaryEntry::replacement, &SyncService::RemoteItem::word, &SyncService::RemoteItem::replacement,
    SyncConflictStore::kDictionaryKey, &SyncConflictStore::clearDictionary, u"dict.error.empty"};

} // namespace

DictionaryViewModel::DictionaryViewModel(LocalDatabase &database, QObject *parent)
    : BoundRuleListViewModel(database, kDictionary, parent)
{
}

DictionaryViewModel::DictionaryViewModel(QObject *parent)
    : DictionaryViewModel(LocalDatabase::shared(), parent)
{
}

} // namespace murmela

#include "moc_DictionaryViewModel.cpp"
