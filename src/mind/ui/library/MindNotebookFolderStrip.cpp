/*
 * Lays out a row of checkable chips in a sideways-scrolling area and turns clicks, context menus
 * and dropped notebook cards into host callbacks. setFolders condenses its arguments into one
 * Shown value, and a difference from the last one leads to rebuild, which reads everything from
 * m_shown. A chip's highlight comes from its own active flag and the shared m_dragOver, so a drag
 * restyles chips without making new ones. Callbacks should be set before the first setFolders,
 * because rebuild looks at onChangeTheme while it makes the chips; the others are looked up when
 * the event arrives.
 */
#include "mind/ui/library/MindNotebookFolderStrip.h"

#include <algorithm>
#include <cstdlib>

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela {

namespace {

// How near the strip's edge a drag scrolls it, and how far each move goes.
constexpr int kEdge = 28;
constexpr int kEdgeStep = 16;

// One arg call fills all five places, and %4, the call-to-action colour, appears in three of them.
// Border and text are written as HexArgb to keep their alpha, which plain name() would drop.
QString stripStyle(const QPalette &palette)
{
    const QColor cta = MindPaneColors::cta();
    return QStringLiteral("QPushButton{color:%3;background:%1;border:1px solid %2;border-radius:12px;"
                          "padding:4px 12px;}"
                          "QPushButton:checked{background:%4;color:%5;border:2px solid %4;}"
                          "QPushButton:pressed{border:1px solid %4;}")
        .arg(MindPaneColors::inset(palette).name(), MindPaneColors::border(palette).name(QColor::HexArgb),
            MindPaneColors::readableOn(palette.color(QPalette::Text), palette, MindPaneColors::inset(palette))
                .name(QColor::HexArgb),
            cta.name(), MindPaneColors::ctaForeground().name());
}

// A chip that takes a dropped notebook card: the strip hears of the drag through its filter.
class FolderChip final : public QPushButton
{
public:
    FolderChip(const QString &label, QString dropKey, std::optional<QString> folderID, QWidget *parent = nullptr)
        : QPushButton(label, parent)
        , dropKey(std::move(dropKey))
        , folderID(std::move(folderID))
    {
        setAcceptDrops(true);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }

    // Compared with m_dragOver to light the chip during a drag: the folder's id, or kAllKey for
    // the All chip, which has no id.
    const QString dropKey;
    // Passed to onSelect and onDropNotebook as it is; no value stands for the All chip.
    const std::optional<QString> folderID;
    // Must be set before addChip, which reads it for the first checked state.
    bool active = false;
};

} // namespace

// The layout is built on m_row, which works because the header declares m_row ahead of m_rowLayout
// and members are initialised in that order.
MindNotebookFolderStrip::MindNotebookFolderStrip(QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("mind-folder-strip"));
    setAccessibleName(QStringLiteral("mind-folder-strip"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Ignored keeps a long row of chips from forcing the pane wider. The height is fixed because
    // fitHeight sets it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_row->setObjectName(QStringLiteral("mindFolderStripRow"));
    m_row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_rowLayout->setContentsMargins(0, 2, 0, 2);
    m_rowLayout->setSpacing(6);
    // Holds the row at no less than its layout's minimum width, so a narrow viewport scrolls the
    // chips instead of squeezing them.
    m_rowLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    setWidget(m_row);
    // The scroll area fills what it holds; the chips stand on the window's own backdrop.
    m_row->setAutoFillBackground(false);
    applyColors();
}

// The sheet sits on the row and reaches its child buttons, so chips made later by rebuild are
// styled without another call.
void MindNotebookFolderStrip::applyColors()
{
    m_row->setStyleSheet(stripStyle(mindPalette(this)));
}

void MindNotebookFolderStrip::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The colours are written into the sheet as text, so a new palette shows only once the sheet
    // is made again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void MindNotebookFolderStrip::setFolders(const QList<MindClient::NotebookFolder> &folders,
    const std::optional<QString> &activeFolderID, bool busy, const QString &allLabel)
{
    // An empty id counts as no folder, so the All chip is the one highlighted.
    const std::optional<QString> active
        = activeFolderID && !activeFolderID->isEmpty() ? activeFolderID : std::optional<QString>();
    Shown shown {MindLibrary::stripFolders(folders, active), active, busy, allLabel};
    // m_shown holds nothing before the first call, so that call always builds. A change of busy
    // alone also rebuilds, as the click handlers capture it by value.
    if (m_shown == shown)
        return;
    m_shown = std::move(shown);
    rebuild();
}

QList<QWidget *> MindNotebookFolderStrip::chips() const
{
    QList<QWidget *> chips;
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        // The trailing stretch is a layout item without a widget and is skipped here.
        if (QWidget *w = m_rowLayout->itemAt(i)->widget())
            chips.append(w);
    }
    return chips;
}

void MindNotebookFolderStrip::rebuild()
{
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        // Deletion is put off because a rebuild can start inside a chip's own click or drop
        // handler, when the host answers the callback with setFolders. The layout item itself
        // belongs to the caller after takeAt.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const bool busy = m_shown->busy;
    const std::optional<QString> active = m_shown->active;
    auto addChip = [&](FolderChip *chip) {
        chip->installEventFilter(this);
        // m_dragOver outlives a rebuild, so the new chip under a running drag is lit at once.
        chip->setChecked(chip->active || m_dragOver == chip->dropKey);
        const auto shown = [this, chip] { return chip->active || m_dragOver == chip->dropKey; };
        onCheckedByUser(chip, this, shown, [this, busy, chip, shown](bool) {
            // The highlight follows the host's choice and the drag, not the click.
            chip->setChecked(shown());
            if (!busy && m_callbacks.onSelect)
                m_callbacks.onSelect(chip->folderID);
        });
        m_rowLayout->addWidget(chip);
    };

    auto *all = new FolderChip(m_shown->allLabel, QString::fromLatin1(kAllKey), std::nullopt);
    all->setObjectName(QStringLiteral("mindFolderAll"));
    all->setAccessibleDescription(QStringLiteral("mind-folder-chip-all"));
    all->active = !active;
    addChip(all);
    const QList<MindClient::NotebookFolder> &folders = m_shown->visible;
    // With 43 folders, the first 40 get chips, and the more button reads 43 - 40 = 3 and hands
    // over the last three.
    for (const MindClient::NotebookFolder &folder : folders.mid(0, kChips)) {
        QString label = folder.icon.value_or(QString()).isEmpty() ? folder.name : *folder.icon + u' ' + folder.name;
        // Tests whether a count is present, not its value, so a known count of 0 is still shown.
        if (folder.notebook_count)
            label += QStringLiteral("  ") + QString::number(*folder.notebook_count);
        auto *chip = new FolderChip(label, folder.id, folder.id);
        chip->setObjectName(QStringLiteral("mindFolder-") + folder.id);
        chip->setAccessibleDescription(QStringLiteral("mind-folder-chip-") + folder.id);
        if (m_callbacks.onChangeTheme) {
            chip->setContextMenuPolicy(Qt::CustomContextMenu);
            // The folder is captured by copy, so the handler does not depend on m_shown, which a
            // later setFolders replaces.
            connect(chip, &QWidget::customContextMenuRequested, this, [this, chip, folder](const QPoint &pos) {
                QMenu menu;
                menu.addAction(AppLanguageStore::shared().t(u"mind.library.folderChangeTheme"), this,
                    [this, folder] { m_callbacks.onChangeTheme(folder); });
                menu.exec(chip->mapToGlobal(pos));
            });
        }
        addChip(chip);
    }
    if (folders.size() > kChips) {
        auto *more = new QPushButton(AppLanguageStore::fillPlaceholders(
            AppLanguageStore::shared().t(u"mind.library.folderMore"), {QString::number(folders.size() - kChips)}));
        more->setObjectName(QStringLiteral("mindFolderMore"));
        connect(more, &QPushButton::clicked, this, [this, rest = folders.mid(kChips)] {
            if (m_callbacks.onMore)
                m_callbacks.onMore(rest);
        });
        m_rowLayout->addWidget(more);
    }
    auto *create = new QPushButton(QStringLiteral("+ ") + AppLanguageStore::shared().t(u"mind.library.folderNew"));
    create->setObjectName(QStringLiteral("mindFolderCreate"));
    // The active folder becomes the new folder's parent. A busy strip ignores this click, while
    // the more button still works.
    connect(create, &QPushButton::clicked, this, [this, busy, active] {
        if (!busy && m_callbacks.onCreate)
            m_callbacks.onCreate(active);
    });
    m_rowLayout->addWidget(create);
    m_rowLayout->addStretch(1);
    // Comes last, since it measures the widgets now in the layout.
    fitHeight();
}

void MindNotebookFolderStrip::setDragOver(const QString &key)
{
    m_dragOver = key;
    for (QWidget *w : chips()) {
        // The cast leaves out the more and create buttons, which are plain push buttons.
        if (auto *chip = dynamic_cast<FolderChip *>(w))
            chip->setChecked(chip->active || m_dragOver == chip->dropKey);
    }
}

void MindNotebookFolderStrip::fitHeight()
{
    // From the chips' own hints: chips added to a shown strip are shown a turn later, and a
    // layout counts no hidden widget. Room for the scroll bar only while they are wider than the strip.
    const QMargins margins = m_rowLayout->contentsMargins();
    int width = margins.left() + margins.right();
    int height = 0;
    for (QWidget *chip : chips()) {
        const QSize hint = chip->sizeHint();
        width += hint.width() + m_rowLayout->spacing();
        height = std::max(height, hint.height());
    }
    // Chips 80, 60 and 90 wide with spacing 6 add up to 86 + 66 + 96 = 248, so a 240 wide viewport
    // gets room for the bar. A viewport with no width yet reserves none, and resizeEvent measures
    // again.
    const bool scrolls = width > viewport()->width() && viewport()->width() > 0;
    setFixedHeight(
        height + margins.top() + margins.bottom() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
}

void MindNotebookFolderStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A new width can change whether the bar is needed. The result does not depend on the current
    // height, so the resize this causes settles.
    fitHeight();
}

void MindNotebookFolderStrip::wheelEvent(QWheelEvent *event)
{
    // A mouse's wheel turns up and down: on a sideways strip that moves the chips sideways.
    const QPoint delta = event->angleDelta();
    // The larger axis wins and a tie goes to x: a delta of (0, 120) lowers the bar's value by 120,
    // towards the first chip.
    const int step = std::abs(delta.y()) > std::abs(delta.x()) ? delta.y() : delta.x();
    QScrollBar *bar = horizontalScrollBar();
    if (bar->maximum() == 0 || step == 0) {
        // With nothing to scroll, the event is left for the parent widget.
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - step);
    event->accept();
}

bool MindNotebookFolderStrip::eventFilter(QObject *watched, QEvent *event)
{
    auto *chip = dynamic_cast<FolderChip *>(watched);
    if (!chip)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        // Returning true, here and below, keeps the drag event from the button's own handling.
        if (!m_callbacks.onDropNotebook || !MindNotebookDragPayload::readFrom(*drag->mimeData())) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        setDragOver(chip->dropKey);
        return true;
    }
    case QEvent::DragMove: {
        // Near an edge the strip moves, so a chip scrolled out of sight can still be reached.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // The position is in the chip's coordinates and is mapped to the strip. In a strip 400
        // wide, x = 20 scrolls back and x = 380 scrolls on, being past 372; the bar clamps at its
        // ends.
        const int x = chip->mapTo(this, drag->position().toPoint()).x();
        QScrollBar *bar = horizontalScrollBar();
        if (x < kEdge)
            bar->setValue(bar->value() - kEdgeStep);
        else if (x > width() - kEdge)
            bar->setValue(bar->value() + kEdgeStep);
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setDragOver(QString::fromLatin1(kNoneKey));
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // No DragLeave follows a drop, so the highlight is cleared here, before the payload is
        // judged, and a refused drop clears it too.
        setDragOver(QString::fromLatin1(kNoneKey));
        const auto payload = MindNotebookDragPayload::readFrom(*drop->mimeData());
        if (!m_callbacks.onDropNotebook || !payload) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        m_callbacks.onDropNotebook(chip->folderID, payload->notebookID);
        return true;
    }
    default:
        return QScrollArea::eventFilter(watched, event);
    }
}

} // namespace murmela

#include "moc_MindNotebookFolderStrip.cpp"
