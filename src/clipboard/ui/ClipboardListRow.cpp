/*
 * Draws and measures the rows of the clipboard list, with height and paint sharing one geometry so
 * that they agree. The delegate's sizeHint answers from a cache of sizes, else from an estimate
 * based on character widths, else from a real text layout. Its paint builds a row for the entry,
 * draws it with a layout kept per entry, then compares the laid-out height with the cached one and
 * corrects the cache when they differ. The caches are mutable members filled from const methods,
 * and the cached sizes hold for one width and font at a time.
 */
#include "clipboard/ui/ClipboardListRow.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "clipboard/ClipboardSearchHighlight.h"
#include "clipboard/ui/ClipboardLibraryListModel.h"
#include "clipboard/ui/ClipboardTexts.h"

namespace murmela {

namespace {

constexpr int kKindColumn = 14;
constexpr int kGap = 6;
constexpr int kInset = 2;
constexpr int kLineGap = 4;
constexpr int kPinWidth = 10;

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.92);
    return font;
}

QFont caption2Font(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.84);
    return font;
}

// Where a row draws: its height and its paint lay the preview out at the one width this gives.
struct RowGeometry
{
    // The horizontal values do not depend on the rect's height, so previewWidth() can pass a rect
    // one pixel high. For a rect 320 wide at 0, inner runs from 6 to 313, previewX is 6 + 14 + 6 =
    // 26 and previewWidth is 313 - 26 - 6 - 10 = 271. The pin's room is taken off whether or not
    // the entry is pinned, so pinning does not change the wrap or the height.
    explicit RowGeometry(const QRect &rect)
        : inner(rect.adjusted(6, kInset + 3, -6, -kInset))
        , previewX(inner.x() + kKindColumn + kGap)
        , previewWidth(inner.right() - previewX - kGap - kPinWidth)
    {
    }
    QRect inner;
    int previewX;
    int previewWidth;
};

// Text, width and font are stored beside the layout because layOutIfStale() compares against them
// to decide on reuse.
void layOutPreview(ClipboardPreviewLayout &out, const QString &text, const QFont &font, int width)
{
    out.text = text;
    out.width = width;
    out.font = font;
    out.elidedTail.clear();
    out.layout.clearLayout();
    out.layout.setText(text);
    out.layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout.setTextOption(option);
    out.layout.beginLayout();
    const QFontMetrics metrics(font);
    qreal y = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = out.layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The second line is cut when text remains after it: if it starts at 40 and is 38 long in
        // a text of 100, it ends at 78, and everything from 40 on is elided to the width. An empty
        // tail means that the whole text fitted.
        if (i == 1 && line.textStart() + line.textLength() < text.size())
            out.elidedTail = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    out.layout.endLayout();
    out.height = int(std::ceil(y));
}

} // namespace

// Members are initialised in declaration order, so m_entry is already filled when m_preview falls
// back to m_entry.preview(); the `entry` parameter has been moved from by then.
ClipboardListRow::ClipboardListRow(ClipboardEntry entry, QString searchQuery, std::optional<QString> preview)
    : m_entry(std::move(entry))
    , m_searchQuery(std::move(searchQuery))
    , m_preview(preview ? std::move(*preview) : m_entry.preview())
{
}

QString ClipboardListRow::kindSymbol() const
{
    return ClipboardSidebarFilter::contentKind(m_entry.contentKind).systemImage();
}

QStringList ClipboardListRow::metadata(const QDateTime &now) const
{
    QStringList items {
        m_entry.sourceLabel(), ClipboardTexts::relative(m_entry.copiedAt, now), displayName(m_entry.contentKind)};
    // The optional items are left out rather than left blank: an entry with no uses and the tags
    // a, b and c ends with its kind and then "a, b".
    if (m_entry.useCount >= 1)
        items.append(ClipboardTexts::count(u"clipboard.usedCount", m_entry.useCount));
    if (!m_entry.aiTags.isEmpty())
        items.append(m_entry.aiTags.mid(0, 2).join(QStringLiteral(", ")));
    return items;
}

QFont ClipboardListRow::previewFont(const QFont &font)
{
    return captionFont(font);
}

int ClipboardListRow::previewWidth(int rowWidth)
{
    return RowGeometry(QRect(0, 0, rowWidth, 1)).previewWidth;
}

// Must agree with where paint() puts the metadata. A preview 30 tall over metadata 12 tall gives 2
// + 30 + 4 + 12 + 2 + 6 = 56, while paint() starts 5 below the top and ends the metadata at 5 + 30
// + 4 + 12 = 51. The max reserves one caption line for a preview that is shorter than that.
int ClipboardListRow::height(int previewHeight, const QFont &font)
{
    const int metaHeight = QFontMetrics(caption2Font(font)).height();
    return kInset + std::max(previewHeight, QFontMetrics(captionFont(font)).height()) + kLineGap + metaHeight + kInset
        + 6;
}

// Predicts the sum layOutPreview() would reach, so it uses ascent plus descent without leading and
// rounds up once at the end: at 14.3 a line, two lines give 29, not 30.
int ClipboardListRow::previewHeight(int lines, const QFont &font)
{
    const QFontMetricsF metrics(captionFont(font));
    return int(std::ceil(lines * (metrics.ascent() + metrics.descent())));
}

QSize ClipboardListRow::sizeHint(int width, const QFont &font, ClipboardPreviewLayout *kept) const
{
    ClipboardPreviewLayout own;
    ClipboardPreviewLayout &preview = kept ? *kept : own;
    layOutIfStale(preview, font, previewWidth(width));
    return {width, height(preview.height, font)};
}

void ClipboardListRow::layOutIfStale(ClipboardPreviewLayout &preview, const QFont &font, int width) const
{
    const QFont previewFont = captionFont(font);
    // A new layout has width -1 and so counts as stale. The search query is not compared, because
    // highlights are passed in when drawing and are not part of the layout.
    if (preview.width != width || preview.text != m_preview || preview.font != previewFont)
        layOutPreview(preview, m_preview, previewFont, width);
}

void ClipboardListRow::paint(QPainter &painter, const QRect &rect, const QPalette &palette, const QFont &font,
    ClipboardPreviewLayout *kept) const
{
    painter.save();
    const RowGeometry geometry(rect);
    const QRect &inner = geometry.inner;
    // On a selected row the host passes the highlighted text colour as Text.
    const QColor secondary = palette.color(QPalette::Text) == palette.color(QPalette::HighlightedText)
        ? palette.color(QPalette::HighlightedText)
        : palette.color(QPalette::PlaceholderText);

    const QIcon icon = ClipboardTexts::symbol(kindSymbol());
    const QFont small = caption2Font(font);
    const int iconSize = QFontMetrics(small).height();
    if (!icon.isNull())
        icon.paint(&painter, QRect(inner.x(), inner.y(), kKindColumn, iconSize));

    const int previewX = geometry.previewX;
    const int previewWidth = geometry.previewWidth;
    ClipboardPreviewLayout own;
    ClipboardPreviewLayout &preview = kept ? *kept : own;
    layOutIfStale(preview, font, previewWidth);
    painter.setPen(palette.color(QPalette::Text));
    const auto formats
        = ClipboardSearchHighlight::formats(this->preview(), m_searchQuery, palette.color(QPalette::Text));
    const QPointF origin(previewX, inner.y());
    // The layout holds the uncut text, so a cut second line cannot be drawn from it. The first
    // line is drawn from the layout and the tail as a plain string at the second line's place,
    // which needs the caption font set on the painter.
    if (preview.elidedTail.isEmpty()) {
        preview.layout.draw(&painter, origin, QList<QTextLayout::FormatRange>(formats.begin(), formats.end()));
    } else {
        preview.layout.lineAt(0).draw(&painter, origin);
        painter.setFont(captionFont(font));
        const QTextLine second = preview.layout.lineAt(1);
        painter.drawText(QRectF(previewX, inner.y() + second.y(), previewWidth, second.height()),
            Qt::AlignLeft | Qt::AlignTop, preview.elidedTail);
    }
    if (showsPin()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 149, 0));
        painter.drawEllipse(QRectF(inner.right() - kPinWidth + 2, inner.y() + 3, 7, 7));
    }

    painter.setFont(small);
    painter.setPen(secondary);
    // Uses the same max as height(), so a preview shorter than a caption line still leaves the
    // metadata where the row's height expects it.
    const int metaY = inner.y() + std::max(preview.height, QFontMetrics(captionFont(font)).height()) + kLineGap;
    int x = previewX;
    const QFontMetrics metrics(small);
    // In a row 320 wide, items of 100, 90 and 120 start at 26, 132 and 228. The third has 313 -
    // 228 = 85 left and is elided to that; x then passes the end and the loop stops.
    for (const QString &item : metadata()) {
        const int w = metrics.horizontalAdvance(item);
        if (x >= inner.right())
            break;
        // Only an item past the row's end is shaped again to be cut.
        painter.drawText(QRect(x, metaY, inner.right() - x, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            w < inner.right() - x ? item : metrics.elidedText(item, Qt::ElideRight, inner.right() - x));
        x += w + kGap;
    }
    painter.restore();
}

void ClipboardListRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const bool header = index.data(ClipboardLibraryListModel::IsHeaderRole).toBool();
    if (header) {
        painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPointSizeF(option.font.pointSizeF() * 0.92);
        painter->setFont(bold);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(
            option.rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    base.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The style draws just the item's panel here, with its selection or hover background, so it
    // has to come before the row's own text.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, option.widget);
    // The index must belong to the list model itself: with a proxy model in between the cast fails
    // and the row shows its panel alone.
    const auto *model = qobject_cast<const ClipboardLibraryListModel *>(index.model());
    if (!model)
        return;
    const ClipboardListRow row(model->entryAt(index.row()), model->searchQuery(), model->previewAt(index.row()));
    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected)
        palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    const QString &id = model->entryAt(index.row()).id;
    ClipboardPreviewLayout *kept = keptLayout(id);
    row.paint(*painter, option.rect, palette, option.font, kept);
    // An estimate the laid-out preview contradicts is mended at once, the row laid out again.
    const auto known = m_sizes.find(id);
    // Read after row.paint(), which brings the kept layout up to date for this width and font.
    const int laidOut = ClipboardListRow::height(kept->height, option.font);
    // The cached height is comparable only if it was taken at this row's width and font.
    if (known != m_sizes.end() && option.rect.width() == m_sizesWidth && option.font == m_sizesFont
        && known->height() != laidOut) {
        // Stored before the signal, so the view's next sizeHint() gets the laid-out height and the
        // next paint finds nothing to correct.
        known->setHeight(laidOut);
        // Queued because the view would otherwise be told to lay out its rows in the middle of
        // painting them. The row may move or vanish before the call runs, hence the persistent
        // index.
        QMetaObject::invokeMethod(
            const_cast<ClipboardListRowDelegate *>(this),
            [self = QPointer(const_cast<ClipboardListRowDelegate *>(this)), changed = QPersistentModelIndex(index)] {
                if (self && changed.isValid())
                    Q_EMIT self->sizeHintChanged(changed);
            },
            Qt::QueuedConnection);
    }
}

// The cache owns the layout and drops the least recently used ones beyond 200, so the pointer is
// for immediate use and must not be held across a later call for another entry.
ClipboardPreviewLayout *ClipboardListRowDelegate::keptLayout(const QString &entryID) const
{
    ClipboardPreviewLayout *kept = m_layouts.object(entryID);
    if (!kept) {
        kept = new ClipboardPreviewLayout;
        // Keyed by its own copy, as the sizes are.
        m_layouts.insert(QString(entryID.constData(), entryID.size()), kept);
    }
    return kept;
}

std::optional<int> ClipboardListRowDelegate::estimatedLines(const QString &preview, const QFont &font, int width) const
{
    // Latin letters and general punctuation (the ellipsis of a cut preview) advance by their own
    // width in any neighbourhood, give or take a kerning pair; other scripts shape.
    const auto slot = [](char16_t c) -> int {
        if (c >= 0x20 && c < 0x300 && (c < 0x7f || c >= 0xa0))
            return c;
        // Not the line and paragraph separators: they break the line wherever they stand.
        if (c >= 0x2010 && c < 0x2070 && c != 0x2028 && c != 0x2029)
            return 0x300 + c - 0x2010;
        return -1;
    };
    // One slot per character the lambda accepts: 0x300 direct ones, then 0x60 for the punctuation
    // block. The ellipsis U+2026 lands at 0x300 + 0x16 = 0x316.
    if (m_advances.empty())
        m_advances.assign(0x300 + 0x60, 0);
    std::optional<QFontMetricsF> metrics;
    qreal advance = 0;
    for (const QChar c : preview) {
        const int at = slot(c.unicode());
        if (at < 0)
            return std::nullopt;
        qreal &known = m_advances[size_t(at)];
        if (known == 0) {
            if (!metrics)
                metrics.emplace(ClipboardListRow::previewFont(font));
            // Zero marks an advance not yet measured, so a character without width is stored as a
            // tiny positive value and is not measured again each time.
            known = std::max(metrics->horizontalAdvance(c), qreal(1e-3));
        }
        advance += known;
    }
    // A tenth of the line either way is more than any kerning or ligature takes back.
    if (advance <= width * 0.9)
        return 1;
    if (advance >= width * 1.1)
        return 2;
    return std::nullopt;
}

QSize ClipboardListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(ClipboardLibraryListModel::IsHeaderRole).toBool())
        return {option.rect.width(), QFontMetrics(option.font).height() + 12};
    const auto *model = qobject_cast<const ClipboardLibraryListModel *>(index.model());
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    if (!model)
        return {width, 40};
    if (width != m_sizesWidth || option.font != m_sizesFont || m_sizes.size() > 10000) {
        // Advances and line heights depend on the font alone and survive a change of width. The
        // kept layouts need no clearing, as each is checked for staleness when used.
        if (option.font != m_sizesFont) {
            m_advances.clear();
            m_lineHeights[0] = m_lineHeights[1] = 0;
        }
        m_sizes.clear();
        m_sizesWidth = width;
        m_sizesFont = option.font;
    }
    // An entry's text never changes, so neither does its row's height at one width and font.
    const ClipboardEntry &entry = model->entryAt(index.row());
    auto known = m_sizes.constFind(entry.id);
    if (known == m_sizes.constEnd()) {
        const ClipboardListRow row(entry, model->searchQuery(), model->previewAt(index.row()));
        const std::optional<int> lines
            = estimatedLines(row.preview(), option.font, ClipboardListRow::previewWidth(width));
        QSize size;
        if (lines) {
            // Rows with the same line count share one height, so it is computed once per font for
            // one line and once for two.
            int &height = m_lineHeights[*lines - 1];
            if (height == 0)
                height = ClipboardListRow::height(ClipboardListRow::previewHeight(*lines, option.font), option.font);
            size = {width, height};
        } else {
            // The layout made for measuring goes into the kept ones, so a paint that follows can
            // reuse it.
            size = row.sizeHint(width, option.font, keptLayout(entry.id));
        }
        // Keyed by its own copy: a read entry's id shares its allocation with the entry's text,
        // which the cache would otherwise keep long after the entry is gone.
        known = m_sizes.insert(QString(entry.id.constData(), entry.id.size()), size);
    }
    return *known;
}

} // namespace murmela

#include "moc_ClipboardListRow.cpp"
