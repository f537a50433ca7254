#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "clipboard/ClipboardLibraryState.h"

namespace murmela {

class SQLiteRow;

// The texts that repeat from row to row of a listing (the application, its name, the language,
// the collection): the entries share one copy of each value a column holds instead of converting
// it anew.
class ClipboardRowTexts final
{
public:
    // The text of the column's bytes; empty bytes read as the null text.
    QString text(int column, QByteArrayView bytes);

private:
    static constexpr int kColumns = 16;
    std::array<std::vector<std::pair<QByteArray, QString>>, kColumns> m_seen;
};

// One remembered plain-text copy of the clipboard history, as a row of clipboard_entries.
struct ClipboardEntry
{
    // Read from the database, the id, the text and the hash share one allocation: whatever keeps
    // an id long after its entry (a cache by id) keeps a copy of it instead.
    QString id;
    QString text;
    QString textHash;
    QDateTime copiedAt;
    std::optional<QString> sourceAppBundle;
    std::optional<QString> sourceAppName;
    qint64 charCount = 0;
    qint64 lineCount = 1;
    ClipboardContentKind contentKind = ClipboardContentKind::Text;
    std::optional<QString> detectedLang;
    qint64 useCount = 0;
    bool isPinned = false;
    bool isSensitive = false;
    std::optional<QString> summary;
    QStringList aiTags;
    std::optional<QString> collectionID;

    // The summary when it holds more than white space, else the text on one line; at most 120
    // user-perceived characters (117 and an ellipsis when cut).
    QString preview() const;
    // The trimmed source application name, or the localised unknown-application text.
    QString sourceLabel() const;

    // Fills `entry` from a row read with every column in the table's order; `shared` is the
    // listing's, for the texts that repeat from row to row.
    static void readRow(const SQLiteRow &row, ClipboardEntry &entry, ClipboardRowTexts &shared);

    friend bool operator==(const ClipboardEntry &, const ClipboardEntry &) = default;
};

inline size_t qHash(const ClipboardEntry &entry, size_t seed = 0)
{
    return qHash(entry.id, seed);
}

// LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
bool isNewlineCharacter(QChar c);
// The user-perceived characters (extended grapheme clusters) of `text`.
qsizetype graphemeCount(const QString &text);
// The pieces of `text` cut at every newline character, at least 1.
qsizetype newlinePieceCount(const QString &text);

// The label of a kind, in the current UI language.
QString displayName(ClipboardContentKind kind);
// The eight kinds in their declaration order.
const QList<ClipboardContentKind> &allClipboardContentKinds();

} // namespace murmela
