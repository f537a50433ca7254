#include "settings/rules/RuleListViewModel.h"

#include <algorithm>

#include "base/NotificationCenter.h"
#include "base/TextLines.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/SyncConflictStore.h"

namespace murmela {

RuleListViewModel::RuleListViewModel(QObject *parent)
    : QObject(parent)
{
}

void RuleListViewModel::observeConflicts()
{
    NotificationCenter::shared().observe(QString::fromLatin1(SyncConflictStore::kChangedNotification), this,
        [this](const QVariantMap &) { reloadConflicts(); });
}

void RuleListViewModel::setNewFirst(const QString &text)
{
    if (m_newFirst == text)
        return;
    m_newFirst = text;
    Q_EMIT fieldsChanged();
}

void RuleListViewModel::setNewSecond(const QString &text)
{
    if (m_newSecond == text)
        return;
    m_newSecond = text;
    Q_EMIT fieldsChanged();
}

void RuleListViewModel::reload()
{
    readEntries();
    Q_EMIT entriesChanged();
    reloadConflicts();
}

void RuleListViewModel::add()
{
    m_errorText.reset();
    if (store(m_newFirst, m_newSecond)) {
        m_newFirst.clear();
        m_newSecond.clear();
        Q_EMIT fieldsChanged();
        Q_EMIT errorTextChanged();
        reload();
        return;
    }
    const bool bothFilled = !withoutHiddenCharacters(m_newFirst).trimmed().isEmpty()
        && !withoutHiddenCharacters(m_newSecond).trimmed().isEmpty();
    m_errorText = bothFilled ? refusedErrorText() : AppLanguageStore::shared().t(emptyErrorKey());
    Q_EMIT errorTextChanged();
}

QString RuleListViewModel::refusedErrorText() const
{
    return AppLanguageStore::shared().t(emptyErrorKey());
}

void RuleListViewModel::deleteAt(QList<int> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const int count = int(rows().size());
    for (int position : positions) {
        if (position >= 0 && position < count)
            erase(position);
    }
    reload();
}

void RuleListViewModel::reloadConflicts()
{
    readConflicts();
    Q_EMIT conflictsChanged();
}

void RuleListViewModel::dismissConflicts()
{
    clearStoredConflicts();
    reloadConflicts();
}

} // namespace murmela

#include "moc_RuleListViewModel.cpp"
