#pragma once

#include <QString>
#include <QStringList>

// The usage categories' names and symbols for the dashboard. Which category a dictation falls
// under is the dictation session's (InsightsAnalytics::category).
namespace murmela::InsightsCategoryMapper {

/// The six category keys, in their table's order.
const QStringList &keys();
/// The category's name in the UI language; an unknown key gives "other_tasks"'s.
QString displayName(const QString &category);
/// The category's symbol name ("cpu", "envelope", …); an unknown key gives "other_tasks"'s.
QString icon(const QString &category);

} // namespace murmela::InsightsCategoryMapper
