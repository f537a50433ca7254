#include "notes/ui/panels/NoteRowDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>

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
    const Lines row = lines(index.data(NotesListModel::NoteRole).value<NoteItem>());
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
    int x = text.left();
    if (row.pinned) {
        // The pin mark: a small filled dot before the title.
        const int size = QFontMetrics(caption2).height() / 2;
        const int middle = y + QFontMetrics(headline).height() / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dim);
        painter->drawEllipse(QRect(x, middle - size / 2, size, size));
        x += size + 6;
    }
    painter->setFont(headline);
    painter->setPen(primary);
    const QFontMetrics headlineMetrics(headline);
    painter->drawText(
        QPoint(x, y + headlineMetrics.ascent()), elidedLine(headlineMetrics, row.title, text.right() - x));
    y += headlineMetrics.height() + kRowLineGap;

    const QFontMetrics caption2Metrics(caption2);
    if (row.openTasks) {
        painter->setFont(caption2);
        painter->setPen(dim);
        painter->drawText(QPoint(text.left(), y + caption2Metrics.ascent()),
            QStringLiteral("\u2611 ") + QString::number(*row.openTasks));
        y += caption2Metrics.height() + kRowLineGap;
    }

    painter->setFont(caption);
    painter->setPen(dim);
    const QFontMetrics captionMetrics(caption);
    // Two lines of the body as stored; the layout cuts it, no markup removed.
    qsizetype from = 0;
    for (int line = 0; line < 2; ++line) {
        QString part;
        if (from <= row.excerpt.size()) {
            const qsizetype end = row.excerpt.indexOf(QLatin1Char('\n'), from);
            part = row.excerpt.mid(from, end < 0 ? -1 : end - from);
            from = end < 0 ? row.excerpt.size() + 1 : end + 1;
        }
        painter->drawText(
            QPoint(text.left(), y + captionMetrics.ascent()), elidedLine(captionMetrics, part, text.width()));
        y += captionMetrics.height();
    }
    y += kRowLineGap;

    painter->setFont(caption2);
    painter->setPen(dimmer);
    painter->drawText(QPoint(text.left(), y + caption2Metrics.ascent()), row.stamp);
    painter->restore();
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
