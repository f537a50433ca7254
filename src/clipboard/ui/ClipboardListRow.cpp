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
        if (i == 1 && line.textStart() + line.textLength() < text.size())
            out.elidedTail = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    out.layout.endLayout();
    out.height = int(std::ceil(y));
}

} // namespace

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
    if (m_entry.useCount >= 1)
        items.append(ClipboardTexts::count(u"clipboard.usedCount", m_entry.useCount));
    if (!m_entry.aiTags.isEmpty())
        items.append(m_entry.aiTags.mid(0, 2).join(QStringLiteral(", ")));
    return items;
}

QSize ClipboardListRow::sizeHint(int width, const QFont &font) const
{
    // As tall as its preview's lines, at most two: one when the whole preview fits the width, as
    // its layout would wrap it, without laying it out.
    const QFont caption = captionFont(font);
    const QFontMetricsF metrics(caption);
    const int lines = metrics.horizontalAdvance(m_preview) <= width - kKindColumn - 2 * kGap - kPinWidth ? 1 : 2;
    const int previewHeight = lines * int(std::ceil(metrics.ascent() + metrics.descent()));
    const int metaHeight = QFontMetrics(caption2Font(font)).height();
    return {
        width, kInset + std::max(previewHeight, QFontMetrics(caption).height()) + kLineGap + metaHeight + kInset + 6};
}

void ClipboardListRow::paint(QPainter &painter, const QRect &rect, const QPalette &palette, const QFont &font,
    ClipboardPreviewLayout *kept) const
{
    painter.save();
    const QRect inner = rect.adjusted(6, kInset + 3, -6, -kInset);
    // On a selected row the host passes the highlighted text colour as Text.
    const QColor secondary = palette.color(QPalette::Text) == palette.color(QPalette::HighlightedText)
        ? palette.color(QPalette::HighlightedText)
        : palette.color(QPalette::PlaceholderText);

    const QIcon icon = ClipboardTexts::symbol(kindSymbol());
    const QFont small = caption2Font(font);
    const int iconSize = QFontMetrics(small).height();
    if (!icon.isNull())
        icon.paint(&painter, QRect(inner.x(), inner.y(), kKindColumn, iconSize));

    const int previewX = inner.x() + kKindColumn + kGap;
    const int previewWidth = inner.right() - previewX - kGap - kPinWidth;
    ClipboardPreviewLayout own;
    ClipboardPreviewLayout &preview = kept ? *kept : own;
    const QFont previewFont = captionFont(font);
    if (preview.width != previewWidth || preview.text != this->preview() || preview.font != previewFont)
        layOutPreview(preview, this->preview(), previewFont, previewWidth);
    painter.setPen(palette.color(QPalette::Text));
    const auto formats
        = ClipboardSearchHighlight::formats(this->preview(), m_searchQuery, palette.color(QPalette::Text));
    const QPointF origin(previewX, inner.y());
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
    const int metaY = inner.y() + std::max(preview.height, QFontMetrics(captionFont(font)).height()) + kLineGap;
    int x = previewX;
    const QFontMetrics metrics(small);
    for (const QString &item : metadata()) {
        const int w = metrics.horizontalAdvance(item);
        if (x >= inner.right())
            break;
        painter.drawText(QRect(x, metaY, inner.right() - x, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(item, Qt::ElideRight, inner.right() - x));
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
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, option.widget);
    const auto *model = qobject_cast<const ClipboardLibraryListModel *>(index.model());
    if (!model)
        return;
    const ClipboardListRow row(model->entryAt(index.row()), model->searchQuery(), model->previewAt(index.row()));
    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected)
        palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    const QString &id = model->entryAt(index.row()).id;
    ClipboardPreviewLayout *kept = m_layouts.object(id);
    if (!kept) {
        kept = new ClipboardPreviewLayout;
        // Keyed by its own copy, as the sizes are.
        m_layouts.insert(QString(id.constData(), id.size()), kept);
    }
    row.paint(*painter, option.rect, palette, option.font, kept);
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
        m_sizes.clear();
        m_sizesWidth = width;
        m_sizesFont = option.font;
    }
    // An entry's text never changes, so neither does its row's height at one width and font.
    const ClipboardEntry &entry = model->entryAt(index.row());
    auto known = m_sizes.constFind(entry.id);
    if (known == m_sizes.constEnd())
        // Keyed by its own copy: a read entry's id shares its allocation with the entry's text,
        // which the cache would otherwise keep long after the entry is gone.
        known = m_sizes.insert(QString(entry.id.constData(), entry.id.size()),
            ClipboardListRow(entry, model->searchQuery(), model->previewAt(index.row())).sizeHint(width, option.font));
    return *known;
}

} // namespace murmela

#include "moc_ClipboardListRow.cpp"
