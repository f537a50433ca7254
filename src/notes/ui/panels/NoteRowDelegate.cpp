#include "notes/ui/panels/NoteRowDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesDayGrouper.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

constexpr int kRowPadding = 4;
constexpr int kRowLineGap = 4;
constexpr int kRowCheckGap = 8;

QFont rowFont(const QFont &base, qreal factor, bool bold = false)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// The rows kept shaped, with their glyphs: a few screens of them.
constexpr qsizetype kShapedRows = 128;

// One line of text laid out once, drawn as QPainter::drawText draws it.
std::shared_ptr<QTextLayout> lineLayout(const QString &text, const QFont &font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

// Draws `layout`'s line with its baseline at `baseline`, as drawText(baseline, text) would.
void drawLine(QPainter *painter, const QTextLayout &layout, QPoint baseline)
{
    if (layout.lineCount() == 0)
        return;
    layout.draw(painter, QPointF(baseline) - QPointF(0, layout.lineAt(0).ascent()));
}

QColor rowSecondary(const QPalette &palette, qreal alpha)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

NoteRowDelegate::NoteRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

NoteRowDelegate::Lines NoteRowDelegate::lines(const NoteItem &note)
{
    Lines result;
    result.pinned = note.pinned;
    // Only the empty title is replaced: blanks are shown as typed.
    result.title = note.title.isEmpty() ? notesUiText(u"notes.untitled") : note.title;
    if (!note.checklist.isEmpty()) {
        result.openTasks = int(std::count_if(
            note.checklist.begin(), note.checklist.end(), [](const NoteChecklistItem &item) { return !item.checked; }));
    }
    result.excerpt = note.body;
    const QLocale locale = notesUiLocale();
    const QDateTime local = note.updatedAt.toLocalTime();
    // The shortened time: hours and minutes.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QStringLiteral(":ss"));
    result.stamp = NotesDayGrouper::mediumDate(local.date(), locale) + QLatin1Char(' ')
        + locale.toString(local.time(), timeFormat);
    return result;
}

QString NoteRowDelegate::elidedLine(const QFontMetrics &metrics, const QString &text, int width)
{
    // Laying out text costs by its length, and a body's line may run to thousands of characters
    // where a row shows a few dozen: only a prefix wider than the row is laid out, which is cut
    // at the same place. A prefix that fits whole (narrow letters) says nothing of the rest.
    const qsizetype enough = 2 * qsizetype(width / std::max(1, metrics.averageCharWidth())) + 8;
    if (text.size() <= enough)
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString prefix = text.left(enough);
    const QString elided = metrics.elidedText(prefix, Qt::ElideRight, width);
    return elided.size() < prefix.size() ? elided : metrics.elidedText(text, Qt::ElideRight, width);
}

void NoteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and the check box come from the style.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect text = option.rect.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        text.setLeft(check.right() + kRowCheckGap);
    }
    const NoteItem note = index.data(NotesListModel::NoteRole).value<NoteItem>();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor dim = selected ? primary : rowSecondary(palette, 0.65);
    QColor dimmer = selected ? primary : rowSecondary(palette, 0.45);

    painter->save();
    int y = text.top();
    const QFont headline = rowFont(option.font, 1.0, true);
    const QFont caption = rowFont(option.font, 0.9);
    const QFont caption2 = rowFont(option.font, 0.82);
    const QFontMetrics headlineMetrics(headline);
    const QFontMetrics captionMetrics(caption);
    const QFontMetrics caption2Metrics(caption2);
    int x = text.left();
    if (note.pinned) {
        // The pin mark: a small filled dot before the title.
        const int size = caption2Metrics.height() / 2;
        const int middle = y + headlineMetrics.height() / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dim);
        painter->drawEllipse(QRect(x, middle - size / 2, size, size));
        x += size + 6;
    }
    const Shaped &row = shaped(note, option.font, text.right() - x, text.width());
    painter->setPen(primary);
    drawLine(painter, *row.lines.at(0), QPoint(x, y + headlineMetrics.ascent()));
    y += headlineMetrics.height() + kRowLineGap;

    if (row.openTasks) {
        painter->setPen(dim);
        drawLine(painter, *row.lines.at(1), QPoint(text.left(), y + caption2Metrics.ascent()));
        y += caption2Metrics.height() + kRowLineGap;
    }

    // Two lines of the body as stored; the layout cuts it, no markup removed.
    painter->setPen(dim);
    for (int line = 0; line < 2; ++line) {
        drawLine(painter, *row.lines.at(2 + line), QPoint(text.left(), y + captionMetrics.ascent()));
        y += captionMetrics.height();
    }
    y += kRowLineGap;

    painter->setPen(dimmer);
    drawLine(painter, *row.lines.at(4), QPoint(text.left(), y + caption2Metrics.ascent()));
    painter->restore();
}

const NoteRowDelegate::Shaped &NoteRowDelegate::shaped(
    const NoteItem &note, const QFont &font, int titleWidth, int width) const
{
    const auto found = m_shaped.constFind(note.id);
    if (found != m_shaped.cend()) {
        const Shaped &kept = *found;
        if (kept.title == note.title && kept.body == note.body && kept.updatedAt == note.updatedAt
            && kept.pinned == note.pinned && kept.checklist == note.checklist && kept.titleWidth == titleWidth
            && kept.width == width && kept.font == font && kept.language == AppLanguageStore::shared().current())
            return kept;
    }
    if (m_shaped.size() >= kShapedRows)
        m_shaped.clear();
    const Lines row = lines(note);
    Shaped made;
    made.title = note.title;
    made.body = note.body;
    made.updatedAt = note.updatedAt;
    made.pinned = note.pinned;
    made.checklist = note.checklist;
    made.openTasks = row.openTasks;
    made.language = AppLanguageStore::shared().current();
    made.font = font;
    made.titleWidth = titleWidth;
    made.width = width;
    const QFont headline = rowFont(font, 1.0, true);
    const QFont caption = rowFont(font, 0.9);
    const QFont caption2 = rowFont(font, 0.82);
    made.lines.append(lineLayout(elidedLine(QFontMetrics(headline), row.title, titleWidth), headline));
    made.lines.append(
        lineLayout(row.openTasks ? QStringLiteral("\u2611 ") + QString::number(*row.openTasks) : QString(), caption2));
    const QFontMetrics captionMetrics(caption);
    qsizetype from = 0;
    for (int line = 0; line < 2; ++line) {
        QString part;
        if (from <= row.excerpt.size()) {
            const qsizetype end = row.excerpt.indexOf(QLatin1Char('\n'), from);
            part = row.excerpt.mid(from, end < 0 ? -1 : end - from);
            from = end < 0 ? row.excerpt.size() + 1 : end + 1;
        }
        made.lines.append(lineLayout(elidedLine(captionMetrics, part, width), caption));
    }
    made.lines.append(lineLayout(row.stamp, caption2));
    return *m_shaped.insert(note.id, std::move(made));
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list asks each row's height at every layout, a thousand rows after a few pages: the
    // heights come from the fonts alone, measured once per font.
    if (!m_heights || m_heights->font != option.font) {
        const QFont headline = rowFont(option.font, 1.0, true);
        const QFont caption = rowFont(option.font, 0.9);
        const QFont caption2 = rowFont(option.font, 0.82);
        const int row = 2 * kRowPadding + QFontMetrics(headline).height() + kRowLineGap
            + 2 * QFontMetrics(caption).height() + kRowLineGap + QFontMetrics(caption2).height();
        m_heights = Heights {option.font, row, QFontMetrics(caption2).height() + kRowLineGap};
    }
    const bool tasks = index.data(NotesListModel::HasChecklistRole).toBool();
    return {200, m_heights->row + (tasks ? m_heights->tasksLine : 0)};
}

} // namespace murmela

#include "moc_NoteRowDelegate.cpp"
