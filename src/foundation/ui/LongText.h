#pragma once

#include <QString>
#include <QStringView>

class QDialog;
class QWidget;

// What a window lays out of a text a service sent: at most kShownChars of it, in pieces of at most
// kPieceChars (a run of a megabyte without a break, laid out whole, kept a window busy for
// minutes), and the whole in a window of its own when asked, in pieces too.
namespace murmela::LongText {

inline constexpr qsizetype kShownChars = 20000;
inline constexpr qsizetype kPieceChars = 2000;

// Where the piece of `text` that starts at `at` ends, at most kPieceChars on and never past `end`:
// after the last line break in reach, else after the last space, else at the limit (never between
// the halves of a surrogate pair).
qsizetype pieceEnd(QStringView text, qsizetype at, qsizetype end);
// How much of `text` a window lays out in place: kShownChars at most, never splitting a pair.
qsizetype shownLength(QStringView text);
// Whether `text` is longer than what is laid out in place.
inline bool isCut(QStringView text)
{
    return shownLength(text) < text.size();
}
// `text` with a line break after each piece that does not end in one, for a plain-text view,
// which lays out each paragraph whole.
QString inPieces(QStringView text);
// The line under a text shown in part, saying that a click opens it whole.
QString moreLine();
// Opens a window of its own, read only, showing `text` whole (in pieces), titled `title` (a plain
// title when empty); it goes when closed.
QDialog *showWhole(QWidget *parent, const QString &title, const QString &text);

} // namespace murmela::LongText
