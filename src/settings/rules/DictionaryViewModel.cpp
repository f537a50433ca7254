/*
 * Ties the generic pair list to the dictionary's table and its stored conflicts through one
 * constant binding, and words the error for a refused pair. Reading, adding and deleting run in
 * the base class through that binding.
 */
#include "settings/rules/DictionaryViewModel.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

// Filled by position. The word and replacement members share a type, so swapping them would
// compile and silently exchange the two columns.
const RuleListBinding<DictionaryEntry, SyncService::RemoteItem> kDictionary {&LocalDatabase::shownDictionaryEntries,
    &LocalDatabase::addDictionary, &LocalDatabase::deleteDictionaryEntry, &DictionaryEntry::word,
    &DictionaryEntry::replacement, &SyncService::RemoteItem::word, &SyncService::RemoteItem::replacement,
    SyncConflictStore::kDictionaryKey, &SyncConflictStore::clearDictionary, u"dict.error.empty"};

} // namespace

DictionaryViewModel::DictionaryViewModel(LocalDatabase &database, QObject *parent)
    : BoundRuleListViewModel(database, kDictionary, parent)
{
}

// The limits fill the placeholders in this order: the word's first, then the replacement's. They
// come from DictionaryEntry, so the message follows a change there.
QString DictionaryViewModel::refusedErrorText() const
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"dict.error.tooLong"),
        {QString::number(DictionaryEntry::kMaxWordLength), QString::number(DictionaryEntry::kMaxReplacementLength)});
}

// Uses the process's shared database; the other constructor takes a given one.
DictionaryViewModel::DictionaryViewModel(QObject *parent)
    : DictionaryViewModel(LocalDatabase::shared(), parent)
{
}

} // namespace murmela

#include "moc_DictionaryViewModel.cpp"
