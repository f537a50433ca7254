#include "clipboard/ClipboardEntry.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/Graphemes.h"
#include "clipboard/ClipboardTimes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

namespace {

constexpr qsizetype kPreviewLength = 120;

std::optional<QString> presentText(const SQLiteRow &row, int column, ClipboardRowTexts *shared = nullptr)
{
    // NULL reads as empty text: one read of the column, not a look at its type first.
    QString text = shared ? shared->text(row.bytes(column)) : row.text(column);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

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
    qsizetype pieces = 1;
    for (QChar c : text) {
        if (isNewlineCharacter(c))
            ++pieces;
    }
    return pieces;
}

QString ClipboardEntry::preview() const
{
    if (summary && !summary->trimmed().isEmpty())
        return *summary;
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    line.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (graphemeCount(line) <= kPreviewLength)
        return line;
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

QString ClipboardRowTexts::text(QByteArrayView bytes)
{
    for (const auto &[seen, text] : m_seen) {
        if (seen == bytes)
            return text;
    }
    QString text = QString::fromUtf8(bytes);
    // A listing meets a few dozen of them; past that each is converted on its own.
    if (m_seen.size() < 64)
        m_seen.emplace_back(bytes.toByteArray(), text);
    return text;
}

ClipboardEntry ClipboardEntry::fromRow(const SQLiteRow &row, ClipboardRowTexts *shared)
{
    ClipboardEntry entry;
    entry.id = row.text(0);
    entry.text = row.text(1);
    entry.textHash = row.text(2);
    entry.copiedAt = ClipboardTimes::read(row.bytes(3));
    entry.sourceAppBundle = presentText(row, 4, shared);
    entry.sourceAppName = presentText(row, 5, shared);
    entry.charCount = row.int64(6);
    entry.lineCount = row.int64(7);
    entry.contentKind = fromRaw<ClipboardContentKind>(shared ? shared->text(row.bytes(8)) : row.text(8))
                            .value_or(ClipboardContentKind::Text);
    entry.detectedLang = presentText(row, 9, shared);
    entry.useCount = row.int64(10);
    entry.isPinned = row.int64(11) != 0;
    entry.isSensitive = row.int64(12) != 0;
    entry.summary = presentText(row, 13);
    if (const QByteArrayView tags = row.bytes(14); !tags.isEmpty() && tags != QByteArrayView("[]"))
        entry.aiTags = decodeTags(QString::fromUtf8(tags));
    entry.collectionID = presentText(row, 15, shared);
    return entry;
}

QString displayName(ClipboardContentKind kind)
{
    return AppLanguageStore::shared().t(QString(QStringLiteral("clipboard.kind.") + toRaw(kind)));
}

const QList<ClipboardContentKind> &allClipboardContentKinds()
{
    static const QList<ClipboardContentKind> kinds {ClipboardContentKind::Text, ClipboardContentKind::Link,
        ClipboardContentKind::Code, ClipboardContentKind::Email, ClipboardContentKind::Phone,
        ClipboardContentKind::Number, ClipboardContentKind::Address, ClipboardContentKind::Multiline};
    return kinds;
}

} // namespace murmela
