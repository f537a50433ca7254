#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

// The insights texts with values: a key's text with its placeholders filled, numbers written in
// the UI language's locale, except the dashboard's word counts (formatNumber).
namespace murmela::InsightsTexts {

/// The text of `key` in the UI language.
QString t(QStringView key);
/// The locale of the current UI language's code.
QLocale uiLocale();
/// `value` with the UI language's digits and grouping.
QString number(qint64 value);
/// The text of `key` with its "%@" placeholders taken by `arguments` in order.
QString filled(QStringView key, const QStringList &arguments);
/// The text of `key` in the plural form for `count`, the count written as number() does.
QString count(QStringView key, qint64 count);
/// The dashboard's word counts: digits grouped in threes by one space (1 234 567).
QString formatNumber(qint64 value);
/// A dictation time as whole minutes (at least one), or hours and minutes from an hour on.
QString formatDuration(qint64 milliseconds);

} // namespace murmela::InsightsTexts
