#pragma once

#include <optional>
#include <vector>

#include <QCache>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include "clipboard/ClipboardEntry.h"

class QPainter;

namespace murmela {

// A row's preview laid out in at most two lines, the second cut with an ellipsis, for the text,
// width and font it holds.
struct ClipboardPreviewLayout
{
    QString text;
    int width = -1;
    QFont font;
    QTextLayout layout;
    QString elidedTail;
    int height = 0;
};

// One entry of the library's list as two lines: its kind, highlighted preview and pin mark, then
// where and when it was copied, its kind, its uses and first two tags. Display only.
class ClipboardListRow final
{
public:
    // `preview`: the entry's preview when the caller has it already.
    ClipboardListRow(ClipboardEntry entry, QString searchQuery, std::optional<QString> preview = std::nullopt);

    const ClipboardEntry &entry() const { return m_entry; }
    QString kindSymbol() const;
    const QString &preview() const { return m_preview; }
    bool showsPin() const { return m_entry.isPinned; }
    // The second line's items, in order.
    QStringList metadata(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // The font its preview is drawn in, for a row drawn in `font`.
    static QFont previewFont(const QFont &font);
    // The width a row `rowWidth` wide lays its preview out at, for its height and its paint alike.
    static int previewWidth(int rowWidth);
    // A row's height for a preview laid out `previewHeight` tall, or `lines` lines tall.
    static int height(int previewHeight, const QFont &font);
    static int previewHeight(int lines, const QFont &font);

    // `kept` as for paint(): the preview's layout, kept for the row's paint.
    QSize sizeHint(int width, const QFont &font, ClipboardPreviewLayout *kept = nullptr) const;
    // `kept`: the layout of an earlier paint, used when it is still this row's and laid out again
    // into it when not.
    void paint(QPainter &painter, const QRect &rect, const QPalette &palette, const QFont &font,
        ClipboardPreviewLayout *kept = nullptr) const;

private:
    void layOutIfStale(ClipboardPreviewLayout &preview, const QFont &font, int width) const;

    ClipboardEntry m_entry;
    QString m_searchQuery;
    QString m_preview;
};

// Draws the list model's rows: entries as ClipboardListRow, day headings in bold.
class ClipboardListRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Kept per entry for the width and font it was laid out at: a search that lists the same
    // entries again does not lay out their previews again. A preview whose width its characters
    // tell, well short of the line or well past it, is not laid out at all: the view asks for the
    // height of every row it has, and only the shown ones are painted.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ClipboardPreviewLayout *keptLayout(const QString &entryID) const;
    // The preview's lines at `width` when the sum of its characters' advances decides them.
    std::optional<int> estimatedLines(const QString &preview, const QFont &font, int width) const;

    mutable QHash<QString, QSize> m_sizes;
    // The advances of the characters the estimate knows, in the preview font of m_sizesFont; 0 for
    // one not asked yet.
    mutable std::vector<qreal> m_advances;
    // A row's height with a preview of one and of two lines, in m_sizesFont; 0 until asked.
    mutable int m_lineHeights[2] = {0, 0};
    // The shown rows' previews as laid out, by entry: each paint of a row (a selection, a scroll,
    // a search's rows again) would otherwise shape its text again.
    mutable QCache<QString, ClipboardPreviewLayout> m_layouts {200};
    mutable int m_sizesWidth = -1;
    mutable QFont m_sizesFont;
};

} // namespace murmela
