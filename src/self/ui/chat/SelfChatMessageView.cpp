/*
 * Draws a transcript row as one bubble with speaker, text, citation chips, mode and action chips.
 * layout() works out the rectangles, and sizeHint(), paint(), targets() and editorEvent() all take
 * them from it, so what is drawn and what can be clicked share one geometry. Two caches filled
 * from const methods keep this affordable: m_texts holds broken lines and prepared glyphs per
 * message id, m_sizes holds row sizes per id and width. Opening or closing a citation changes a
 * row's height, so editorEvent() has to drop that row's sizes before it announces the change.
 */
#include "self/ui/chat/SelfChatMessageView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/LongText.h"
#include "mind/records/ChatRecords.h"
#include "self/ui/chat/SelfChatListModel.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

namespace {

constexpr int kPadding = 8;
constexpr int kGap = 6;
constexpr int kRowGap = 10;
constexpr int kRadius = 8;
const QString kCursor = QString(QChar(0x258D));

// The base font must be sized in points: pointSizeF() gives -1 for a font sized in pixels.
QFont captionFont(const QFont &base, bool bold)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setBold(bold);
    return font;
}

} // namespace

// The geometry of one row, in the coordinates of the option's rectangle and built anew for each
// use. An empty rectangle means that the part is absent.
struct SelfChatMessageView::Layout
{
    QRect bubble;
    QRect role;
    QRect content;
    struct Chip
    {
        QRect label;
        QRect excerpt; // empty unless open
        QString chunkID;
        QString text;
        QString excerptText;
    };
    QList<Chip> chips;
    QRect mode;
    QString modeText;
    struct ActionChip
    {
        QRect rect;
        SelfAction action;
    };
    QList<ActionChip> actions;
    // Under a text shown in part: opens it whole.
    QRect whole;
    int height = 0;
};

SelfChatMessageView::SelfChatMessageView(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Breaks `text` into lines, going on from the cached ones when it merely grew. `lines` holds start
// and length within the text, and `glyphs` has one entry per line, empty until that line is first
// painted; the two lists must grow and shrink together.
SelfChatMessageView::TextLines &SelfChatMessageView::textLines(
    const QString &id, const QString &text, int width, const QFont &font) const
{
    TextLines &cache = m_texts[id];
    // Growth from "Hel" to "Hello" keeps the lines. A next reply under the same "streaming" id
    // that begins "Hi" does not start with the old text and begins afresh, as does a new width or
    // font.
    if (cache.width != width || cache.font != font || !text.startsWith(cache.text)) {
        cache = TextLines();
        cache.width = width;
        cache.font = font;
        cache.lineHeight = QFontMetricsF(font).lineSpacing();
    }
    // The cached text is known to be a prefix here, so equal length means equal text.
    if (cache.text.size() == text.size() && !cache.lines.isEmpty())
        return cache;
    // What a service sent is laid out in bounded pieces and only as far as shown in place.
    const qsizetype shown = LongText::shownLength(text);
    // Lines are broken greedily, so every line but the last stays as it was.
    const qsizetype from = cache.lines.isEmpty() ? 0 : cache.lines.takeLast().first;
    if (!cache.glyphs.isEmpty())
        cache.glyphs.removeLast();
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // For an empty text the second condition still grants one pass. QTextLayout makes one empty
    // line of it, and with that line cached the next call returns early.
    for (qsizetype at = from; at < shown || (at == 0 && cache.lines.isEmpty());) {
        const qsizetype end = LongText::pieceEnd(text, at, shown);
        QString piece = text.mid(at, end - at);
        // QTextLayout breaks at a line separator, not at '\n'. One character replaces one, so
        // offsets in the piece still fit the original text.
        piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cache.laidOut += piece.size();
        QTextLayout layout(piece, font);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        const qsizetype before = cache.lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // textStart() counts from the start of the piece; adding `at` makes it an offset into
            // the whole text.
            cache.lines.append({at + line.textStart(), line.textLength()});
            cache.glyphs.append(std::nullopt);
        }
        layout.endLayout();
        // No progress, as with an empty text: another round would lay out the same piece again.
        if (end <= at)
            break;
        // A piece cut at a space, not at a line break, goes on in the next one: its short last
        // line is laid out again with what follows, so that the cut shows no break mid-sentence.
        if (end < shown && text.at(end - 1) != u'\n' && cache.lines.size() - before > 1) {
            // If a piece ends at 1000 and its last line began at 960, that line goes and the next
            // piece starts at 960; the count gives back those 40 characters. The test for more
            // than one line ensures progress: with a single line, `last` would equal `at` and the
            // loop would never end.
            const qsizetype last = cache.lines.takeLast().first;
            cache.glyphs.removeLast();
            cache.laidOut -= end - last;
            at = last;
            continue;
        }
        at = end;
    }
    cache.text = text;
    cache.cut = shown < text.size();
    return cache;
}

// Draws the cached lines from the top of `area`, each lineHeight below the one before, and shapes
// a line the first time it is needed. Later repaints, such as those for the blinking cursor, reuse
// the shaped lines.
void SelfChatMessageView::paintLines(QPainter *painter, TextLines &cache, const QRect &area,
    const AppearancePalette &palette, const QWidget *widget, bool cursor) const
{
    const QFont &font = cache.font;
    const QFontMetricsF metrics(font);
    // Only the lines in sight are drawn: a long reply is mostly off screen.
    const auto *view = qobject_cast<const QAbstractScrollArea *>(widget);
    const QRectF visible = view ? QRectF(view->viewport()->rect()) : QRectF(area);
    painter->setFont(font);
    painter->setPen(palette.bodyText);
    qreal lastEnd = area.left();
    qreal y = area.top();
    for (qsizetype i = 0; i < cache.lines.size(); ++i, y += cache.lineHeight) {
        // The last line is shaped even when out of sight, because the cursor's place depends on
        // its width.
        const bool last = i == cache.lines.size() - 1;
        if (!last && (y + cache.lineHeight < visible.top() || y > visible.bottom()))
            continue;
        std::optional<QStaticText> &glyphs = cache.glyphs[i];
        if (!glyphs) {
            // A line's range includes the space or newline it was broken at; trimming leaves that
            // out of the drawing and out of the width after which the cursor stands.
            glyphs.emplace(cache.text.mid(cache.lines.at(i).first, cache.lines.at(i).second).trimmed());
            glyphs->setTextFormat(Qt::PlainText);
            glyphs->prepare(QTransform(), font);
        }
        if (last)
            lastEnd = area.left() + glyphs->size().width();
        if (y + cache.lineHeight >= visible.top() && y <= visible.bottom())
            painter->drawStaticText(QPointF(area.left(), y), *glyphs);
    }
    if (!cursor)
        return;
    // The cursor after the text's end; its blink is the list's half-second redraw.
    QColor shade = palette.mutedText;
    shade.setAlphaF(cursorVisible() ? 1.0 : 0.25);
    painter->setPen(shade);
    const qreal lastTop = area.top() + cache.lineHeight * std::max<qsizetype>(0, cache.lines.size() - 1);
    // drawText() takes a baseline and drawStaticText() a top edge, hence the ascent. With three
    // lines of 18 pixels the last one starts 36 below the top.
    painter->drawText(QPointF(lastEnd + 1, lastTop + metrics.ascent()), kCursor);
}

QColor SelfChatMessageView::bubbleFill(const AppearancePalette &palette, bool user)
{
    return user ? palette.insetFill : palette.accentSoft;
}

QColor SelfChatMessageView::captionInk(const AppearancePalette &palette)
{
    // The muted ink reads below 4.5:1 on both bubbles in their small captions.
    return palette.bodyText;
}

// Taken from the clock, so no blink state is kept: on for the first half of each second, off for
// the second. The caller draws the off phase at a quarter of the opacity.
bool SelfChatMessageView::cursorVisible()
{
    return QDateTime::currentMSecsSinceEpoch() % 1000 < 500;
}

// Stacks the parts downwards, with `y` at the first free pixel. The resulting height depends on
// the row's width, font and data, not on the position or height of the given rectangle, so a size
// computed before the row is placed still fits when it is painted.
SelfChatMessageView::Layout SelfChatMessageView::layout(
    const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    // The list asks some sizes with no width: a row is as wide as the list's viewport.
    QStyleOptionViewItem option = given;
    if (option.rect.width() <= 0) {
        if (const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget))
            option.rect.setWidth(view->viewport()->width());
    }
    Layout out;
    const QString id = index.data(SelfChatListModel::IdRole).toString();
    const QString role = index.data(SelfChatListModel::RoleRole).toString();
    const QString content = index.data(SelfChatListModel::ContentRole).toString();
    const bool streaming = role == u"streaming";
    const QRect area = option.rect.adjusted(0, 0, 0, -kRowGap);
    // A 400-pixel row leaves 384 for text. The floor of 40 keeps the wrapping width positive when
    // the width is still unknown or tiny.
    const int innerWidth = std::max(40, area.width() - 2 * kPadding);
    const QFont caption = captionFont(option.font, true);
    const QFontMetrics captionMetrics(caption);
    const QFontMetrics bodyMetrics(option.font);
    int y = area.top() + kPadding;
    const int x = area.left() + kPadding;

    out.role = QRect(x, y, innerWidth, captionMetrics.height());
    // QRect::bottom() is top + height - 1, so the 1 leads to the next free pixel: a role line at 8
    // with height 14 ends at 21, and the content starts at 22 + 6 = 28.
    y = out.role.bottom() + 1 + (streaming ? 4 : kGap);

    if (streaming && content.isEmpty()) {
        out.content = QRect(x, y, innerWidth, QFontMetrics(captionFont(option.font, false)).height());
    } else {
        // Laid out once per width; a streaming reply grows at its end, so only its last line again.
        const int width = streaming ? innerWidth - bodyMetrics.horizontalAdvance(kCursor) : innerWidth;
        const TextLines &lines = textLines(id, content, width, option.font);
        out.content
            = QRect(x, y, innerWidth, int(std::ceil(lines.lineHeight * std::max<qsizetype>(1, lines.lines.size()))));
        if (lines.cut) {
            const QFont link = captionFont(option.font, false);
            // The very tall bound leaves the height free, and only the wrapped height is taken
            // from the result.
            const QRect r = QFontMetrics(link).boundingRect(
                QRect(x, out.content.bottom() + 1 + kGap, innerWidth, 1 << 20), Qt::TextWordWrap, LongText::moreLine());
            out.whole = QRect(x, r.top(), innerWidth, r.height());
        }
    }
    y = (out.whole.isEmpty() ? out.content : out.whole).bottom() + 1;

    if (role == u"assistant") {
        const auto citations = index.data(SelfChatListModel::CitationsRole).value<QList<MindClient::Citation>>();
        if (!citations.isEmpty())
            y += 4;
        const QString open = m_openChip.value(id);
        const QFont excerptFont = captionFont(option.font, false);
        const QFontMetrics excerptMetrics(excerptFont);
        for (const MindClient::Citation &citation : citations) {
            y += kGap;
            Layout::Chip chip;
            chip.chunkID = citation.chunk_id;
            chip.text = QStringLiteral("[%1] %2").arg(citation.index).arg(citation.source_title);
            chip.label = QRect(
                x, y, std::min(innerWidth, captionMetrics.horizontalAdvance(chip.text) + 16), captionMetrics.height());
            y = chip.label.bottom() + 1;
            // Without the first test, a citation with an empty chunk id would count as open
            // whenever nothing is open.
            if (!open.isEmpty() && open == citation.chunk_id) {
                chip.excerptText = citation.excerpt;
                const QRect r = excerptMetrics.boundingRect(
                    QRect(x + 16, y + 4, innerWidth - 16, 1 << 20), Qt::TextWordWrap, citation.excerpt);
                chip.excerpt = QRect(x + 16, y + 4, innerWidth - 16, r.height());
                y = chip.excerpt.bottom() + 1 + 4;
            }
            out.chips.append(chip);
        }
        const QString mode = index.data(SelfChatListModel::ModeRole).toString();
        if (!mode.isEmpty()) {
            out.modeText = SelfWindowModel::modeLabel(mode);
            y += kGap;
            out.mode = QRect(x, y, innerWidth, QFontMetrics(captionFont(option.font, false)).height());
            y = out.mode.bottom() + 1;
        }
    }
    const auto actions = index.data(SelfChatListModel::ActionsRole).value<QList<SelfAction>>();
    if (!actions.isEmpty()) {
        y += kGap;
        int cx = x;
        for (const SelfAction &action : actions) {
            const int width = captionMetrics.horizontalAdvance(action.label) + 20;
            out.actions.append({QRect(cx, y, width, captionMetrics.height() + 8), action});
            cx += width + kGap;
        }
        y += captionMetrics.height() + 8;
    }
    // The bubble ends kRowGap above the row's end. That strip is left unpainted and separates it
    // from the next bubble.
    out.bubble = QRect(area.left(), area.top(), area.width(), y + kPadding - area.top());
    out.height = out.bubble.height() + kRowGap;
    return out;
}

// Text is not part of the key, so a finished message whose content, font or open citation changes
// keeps its old size until the entry is dropped. The streaming row grows under one id and is
// therefore measured each time; textLines() keeps that cheap.
QSize SelfChatMessageView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString role = index.data(SelfChatListModel::RoleRole).toString();
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget); view && width <= 0)
        width = view->viewport()->width();
    const QString key = index.data(SelfChatListModel::IdRole).toString() + QLatin1Char('@') + QString::number(width);
    const bool cacheable = role != u"streaming";
    if (cacheable) {
        if (auto it = m_sizes.constFind(key); it != m_sizes.constEnd())
            return *it;
    }
    const QSize size(width, layout(option, index).height);
    if (cacheable)
        m_sizes.insert(key, size);
    return size;
}

void SelfChatMessageView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AppearancePalette palette = AppearanceStore::shared().palette();
    const Layout l = layout(option, index);
    const QString role = index.data(SelfChatListModel::RoleRole).toString();
    const QString content = index.data(SelfChatListModel::ContentRole).toString();
    const bool streaming = role == u"streaming";
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A bubble taller than the view is filled only where it can be seen: its cut edges lie outside.
    const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget);
    // Reaches 16 pixels past the viewport at top and bottom, twice the corner radius, so the
    // rounded corners of a clipped bubble stay out of sight.
    const QRect seen = view ? view->viewport()->rect().adjusted(0, -2 * kRadius, 0, 2 * kRadius) : l.bubble;
    QPainterPath path;
    path.addRoundedRect(QRectF(l.bubble.intersected(seen)), kRadius, kRadius);
    painter->fillPath(path, bubbleFill(palette, role == u"user"));

    painter->setFont(captionFont(option.font, true));
    painter->setPen(captionInk(palette));
    QString speaker = role == u"user" ? uitext::t(u"self.chatYou") : uitext::t(u"self.chatCompanion");
    if (index.data(SelfChatListModel::NotSentRole).toBool())
        speaker += QStringLiteral(" \u00B7 ") + uitext::t(u"self.chatNotSent");
    painter->drawText(l.role, Qt::AlignLeft | Qt::AlignVCenter, speaker);

    painter->setFont(option.font);
    if (streaming && content.isEmpty()) {
        painter->setFont(captionFont(option.font, false));
        painter->drawText(l.content, Qt::AlignLeft | Qt::TextWordWrap, uitext::t(u"self.streamingTyping"));
    } else {
        const QString id = index.data(SelfChatListModel::IdRole).toString();
        // Must equal the width used in layout(). Any other value would make textLines() discard
        // its lines, and the two callers would undo each other's work at every repaint.
        const int width
            = streaming ? l.content.width() - QFontMetrics(option.font).horizontalAdvance(kCursor) : l.content.width();
        paintLines(painter, textLines(id, content, width, option.font), l.content, palette, option.widget, streaming);
    }
    if (!l.whole.isEmpty()) {
        painter->setFont(captionFont(option.font, false));
        painter->setPen(palette.accent);
        painter->drawText(l.whole, Qt::AlignLeft | Qt::TextWordWrap, LongText::moreLine());
    }

    const QColor accent = palette.accent;
    for (const Layout::Chip &chip : l.chips) {
        painter->setFont(captionFont(option.font, true));
        painter->setPen(accent);
        const bool open = !chip.excerpt.isEmpty();
        painter->drawText(chip.label, Qt::AlignLeft | Qt::AlignVCenter,
            QString(QChar(open ? 0x25BE : 0x25B8)) + QLatin1Char(' ') + chip.text);
        if (open) {
            painter->setFont(captionFont(option.font, false));
            painter->setPen(palette.mutedText);
            painter->drawText(chip.excerpt, Qt::AlignLeft | Qt::TextWordWrap, chip.excerptText);
        }
    }
    if (!l.modeText.isEmpty()) {
        painter->setFont(captionFont(option.font, false));
        painter->setPen(captionInk(palette));
        painter->drawText(l.mode, Qt::AlignLeft | Qt::AlignVCenter, l.modeText);
    }
    for (const Layout::ActionChip &chip : l.actions) {
        QPainterPath chipPath;
        // Half a pixel inwards puts the one-pixel border on pixel centres, so that antialiasing
        // does not smear it over two.
        chipPath.addRoundedRect(QRectF(chip.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->fillPath(chipPath, palette.cardFill);
        painter->setPen(palette.cardBorder);
        painter->drawPath(chipPath);
        painter->setFont(captionFont(option.font, false));
        painter->setPen(palette.bodyText);
        painter->drawText(chip.rect, Qt::AlignCenter, chip.action.label);
    }
    painter->restore();
}

// Gives the clickable rectangles for a row placed at option.rect. `citations` and `open` run in
// parallel, one entry per chip.
SelfChatMessageView::Targets SelfChatMessageView::targets(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Layout l = layout(option, index);
    Targets out;
    for (const Layout::Chip &chip : l.chips) {
        out.citations.append(chip.label);
        out.open.append(!chip.excerpt.isEmpty());
    }
    for (const Layout::ActionChip &chip : l.actions)
        out.actions.append(chip.rect);
    out.whole = l.whole;
    return out;
}

// Empty for an id that has not been laid out.
QList<qsizetype> SelfChatMessageView::lineStarts(const QString &id) const
{
    QList<qsizetype> starts;
    const auto it = m_texts.constFind(id);
    if (it != m_texts.constEnd()) {
        for (const auto &[start, length] : it->lines)
            starts.append(start);
    }
    return starts;
}

// Counts what went through line breaking since the entry was last reset, repeats from growth
// included. A 25-character text whose last line starts at 21 and which then grows to 30 counts 25
// + 9 = 34 when each step is one piece.
qsizetype SelfChatMessageView::laidOutLength(const QString &id) const
{
    const auto it = m_texts.constFind(id);
    return it == m_texts.constEnd() ? 0 : it->laidOut;
}

// Acts on the release of a mouse button and tests the position against a fresh layout: citation
// labels first, then actions, then the link to the whole text. False tells the view that nothing
// was hit.
bool SelfChatMessageView::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    const Layout l = layout(option, index);
    const QString id = index.data(SelfChatListModel::IdRole).toString();
    for (const Layout::Chip &chip : l.chips) {
        if (!chip.label.contains(at))
            continue;
        // One chip open at a time; chips sharing a chunk open and close together.
        if (m_openChip.value(id) == chip.chunkID)
            m_openChip.remove(id);
        else
            m_openChip.insert(id, chip.chunkID);
        // The row may have sizes for several widths, and all of them are stale now. The '@' ends
        // the id, so "m1" does not match the key "m10@400".
        for (auto it = m_sizes.begin(); it != m_sizes.end();) {
            if (it.key().startsWith(id + QLatin1Char('@')))
                it = m_sizes.erase(it);
            else
                ++it;
        }
        Q_EMIT sizeHintChanged(index);
        return true;
    }
    for (const Layout::ActionChip &chip : l.actions) {
        // With no handler set, a click on an action falls through as if it had missed.
        if (chip.rect.contains(at) && m_onAction) {
            m_onAction(chip.action);
            return true;
        }
    }
    if (l.whole.contains(at)) {
        LongText::showWhole(
            const_cast<QWidget *>(option.widget), {}, index.data(SelfChatListModel::ContentRole).toString());
        return true;
    }
    return false;
}

} // namespace murmela

#include "moc_SelfChatMessageView.cpp"
