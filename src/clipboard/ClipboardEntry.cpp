/*
 * Turns rows of the clipboard table into entries and derives the texts shown for them. readRow()
 * takes the columns by position and passes values that tend to repeat through the listing's
 * ClipboardRowTexts, while empty nullable columns become absent optionals. The preview and label
 * methods then work on the filled entry alone, apart from the localised texts they look up in the
 * language store.
 */
#include "clipboard/ClipboardEntry.h"

#include <cstring>

#include <QJsonArray>
#include <QJsonDocument>

#include "base/Graphemes.h"
#include "clipboard/ClipboardTimes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

namespace {

constexpr qsizetype kPreviewLength = 120;

// A column that holds an empty string comes out absent, exactly as NULL does.
std::optional<QString> presentText(QString text)
{
    // NULL reads as empty text: one read of the column, not a look at its type first.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// All or nothing: text that is not a JSON array, or an array with one element that is not a
// string, gives no tags. So ["a", 1] yields an empty list, not "a".
QStringList decodeTags(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("[]"))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList tags;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return {};
        tags.append(value.toString());
    }
    return tags;
}

} // namespace

bool isNewlineCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

qsizetype newlinePieceCount(const QString &text)
{
    // Starts at one for the piece before the first newline, so empty text gives 1 and "a\nb\n"
    // gives 3, the last piece being empty.
    qsizetype pieces = 1;
    for (QChar c : text) {
        if (isNewlineCharacter(c))
            ++pieces;
    }
    return pieces;
}

QString ClipboardEntry::preview() const
{
    // The trim serves only the test; the summary is returned as it is stored.
    if (summary && !summary->trimmed().isEmpty())
        return *summary;
    QString line = text.trimmed();
    // Newlines become spaces before pairs of spaces are joined, so that "a\n b" ends as "a b". The
    // joining is a single pass: four spaces in a row become two.
    line.replace(u'\n', u' ');
    line.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (graphemeCount(line) <= kPreviewLength)
        return line;
    // Cuts at cluster boundaries, since a cut at a plain index could split a surrogate pair or a
    // combined emoji. The line has more than 120 clusters here, so 117 steps stay inside it and
    // `position` ends as the UTF-16 offset after the 117th.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype position = 0;
    for (qsizetype i = 0; i < kPreviewLength - 3; ++i)
        position = finder.toNextBoundary();
    return line.left(position) + QChar(0x2026);
}

QString ClipboardEntry::sourceLabel() const
{
    if (sourceAppName) {
        const QString name = sourceAppName->trimmed();
        if (!name.isEmpty())
            return name;
    }
    return AppLanguageStore::shared().t(u"clipboard.unknownApp");
}

QString ClipboardRowTexts::text(int column, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // at() throws for a column outside 0 to 15, so a wider table needs a larger kColumns. The raw
    // bytes are the key, which lets a hit return the shared string without decoding UTF-8.
    std::vector<std::pair<QByteArray, QString>> &seen = m_seen.at(size_t(column));
    for (const auto &[known, text] : seen) {
        // Compared in place: the general comparison's set-up cost more than these short texts.
        if (known.size() == bytes.size() && std::memcmp(known.constData(), bytes.data(), size_t(bytes.size())) == 0)
            return text;
    }
    QString text = QString::fromUtf8(bytes);
    // A listing meets a few dozen values; past that each is converted on its own.
    if (seen.size() < 16)
        seen.emplace_back(bytes.toByteArray(), text);
    return text;
}

// The numbers follow the order of ClipboardDatabaseSchema::kColumns, and a change to one needs the
// same change to the other. Pass a fresh entry: aiTags is not reset when the column is empty or
// "[]".
void ClipboardEntry::readRow(const SQLiteRow &row, ClipboardEntry &entry, ClipboardRowTexts &shared)
{
    // One allocation for the three, not one each: a listing of 2,000 spent a quarter of its time
    // allocating and freeing them.
    row.texts({{0, &entry.id}, {1, &entry.text}, {2, &entry.textHash}});
    entry.copiedAt = ClipboardTimes::read(row.bytes(3));
    entry.sourceAppBundle = presentText(shared.text(4, row.bytes(4)));
    entry.sourceAppName = presentText(shared.text(5, row.bytes(5)));
    entry.charCount = row.int64(6);
    entry.lineCount = row.int64(7);
    // Looked up in the bytes: no text is made for the kind.
    const QByteArrayView kind = row.bytes(8);
    // A kind this enumeration does not know reads as plain text instead of failing the row.
    entry.contentKind
        = fromRaw<ClipboardContentKind>(QUtf8StringView(kind.data(), kind.size())).value_or(ClipboardContentKind::Text);
    entry.detectedLang = presentText(shared.text(9, row.bytes(9)));
    entry.useCount = row.int64(10);
    entry.isPinned = row.int64(11) != 0;
    entry.isSensitive = row.int64(12) != 0;
    entry.summary = presentText(row.text(13));
    if (const QByteArrayView tags = row.bytes(14); !tags.isEmpty() && tags != QByteArrayView("[]"))
        entry.aiTags = decodeTags(QString::fromUtf8(tags));
    entry.collectionID = presentText(shared.text(15, row.bytes(15)));
}

QString displayName(ClipboardContentKind kind)
{
    // The key is built from the raw value, so a new kind also needs its "clipboard.kind." text.
    return AppLanguageStore::shared().t(QString(QStringLiteral("clipboard.kind.") + toRaw(kind)));
}

const QList<ClipboardContentKind> &allClipboardContentKinds()
{
    // Written out by hand: a new enumerator appears here only when it is added.
    static const QList<ClipboardContentKind> kinds {ClipboardContentKind::Text, ClipboardContentKind::Link,
        ClipboardContentKind::Code, ClipboardContentKind::Email, ClipboardContentKind::Phone,
        ClipboardContentKind::Number, ClipboardContentKind::Address, ClipboardContentKind::Multiline};
    return kinds;
}

} // namespace murmela
