/*
 * Flattens the view model's day groups into title and item rows, then paints them. rebuild()
 * copies each item into a row, so new or edited items show only after it runs, while ticks,
 * processing marks and missing audio are read from the view model at each paint. The delegate
 * takes the row kind, text and waveform bars from the list model. Parsed bars live in the rows and
 * go with them at a rebuild; shortened texts live in the delegate by item id and outlast it.
 */
#include "voice/ui/VoiceLibraryList.h"

#include <algorithm>

#include <QApplication>
#include <QLocale>
#include <QPainter>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/ui/VoiceWaveformView.h"

namespace murmela {

// The list has no rows until the first rebuild(). The view model is held by reference and must
// outlive this object.
VoiceLibraryListModel::VoiceLibraryListModel(VoiceLibraryViewModel &vm, QObject *parent)
    : QAbstractListModel(parent)
    , m_vm(vm)
{
}

void VoiceLibraryListModel::rebuild()
{
    // Clearing and refilling stay between the two reset calls, so that views drop their old
    // indexes. Pointers from itemAt() and references from headerAt() or peaksAt() end here too.
    beginResetModel();
    m_rows.clear();
    for (const VoiceDayGroup &group : m_vm.dayGroups()) {
        // The last, empty field means that the bars have not been parsed yet.
        m_rows.append({VoiceLibraryView::dayTitle(group.key), {}, true, {}});
        for (const VoiceItem &item : group.items)
            m_rows.append({{}, item, false, {}});
    }
    endResetModel();
}

int VoiceLibraryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VoiceLibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.isHeader ? row.header : row.item.displayText();
    case IsHeaderRole:
        return row.isHeader;
    case ItemIDRole:
        return row.isHeader ? QVariant() : QVariant(row.item.id);
    default:
        return {};
    }
}

Qt::ItemFlags VoiceLibraryListModel::flags(const QModelIndex &index) const
{
    // Titles stay enabled but cannot be selected. Validity is tested first because an invalid
    // index has row -1.
    if (!index.isValid() || m_rows[index.row()].isHeader)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

const VoiceItem *VoiceLibraryListModel::itemAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].isHeader)
        return nullptr;
    return &m_rows[row].item;
}

int VoiceLibraryListModel::rowOf(const QString &id) const
{
    // A linear search; if an id were listed twice, the first row would win.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].isHeader && m_rows[i].item.id == id)
            return i;
    }
    return -1;
}

const QList<float> &VoiceLibraryListModel::peaksAt(int row) const
{
    // The row must be in range and hold an item, which paint() ensures through itemAt(). The field
    // is mutable, so this const method can fill it once.
    const Row &each = m_rows[row];
    if (!each.peaks)
        each.peaks = VoiceWaveformView::peaksFrom(each.item.waveformJSON);
    return *each.peaks;
}

VoiceLibraryRowDelegate::VoiceLibraryRowDelegate(
    VoiceLibraryViewModel &vm, VoiceLibraryListModel &rows, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_vm(vm)
    , m_rows(rows)
{
}

QStringList VoiceLibraryRowDelegate::metaParts(const VoiceItem &item) const
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    QStringList parts;
    // The short time style without seconds (some locales' short form carries them).
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // For example, "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP" becomes "h:mm AP".
    format.remove(QStringLiteral(":ss"));
    parts.append(QLocale().toString(item.createdAt.toLocalTime().time(), format));
    // A length of audio whose file is gone would promise what cannot play.
    const bool fileGone = m_vm.isAudioFileGone(item) && !item.audioMissing && !item.audioRelpath.isEmpty();
    if (const QString duration = VoiceLibraryView::durationText(item.durationMS); !duration.isEmpty() && !fileGone)
        parts.append(duration);
    if (item.pinned)
        parts.append(language.t(u"voice.pinnedMark"));
    // The narrower case goes first: an item that has a path and is not marked missing, yet whose
    // file is gone, gets its own mark instead of the text-only one.
    if (fileGone)
        parts.append(language.t(u"voice.audioGoneMark"));
    else if (m_vm.isAudioMissing(item))
        parts.append(language.t(u"voice.textOnly"));
    if (m_vm.processingIDs().contains(item.id))
        parts.append(language.t(u"voice.processing"));
    return parts;
}

QString VoiceLibraryRowDelegate::elided(const QString &id, const QString &source, const QFont &font, int room) const
{
    // Kept by item across reloads: a search typed a key at a time lists the same items again,
    // and a row is painted again at every hover.
    if (font != m_elidedFont) {
        // Entries do not record their font, so a new font makes all of them stale.
        m_elidedFont = font;
        m_elided.clear();
    }
    // Room and source are both compared, so a resized column or an edited text is cut again and
    // replaces the entry under the same id.
    if (const auto kept = m_elided.constFind(id);
        kept != m_elided.cend() && kept->room == room && kept->source == source)
        return kept->text;
    const QFontMetrics metrics(font);
    QString text = source.simplified();
    // Eliding lays out all of the text, and a transcript may run to pages: a beginning that is
    // already wider than the room elides the same.
    const qsizetype enough = room / std::max(1, metrics.horizontalAdvance(QLatin1Char('i'))) + 8;
    // With a room of 400 and an "i" 4 wide, enough is 400 / 4 + 8 = 108 characters. The beginning
    // replaces the text only if it measures wider than the room; otherwise eliding could miss text
    // that still fits, or leave out the ellipsis.
    if (text.size() > enough) {
        QString beginning = text.left(enough);
        if (metrics.horizontalAdvance(beginning) > room)
            text = std::move(beginning);
    }
    text = metrics.elidedText(text, Qt::ElideRight, room);
    // Bounded: a long session's searches list many items.
    if (m_elided.size() >= 4096)
        m_elided.clear();
    m_elided.insert(id, {source, room, text});
    return text;
}

QSize VoiceLibraryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(option.font);
    if (index.data(VoiceLibraryListModel::IsHeaderRole).toBool())
        return {200, metrics.height() + 12};
    // Two text lines, one meta line and 12 for margins and gaps. At a line height of 16 this gives
    // 60; paint() starts the text at 4 and the meta line at 37, which ends at 53.
    return {200, 2 * metrics.height() + metrics.height() + 12};
}

void VoiceLibraryRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    const QColor secondary = ScreenStyle::toneColor(option.widget, ScreenStyle::Tone::Secondary);
    if (index.data(VoiceLibraryListModel::IsHeaderRole).toBool()) {
        painter->save();
        QFont font = option.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->setPen(secondary);
        painter->drawText(
            option.rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignBottom, m_rows.headerAt(index.row()));
        painter->restore();
        return;
    }
    const VoiceItem *item = m_rows.itemAt(index.row());
    if (!item)
        return;
    // Nothing returns between here and the matching restore(), which keeps pens, brushes and fonts
    // from leaking into the next row.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.22f);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
    }
    QRect area = option.rect.adjusted(8, 4, -8, -4);
    if (m_vm.selectionMode()) {
        const QRect box(area.left(), area.top() + 2, 14, 14);
        painter->setRenderHint(QPainter::Antialiasing);
        const bool ticked = m_vm.selectedIDs().contains(item->id);
        painter->setPen(QPen(ticked ? palette.color(QPalette::Highlight) : secondary, 1.5));
        painter->setBrush(ticked ? palette.color(QPalette::Highlight) : Qt::transparent);
        painter->drawRoundedRect(box, 3, 3);
        if (ticked) {
            painter->setPen(QPen(palette.color(QPalette::HighlightedText), 2));
            painter->drawPolyline(
                QPolygon({box.topLeft() + QPoint(3, 7), box.topLeft() + QPoint(6, 10), box.topLeft() + QPoint(11, 4)}));
        }
        // The 14-wide box plus a gap of 8 makes 22, so waveform and text move right together in
        // selection mode.
        area.setLeft(area.left() + kTickWidth);
    }
    QColor unplayed = secondary;
    unplayed.setAlphaF(0.45f);
    // 64 bars of at least 1 point are wider than the 48-point frame: the rest stays inside it.
    const QRectF wave(area.left(), area.top() + 2, 48, 28);
    // The inner save confines the clip to the bars; without its restore the texts to the right
    // would be cut off.
    painter->save();
    painter->setClipRect(wave);
    // Audio whose file is gone draws as text only does.
    static const QList<float> textOnly = VoiceWaveformView::peaksFrom(QString());
    // The row's own bars are not parsed when the file is gone.
    VoiceWaveformView::paintBars(*painter, wave, m_vm.isAudioFileGone(*item) ? textOnly : m_rows.peaksAt(index.row()),
        0, palette.color(QPalette::Highlight), unplayed);
    painter->restore();
    area.setLeft(area.left() + 48 + 8);
    const QFontMetrics metrics(option.font);
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::Text));
    const QRect textRect(area.left(), area.top(), area.width(), 2 * metrics.height());
    // Two lines at most: the text is cut to what two lines hold, then wrapped.
    const int room = textRect.width() * 2 - metrics.averageCharWidth() * 4;
    // Word wrap leaves line ends unfilled, so the room is four average characters short of two
    // full lines: a width of 200 with characters 7 wide gives 400 - 28 = 372.
    painter->drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
        elided(item->id, item->displayText(), option.font, room));
    QFont caption = option.font;
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    painter->setFont(caption);
    painter->setPen(secondary);
    // QRect::bottom() is top + height - 1, so adding 2 leaves a gap of one. The height comes from
    // the larger text font, which leaves the smaller caption spare room.
    painter->drawText(QRect(area.left(), textRect.bottom() + 2, area.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, metaParts(*item).join(QStringLiteral("  ")));
    painter->restore();
}

} // namespace murmela

#include "moc_VoiceLibraryList.cpp"
