/*
 * Shows a catalogue of folder themes as a scrolling grid of picture tiles and passes each choice
 * to callbacks given by the host. The model holds the themes, the selected id and the busy flag,
 * and the delegate reads them straight from it while painting. Tile size flows the other way:
 * layoutTiles() derives it from the viewport's width and writes it to both delegate and view.
 * Pictures come from a cover loader, whose loaded() signal repaints the grid so that visible tiles
 * ask again. While busy, tiles and the two theme buttons do nothing, but cancelling still works.
 */
#include "mind/ui/library/MindFolderThemePickerSheet.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "mind/library/MindLibrary.h"
#include "mind/ui/library/MindCoverLoader.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/MindUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using mindui::text;

namespace {

constexpr int kMinColumn = 100;
constexpr int kGap = 8;
constexpr int kPictureHeight = 56;
constexpr int kInset = 4;
constexpr int kRowGap = 6;
constexpr int kAreaHeight = 320;

// Shared by paint() and layoutTiles(), so the label height reserved in a tile is measured with the
// same scaling as the label drawn there.
QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.8);
    return font;
}

} // namespace

// The catalogue as the tiles show it, with the selection fixed when the sheet opened.
class MindThemeTileModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Public because the delegate and the sheet read them directly; once a view is attached,
    // changes to the themes or the busy flag go through the setters, which notify it.
    QList<MindClient::FolderTheme> themes;
    std::optional<QString> selected;
    bool busy = false;

    void setThemes(const QList<MindClient::FolderTheme> &next)
    {
        beginResetModel();
        themes = next;
        endResetModel();
    }
    void setBusy(bool value)
    {
        // The flag changes both flags() and the tiles' opacity, so the whole range is announced
        // for repainting. An empty list has no first or last index to announce.
        busy = value;
        if (!themes.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(themes.size()) - 1));
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(themes.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= themes.size())
            return {};
        const MindClient::FolderTheme &theme = themes.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // A theme without an English label is shown, and read out, by its id.
            return theme.label_en.value_or(theme.id);
        case Qt::UserRole:
            return theme.id;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Busy tiles are shown but take no press.
        return index.isValid() && !busy ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
};

namespace {

// One tile: the picture over a grey placeholder, the label below it in two lines at most, and a
// ring in the accent colour around the selected theme. Drawn only as tiles scroll into view.
class ThemeTileDelegate final : public QStyledItemDelegate
{
public:
    ThemeTileDelegate(MindThemeTileModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    // Null until setCoverLoader() runs; paint() then leaves the grey placeholder.
    MindCoverLoader *loader = nullptr;
    // A starting value only: layoutTiles() replaces it with the size of a grid cell, gap included.
    QSize tileSize {kMinColumn, 100};

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return tileSize; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MindClient::FolderTheme &theme = m_model->themes.at(index.row());
        // The cell carries the gap on its right and bottom, so everything is drawn in the smaller
        // face. A cell 108 wide gives a face of 100.
        const QRect face = option.rect.adjusted(0, 0, -kGap, -kGap);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (m_model->busy)
            p->setOpacity(0.5);
        const QRect picture(face.left() + kInset, face.top() + kInset, face.width() - 2 * kInset, kPictureHeight);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(picture), 8, 8);
        QColor placeholder = MindPaneColors::muted(option.palette);
        placeholder.setAlphaF(0.2f);
        p->fillPath(rounded, placeholder);
        QImage image;
        // Asking for the image also starts its load when needed; the placeholder shows until a
        // later repaint finds it.
        if (const auto url = MindLibrary::coverURL(theme.asset_url); url && loader)
            image = loader->image(*url);
        if (!image.isNull()) {
            // The image covers the whole picture area and keeps its proportions. For an area of 92
            // by 56, a 640 by 480 image becomes 92 by 69, is centred, and loses what sticks out
            // above and below to the clip.
            const QSize scaled = image.size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(picture.center().x() - scaled.width() / 2, picture.center().y() - scaled.height() / 2,
                scaled.width(), scaled.height());
            // Saved and restored separately so that the rounded clip does not also cut off the
            // label and the ring.
            p->save();
            p->setClipPath(rounded);
            p->drawImage(target, image);
            p->restore();
        }
        p->setFont(captionFont(option.font));
        p->setPen(option.palette.color(QPalette::Text));
        const QRect label(picture.left(), picture.bottom() + 1 + kRowGap, picture.width(),
            face.bottom() - kInset - picture.bottom() - kRowGap);
        // The label is elided as one line nearly twice the width, then wrapped. Wrapping at words
        // can leave the first line short, so one average character is held back: a width of 92 and
        // an average of 6 allow 178 pixels.
        const QFontMetrics metrics(p->font());
        // Two lines at most: the rest of a long label is cut with an ellipsis.
        const QString shown = metrics.elidedText(
            theme.label_en.value_or(theme.id), Qt::ElideRight, label.width() * 2 - metrics.averageCharWidth());
        p->drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
        if (m_model->selected && *m_model->selected == theme.id) {
            // The ring keeps its full strength even when a busy tile is drawn at half opacity.
            p->setOpacity(1);
            QPainterPath ring;
            // Moved in by one pixel so that the two-pixel pen stays inside the face.
            ring.addRoundedRect(QRectF(face).adjusted(1, 1, -1, -1), 10, 10);
            p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            p->drawPath(ring);
        }
        p->restore();
    }

private:
    MindThemeTileModel *m_model;
};

} // namespace

MindFolderThemePickerSheet::MindFolderThemePickerSheet(const QString &folderName,
    const QList<MindClient::FolderTheme> &themes, std::optional<QString> selectedThemeID, bool busy, Actions actions,
    QWidget *parent)
    : QDialog(parent)
    , m_actions(std::move(actions))
    , m_model(new MindThemeTileModel(this))
    , m_tiles(new QListView)
    , m_auto(new QPushButton(text(u"mind.library.folderThemeAuto")))
    , m_regenerate(new QPushButton(text(u"mind.library.folderThemeRegenerate")))
    , m_cancel(new QPushButton(text(u"mind.library.cancel")))
{
    setObjectName(QStringLiteral("mind-folder-theme-picker"));
    setAccessibleName(QStringLiteral("mind-folder-theme-picker"));
    setWindowTitle(text(u"mind.library.folderChangeTheme"));
    setFixedSize(kSide, kSide);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = plainLabel(text(u"mind.library.folderChangeTheme"));
    heading->setObjectName(QStringLiteral("mindThemePickerHeading"));
    QFont headline = heading->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    heading->setFont(headline);
    layout->addWidget(heading);
    auto *name = plainLabel(folderName);
    name->setObjectName(QStringLiteral("mindThemePickerFolder"));
    name->setTextFormat(Qt::PlainText);
    name->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(name);

    // Filled directly, without the setters, because no view is attached to the model yet.
    m_model->selected = std::move(selectedThemeID);
    m_model->themes = themes;
    m_model->busy = busy;
    m_tiles->setObjectName(QStringLiteral("mindThemeTiles"));
    m_tiles->setViewMode(QListView::IconMode);
    m_tiles->setMovement(QListView::Static);
    m_tiles->setResizeMode(QListView::Adjust);
    m_tiles->setUniformItemSizes(true);
    m_tiles->setSelectionMode(QAbstractItemView::NoSelection);
    m_tiles->setFrameShape(QFrame::NoFrame);
    // With the bar in place from the start, the viewport's width, and so the column count, does
    // not depend on how many tiles there are.
    m_tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tiles->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tiles->setMaximumHeight(kAreaHeight);
    m_tiles->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    m_tiles->setModel(m_model);
    // Must be set before setCoverLoader() or layoutTiles() runs, as both cast the view's delegate
    // to this type.
    auto *delegate = new ThemeTileDelegate(m_model, m_tiles);
    m_tiles->setItemDelegate(delegate);
    // The viewport's resize events drive layoutTiles(), since the column count depends on its
    // width.
    m_tiles->viewport()->installEventFilter(this);
    setCoverLoader(&MindCoverLoader::shared());
    connect(m_tiles, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            pickTile(index.data(Qt::UserRole).toString());
    });
    layout->addWidget(m_tiles, 1);

    auto *buttons = new QHBoxLayout;
    m_auto->setObjectName(QStringLiteral("mind-folder-theme-auto"));
    m_regenerate->setObjectName(QStringLiteral("mind-folder-theme-regenerate"));
    m_regenerate->setAccessibleName(QStringLiteral("mind-folder-theme-regenerate"));
    m_cancel->setObjectName(QStringLiteral("mind-folder-theme-cancel"));
    // Buttons in a dialog are auto-default otherwise, and Enter could then press one of them.
    for (QPushButton *button : {m_auto, m_regenerate, m_cancel})
        button->setAutoDefault(false);
    connect(m_auto, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_actions.onAuto)
            m_actions.onAuto();
    });
    connect(m_regenerate, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_actions.onRegenerate)
            m_actions.onRegenerate();
    });
    connect(m_cancel, &QPushButton::clicked, this, &MindFolderThemePickerSheet::reject);
    buttons->addWidget(m_auto);
    buttons->addWidget(m_regenerate);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The model already has the flag; this brings m_busy and the two buttons in line with it.
    setBusy(busy);
}

void MindFolderThemePickerSheet::setThemes(const QList<MindClient::FolderTheme> &themes)
{
    // An equal catalogue skips the reset, which would make the view rebuild its items for nothing.
    if (themes != m_model->themes)
        m_model->setThemes(themes);
    layoutTiles();
}

void MindFolderThemePickerSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_model->setBusy(busy);
    m_auto->setEnabled(!busy);
    m_regenerate->setEnabled(!busy);
}

void MindFolderThemePickerSheet::setCoverLoader(MindCoverLoader *loader)
{
    auto *delegate = static_cast<ThemeTileDelegate *>(m_tiles->itemDelegate());
    // Drops every connection from the previous loader to this sheet, so its arrivals no longer
    // repaint the grid.
    if (delegate->loader)
        disconnect(delegate->loader, nullptr, this, nullptr);
    // Kept as a bare pointer: the loader must not be null here and has to outlive its use by the
    // tiles.
    delegate->loader = loader;
    connect(loader, &MindCoverLoader::loaded, this, [this] { m_tiles->viewport()->update(); });
}

void MindFolderThemePickerSheet::pickTile(const QString &themeID)
{
    if (m_busy || !m_actions.onPick)
        return;
    // Clicks come through here too. The id is checked against the current catalogue, so one that
    // has left it is ignored.
    for (const MindClient::FolderTheme &theme : m_model->themes) {
        if (theme.id == themeID) {
            m_actions.onPick(themeID);
            // Leaves straight after the callback, so the loop does not go on over a list the host
            // may have replaced meanwhile.
            return;
        }
    }
}

void MindFolderThemePickerSheet::reject()
{
    // Cancel and Escape are always there, busy or not.
    if (m_actions.onCancel)
        m_actions.onCancel();
    // Runs after onCancel, so that callback must not destroy the sheet directly.
    QDialog::reject();
}

bool MindFolderThemePickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tiles->viewport() && event->type() == QEvent::Resize)
        layoutTiles();
    return QDialog::eventFilter(watched, event);
}

void MindFolderThemePickerSheet::layoutTiles()
{
    // Columns of at least the minimum width share the row; the grid cell holds the gap.
    const int width = m_tiles->viewport()->width();
    // The leftover width is shared out: a viewport of 400 gives 408 / 108 = 3 columns, and cells
    // of 400 / 3 = 133. A viewport narrower than one tile still gets one column.
    const int columns = std::max(1, (width + kGap) / (kMinColumn + kGap));
    const int cell = std::max(kMinColumn + kGap, width / columns);
    const int labelHeight = QFontMetrics(captionFont(m_tiles->font())).lineSpacing() * 2;
    // These are the same insets and gaps paint() subtracts, so change them together. With a
    // caption line of 14 the height is 4 + 56 + 6 + 28 + 4 + 8 = 106, which leaves the label
    // exactly 28.
    const QSize size(cell, kInset + kPictureHeight + kRowGap + labelHeight + kInset + kGap);
    auto *delegate = static_cast<ThemeTileDelegate *>(m_tiles->itemDelegate());
    // Resizes that lead to the same cell stop here and cost no new layout.
    if (delegate->tileSize == size && m_tiles->gridSize() == size)
        return;
    delegate->tileSize = size;
    m_tiles->setGridSize(size);
    m_tiles->doItemsLayout();
}

} // namespace murmela

#include "moc_MindFolderThemePickerSheet.cpp"
