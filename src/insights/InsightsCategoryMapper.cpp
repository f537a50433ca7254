/*
 * Looks categories up in one constant table that holds their keys, name keys and symbols; names
 * are translated at each call, so they follow the current language.
 */
#include "insights/InsightsCategoryMapper.h"

#include <array>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::InsightsCategoryMapper {

namespace {

struct Category
{
    const char *key;
    const char16_t *nameKey;
    const char *icon;
};

// "other_tasks" has to stay last: find() returns the last row for a key it does not know. The
// order of the rows is also the order of keys().
constexpr std::array<Category, 6> kCategories {{
    {"ai_prompts", u"insights.category.aiPrompts", "cpu"},
    {"emails", u"insights.category.emails", "envelope"},
    {"work_messages", u"insights.category.workMessages", "bubble.left.and.bubble.right"},
    {"personal_messages", u"insights.category.personalMessages", "bubble.left.and.bubble.right"},
    {"documents", u"insights.category.documents", "doc.text"},
    {"other_tasks", u"insights.category.otherTasks", "infinity"},
}};

// The reference points into the constant table, so it stays valid. An empty or unknown key such as
// "calendar" gives the last row.
const Category &find(const QString &key)
{
    for (const Category &category : kCategories) {
        if (key == QLatin1String(category.key))
            return category;
    }
    return kCategories.back();
}

} // namespace

const QStringList &keys()
{
    // Built on the first call and kept, so callers may hold on to the reference.
    static const QStringList all = [] {
        QStringList list;
        for (const Category &category : kCategories)
            list.append(QString::fromLatin1(category.key));
        return list;
    }();
    return all;
}

QString displayName(const QString &category)
{
    return AppLanguageStore::shared().t(find(category).nameKey);
}

QString icon(const QString &category)
{
    return QString::fromLatin1(find(category).icon);
}

} // namespace murmela::InsightsCategoryMapper
