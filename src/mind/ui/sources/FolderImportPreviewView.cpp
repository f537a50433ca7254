/*
 * Presents the files of a folder import as a list of tickable rows with a summary, hints and
 * buttons for bulk changes. The view and its model work on the caller's own item list, so that
 * list must outlive them and shows the user's choices directly. Changes to a single row go through
 * the model's setData(); bulk changes edit the list and then reset the model. Both end in update()
 * followed by the view's edited() signal. A caller that alters the list itself has to call
 * reload().
 */
#include "mind/ui/sources/FolderImportPreviewView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "foundation/L10n/UiCountText.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

namespace murmela {

namespace {

constexpr int kSizeWidth = 52;
constexpr int kIndentPerLevel = 10;

// This and the two colours below go through readable() with the palette they are drawn on, so one
// base colour serves light and dark windows.
QColor orange(const QPalette &palette)
{
    return MindPaneColors::readable(QColor(0xE6, 0x7E, 0x22), palette);
}

QColor green(const QPalette &palette)
{
    return MindPaneColors::readable(QColor(0x27, 0xAE, 0x60), palette);
}

QColor accent(const QPalette &palette)
{
    return MindPaneColors::readable(palette.color(QPalette::Highlight), palette);
}

QFont smallFont(const QFont &base, bool medium)
{
    QFont font = base;
    // A base of 13 points gives 10.4, used for the file size and the badges.
    font.setPointSizeF(base.pointSizeF() * 0.8);
    if (medium)
        font.setWeight(QFont::Medium);
    return font;
}

// Badges and size from the trailing edge; the path takes what is left.
class PreviewRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height depends on the font alone, never on the item, which is what allows the list
        // to treat its rows as uniform. With a font height of 16 a row is 24 pixels high.
        return {200, QFontMetrics(option.font).height() + 8};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked: this delegate fits only a list set directly on a
        // FolderImportPreviewModel. A proxy model in between would make it invalid.
        const auto *model = static_cast<const FolderImportPreviewModel *>(index.model());
        const FolderImportItem &item = model->item(index.row());
        const QPalette &palette = option.palette;
        // Opacity, font, pen and brush are changed below and the painter is shared between rows;
        // without save and restore a dimmed row would dim those painted after it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (item.isDisabled)
            painter->setOpacity(0.55);
        QRect rect = option.rect.adjusted(2, 0, -2, 0);

        QStyleOptionButton box;
        box.state = (item.isSelected ? QStyle::State_On : QStyle::State_Off)
            | (item.isDisabled ? QStyle::State_None : QStyle::State_Enabled);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int boxSize = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget);
        box.rect = QRect(rect.left(), rect.center().y() - boxSize / 2, boxSize, boxSize);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        // QRect::right() is the last pixel inside the box, so adding 7 leaves a gap of 6 pixels
        // before the path.
        int left = box.rect.right() + 7;

        const QFont small = smallFont(option.font, false);
        const QFont badgeFont = smallFont(option.font, true);
        int right = rect.right();
        painter->setFont(small);
        painter->setPen(MindPaneColors::muted(palette));
        const QString size = integrationFileSize(item.fileSize);
        painter->drawText(
            QRect(right - kSizeWidth, rect.top(), kSizeWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter, size);
        // The size column has a fixed width, so the first badge ends at the same place in each
        // row. With the right edge at 300, the size starts at 248 and the badges end at 242.
        right -= kSizeWidth + 6;

        // Each call draws one pill ending at `right` and then moves `right` past it, so the order
        // of calls is the order from right to left. With `right` at 242 and text 40 pixels wide,
        // the pill is 50 wide, starts at 192 and leaves `right` at 186. The fill is the text
        // colour made translucent.
        auto badge = [&](const QString &text, const QColor &color, qreal fillAlpha) {
            const QFontMetrics metrics(badgeFont);
            const int width = metrics.horizontalAdvance(text) + 10;
            const int height = metrics.height() + 4;
            const QRect area(right - width, rect.center().y() - height / 2, width, height);
            QColor fill = color;
            fill.setAlphaF(fillAlpha);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(area, height / 2.0, height / 2.0);
            painter->setFont(badgeFont);
            painter->setPen(color);
            painter->drawText(area, Qt::AlignCenter, text);
            right -= width + 6;
        };
        badge(item.formatLabel + QStringLiteral(" · ") + item.tier, accent(palette), 0.12);
        if (item.alreadyIndexed)
            badge(integrationText(u"mind.folderPreview.badgeIndexed"), green(palette), 0.12);
        if (item.hasDuplicateName)
            badge(integrationText(u"mind.folderPreview.badgeDupe"), orange(palette), 0.15);

        QFont caption = option.font;
        caption.setPointSizeF(option.font.pointSizeF() * 0.88);
        painter->setFont(caption);
        QColor text = palette.color(QPalette::Text);
        if (item.isDisabled)
            text = MindPaneColors::muted(palette);
        painter->setPen(text);
        // Only the path is indented, 30 pixels at depth 3; the checkboxes stay in one column.
        left += item.depth * kIndentPerLevel;
        // Deep nesting or wide badges in a narrow list can use up the room; the width then becomes
        // 0 instead of negative.
        const QRect pathRect(left, rect.top(), std::max(0, right - left), rect.height());
        // Cutting the middle keeps both ends of the path in view: the leading folder and the file
        // name.
        painter->drawText(pathRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(caption).elidedText(item.relativePath, Qt::ElideMiddle, pathRect.width()));
        painter->restore();
    }
};

QPushButton *captionButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    button->setFont(font);
    return button;
}

} // namespace

FolderImportPreviewModel::FolderImportPreviewModel(QList<FolderImportItem> &items, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

int FolderImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FolderImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const FolderImportItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.relativePath;
    case Qt::CheckStateRole:
        return item.isSelected ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        // An item without a reason gives an empty string, for which no tooltip appears.
        return item.disabledReason.value_or(QString());
    default:
        return {};
    }
}

bool FolderImportPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the tick can be edited. The row is checked against the current list, as the caller can
    // shorten it before the model is reset.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_items.size())
        return false;
    FolderImportItem &item = m_items[index.row()];
    // Disabled items are refused here as well as in flags(), since toggle() calls setData()
    // without consulting the flags.
    if (item.isDisabled)
        return false;
    // Only Qt::Checked selects; a partial state counts as not selected.
    item.isSelected = value.toInt() == Qt::Checked;
    // The two signals have different readers: dataChanged() makes the list repaint this row,
    // edited() makes the owning view recount and pass the news on.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT edited();
    return true;
}

Qt::ItemFlags FolderImportPreviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return Qt::NoItemFlags;
    if (m_items.at(index.row()).isDisabled)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void FolderImportPreviewModel::reload()
{
    // The items have already changed when this runs, so nothing happens between the two calls. The
    // reset makes the list drop what it knows and ask for rows again, which also covers a changed
    // number of items.
    beginResetModel();
    endResetModel();
}

void FolderImportPreviewModel::toggle(int row)
{
    // The check has to come before at() below, which requires a row inside the list.
    if (row < 0 || row >= m_items.size())
        return;
    setData(index(row), m_items.at(row).isSelected ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

FolderImportPreviewView::FolderImportPreviewView(QList<FolderImportItem> &items, int maxHeight, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_maxHeight(maxHeight)
    , m_model(new FolderImportPreviewModel(items, this))
    , m_summary(integrationCaption())
    , m_selectAll(captionButton(QStringLiteral("mindFolderPreviewSelectAll")))
    , m_selectNone(captionButton(QStringLiteral("mindFolderPreviewSelectNone")))
    , m_deselectDupes(captionButton(QStringLiteral("mindFolderPreviewDeselectDupes")))
    , m_dupeHint(integrationCaption({}, true))
    , m_indexedHint(integrationCaption({}, true))
    , m_list(new QListView)
{
    setObjectName(QStringLiteral("mindFolderImportPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_summary->setObjectName(QStringLiteral("mindFolderPreviewSummary"));
    m_summary->setWordWrap(false);
    header->addWidget(m_summary);
    header->addStretch(1);
    m_selectAll->setText(integrationText(u"mind.folderPreview.selectAll"));
    m_selectNone->setText(integrationText(u"mind.folderPreview.selectNone"));
    m_deselectDupes->setText(integrationText(u"mind.folderPreview.deselectDupes"));
    header->addWidget(m_selectAll);
    header->addWidget(m_selectNone);
    header->addWidget(m_deselectDupes);
    layout->addLayout(header);
    m_dupeHint->setObjectName(QStringLiteral("mindFolderPreviewDupeHint"));
    QPalette warn = m_dupeHint->palette();
    warn.setColor(QPalette::WindowText, orange(warn));
    m_dupeHint->setPalette(warn);
    layout->addWidget(m_dupeHint);
    m_indexedHint->setObjectName(QStringLiteral("mindFolderPreviewIndexedHint"));
    QPalette marked = m_indexedHint->palette();
    marked.setColor(QPalette::WindowText, accent(marked));
    m_indexedHint->setPalette(marked);
    layout->addWidget(m_indexedHint);
    m_list->setObjectName(QStringLiteral("mindFolderPreviewList"));
    m_list->setModel(m_model);
    // setItemDelegate() does not take ownership, so the list is made the delegate's parent to have
    // it deleted along with it.
    m_list->setItemDelegate(new PreviewRowDelegate(m_list));
    // Lets the list measure one row and use the result for all, which matters for large folders.
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(2);
    m_list->setMouseTracking(true);
    // The ticks are the selection here; a highlighted row would suggest a second one.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(QStringLiteral("QListView{border-radius:8px;padding:6px;}"));
    // The list takes the colours of the window or sheet it stands in: those the card was made
    // with are the desktop's, light under the dark Mind window.
    mindFollowTheme(m_list, [this] { m_list->setPalette(mindPalette(window())); });
    layout->addWidget(m_list);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { m_model->toggle(index.row()); });
    // The counts are refreshed before edited() goes out, so a listener finds the summary and hints
    // already up to date.
    connect(m_model, &FolderImportPreviewModel::edited, this, [this] {
        update();
        Q_EMIT edited();
    });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(m_selectNone, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(m_deselectDupes, &QPushButton::clicked, this, &FolderImportPreviewView::deselectDuplicateNames);
    update();
}

// For changes made to the list outside the model. It emits no edited(), so a caller may use it in
// answer to that signal without starting a loop.
void FolderImportPreviewView::reload()
{
    m_model->reload();
    update();
}

void FolderImportPreviewView::setAll(bool selected)
{
    // The builder writes to the items directly, behind the model's back, so a full reload follows
    // in place of a dataChanged() per row.
    FolderImportPreviewBuilder::setAll(m_items, selected);
    reload();
    Q_EMIT edited();
}

void FolderImportPreviewView::deselectDuplicateNames()
{
    FolderImportPreviewBuilder::deselectDuplicateNames(m_items);
    reload();
    Q_EMIT edited();
}

// Hides QWidget::update(): called on this class it recounts the items and sets texts and height,
// rather than scheduling a repaint.
void FolderImportPreviewView::update()
{
    const FolderImportPreviewBuilder::Counts counts = FolderImportPreviewBuilder::counts(m_items);
    m_summary->setText(integrationText(
        u"mind.folderPreview.summary", {integrationNumber(counts.selected), integrationNumber(m_items.size())}));
    // The button and its hint appear from the first duplicate on. The hint texts are set even for
    // a count of 0, when their labels are hidden.
    m_deselectDupes->setVisible(counts.duplicates >= 1);
    m_dupeHint->setVisible(counts.duplicates >= 1);
    m_dupeHint->setText(uiCountText(u"mind.folderPreview.dupeHint", counts.duplicates));
    m_indexedHint->setVisible(counts.indexed >= 1);
    m_indexedHint->setText(uiCountText(u"mind.dedup.preflightIndexed", counts.indexed));
    // sizeHintForRow() is -1 for an empty list, hence the fallback of 24. The added 4 is the
    // list's spacing of 2 above and below a row.
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) + 4 : 24;
    // Ten rows with a hint of 24 want 10 * 28 + 16 = 296 pixels, an empty list 16, raised to 40
    // below. Counting at most 1000 rows keeps the product within int for huge folders.
    // std::clamp() needs its bounds in order, so m_maxHeight must be at least 40; beyond it the
    // list scrolls.
    const int wanted = int(std::min<qsizetype>(m_items.size(), 1000)) * rowHeight + 16;
    m_list->setFixedHeight(std::clamp(wanted, 40, m_maxHeight));
}

} // namespace murmela

#include "moc_FolderImportPreviewView.cpp"
