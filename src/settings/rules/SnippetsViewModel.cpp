#include "settings/rules/SnippetsViewModel.h"

namespace murmela {

namespace {

const RuleListBinding<SnippetEntry, SyncService::RemoteSnippet> kSnippets {&LocalDatabase::snippetEntries,
    &LocalDatabase::addSnippet, &LocalDatabase::deleteSnippet, &SnippetEntry::trigger, &SnippetEntry::expansion,
    &SyncService::RemoteSnippet::trigger, &SyncService::RemoteSnippet::expansion, SyncConflictStore::kSnippetsKey,
    &SyncConflictStore::clearSnippets, u"snippets.error.empty"};

} // namespace

SnippetsViewModel::SnippetsViewModel(LocalDatabase &database, QObject *parent)
    : BoundRuleListViewModel(database, kSnippets, parent)
{
}

SnippetsViewModel::SnippetsViewModel(QObject *parent)
    : SnippetsViewModel(LocalDatabase::shared(), parent)
{
}

} // namespace murmela

#include "moc_SnippetsViewModel.cpp"
