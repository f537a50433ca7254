#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>

class QDialog;

// The clipboard views' texts that carry a number, a time or a symbol.
namespace murmela::ClipboardTexts {

// The UI text of `key` in the current UI language.
QString t(QStringView key);

// The UI text of `key` with its "%@" filled with `value` in the UI language's locale.
QString count(QStringView key, qint64 value);

// How long ago `moment` was, in abbreviated units from the string tables ("5 min ago").
QString relative(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTimeUtc());

// The desktop icon of a symbol name of the clipboard views; a null icon when the theme has none.
QIcon symbol(const QString &name);

// A sheet over its window: a dialog with a title and a close button (none to maximise it), as
// large as its content and no larger, modal to the window alone. Call once its layout is built.
void makeSheet(QDialog &sheet);

} // namespace murmela::ClipboardTexts

namespace murmela::ClipboardTexts {

// `text` as rich text with the search terms on a yellow background, line breaks kept.
QString highlightedHtml(const QString &text, const QString &query);

} // namespace murmela::ClipboardTexts
