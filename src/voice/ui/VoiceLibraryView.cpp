/*
 * Builds the library window and keeps its widgets and the view model in step, in both directions.
 * Input from the search field, the boxes and the list goes into the view model through its
 * setters, and its changed and reloaded signals come back to onModelChanged and onReloaded, which
 * write the state into the widgets. Because those writes can fire the widgets' own signals, the
 * handlers compare values or look at m_syncing to keep an echo from being taken for input.
 * Construction order matters: the panes and the picker must exist before the view model's signals
 * are connected, and the saved draft is bound before the first reload.
 */
#include "voice/ui/VoiceLibraryView.h"

#include <functional>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/NotificationCenter.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "voice/ui/VoiceUiText.h"
#include "voice/window/VoiceDraftController.h"
#include "foundation/ui/DeleteConfirmation.h"
#include "foundation/ui/ScreenStyle.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/ui/VoiceItemDetailPane.h"
#include "voice/ui/VoiceLibraryList.h"
#include "voice/ui/VoiceMindPicker.h"
#include "voice/ui/ShownPage.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using voiceui::t;

namespace {

// Space, Left and Right drive the player while the list has the keyboard, as right after a row
// was picked: the list itself does nothing with them.
class PlayerKeys final : public QObject
{
public:
    PlayerKeys(QListView *list, VoiceLibraryViewModel &vm)
        : QObject(list)
        , m_vm(vm)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps a used key from reaching the list. With a modifier held, or when
        // handleKey refuses the key, the list gets the event as usual.
        return key->modifiers() == Qt::NoModifier && VoiceLibraryView::handleKey(m_vm, key->key());
    }

private:
    VoiceLibraryViewModel &m_vm;
};

// Clicks on a row's tick box tick it; clicks elsewhere select the row.
class TickFilter final : public QObject
{
public:
    TickFilter(QListView *list, VoiceLibraryViewModel &vm, VoiceLibraryListModel &rows)
        : QObject(list)
        , m_list(list)
        , m_vm(vm)
        , m_rows(rows)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Outside selection mode a press passes through untouched, so it selects the row wherever
        // it lands.
        if (event->type() != QEvent::MouseButtonPress || !m_vm.selectionMode())
            return false;
        const auto *press = static_cast<QMouseEvent *>(event);
        // The filter sits on the list's viewport, so the press position is already in the
        // coordinates that indexAt expects.
        const QModelIndex index = m_list->indexAt(press->position().toPoint());
        const VoiceItem *item = m_rows.itemAt(index.row());
        // The tick zone is a strip at the left of the viewport, 8 + kTickWidth pixels wide with
        // its right edge included, over the full height of the row. A press that hits no item goes
        // on to the list.
        if (!item || press->position().x() > 8 + VoiceLibraryRowDelegate::kTickWidth)
            return false;
        m_vm.toggleTicked(item->id);
        // Swallowing the press keeps the list from making this row the current one, so ticking
        // does not move the selection.
        return true;
    }

private:
    QListView *m_list;
    VoiceLibraryViewModel &m_vm;
    VoiceLibraryListModel &m_rows;
};

} // namespace

VoiceLibraryView::VoiceLibraryView(VoiceLibraryViewModel *vm, QWidget *parent)
    : QWidget(parent)
    , m_vm(vm)
{
    // The view becomes the owner here, whatever parent the view model had. Qt deletes it with the
    // view's other children.
    m_vm->setParent(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *listPane = new QWidget(split);
    listPane->setMinimumWidth(280);
    listPane->setMaximumWidth(420);
    buildListPane(listPane);
    m_detail = new VoiceItemDetailPane(*m_vm, split);
    connect(m_detail, &VoiceItemDetailPane::deleteRequested, this, &VoiceLibraryView::deleteSelected);
    split->addWidget(listPane);
    split->addWidget(m_detail);
    // Extra width goes to the detail pane; the list pane keeps its width, between 280 and 420
    // pixels, until the user drags the handle.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({340, 620});
    split->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    setMinimumSize(780, 480);

    m_picker = new VoiceMindPicker(*m_vm, this);

    // These connections come after the list pane, the detail pane and the picker are built,
    // because onModelChanged uses them without null checks and bind below may already set it off.
    connect(m_vm, &VoiceLibraryViewModel::changed, this, &VoiceLibraryView::onModelChanged);
    connect(m_vm, &VoiceLibraryViewModel::reloaded, this, &VoiceLibraryView::onReloaded);
    connect(m_vm, &VoiceLibraryViewModel::draftChanged, this, &VoiceLibraryView::markDirty);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &VoiceLibraryView::retranslate);
    NotificationCenter::shared().observe(
        QString::fromLatin1(VoiceLibrary::kDidChange), this, [this](const QVariantMap &) { m_vm->reload(); });

    // The saved search, filters and selection come back before the first read.
    VoiceDraftController::shared().bind(*m_vm);
    // The texts come first, then the restored search, filters and selection are shown in the
    // widgets, and then the items are read with those filters in place.
    retranslate();
    onModelChanged();
    m_vm->reload();
}

// The view model is a child of this widget and is deleted by the base class destructor, after this
// body has run, so its player can still be reached here.
VoiceLibraryView::~VoiceLibraryView()
{
    // The window's sounds stop with it.
    m_vm->player().stop();
}

// Lays out the column from top to bottom (search, filters, merge bar, list or empty page) and then
// connects the widgets. They get no texts here; retranslate sets them, so it must run before the
// window is shown.
void VoiceLibraryView::buildListPane(QWidget *pane)
{
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(pane);
    AccessibleChoice::enableClearButton(m_search);
    m_selectButton = new QToolButton(pane);
    m_selectButton->setCheckable(true);
    m_selectButton->setAutoRaise(true);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_selectButton);
    column->addLayout(searchRow);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(8, 0, 8, 6);
    filterRow->setSpacing(8);
    m_filterToday = new QCheckBox(pane);
    m_filterPinned = new QCheckBox(pane);
    m_filterAudio = new QCheckBox(pane);
    for (QCheckBox *box : {m_filterToday, m_filterPinned, m_filterAudio}) {
        QFont font = box->font();
        // The filter labels are a tenth smaller than the normal font: 10 pt becomes 9 pt.
        font.setPointSizeF(font.pointSizeF() * 0.9);
        box->setFont(font);
        filterRow->addWidget(box);
    }
    filterRow->addStretch(1);
    column->addLayout(filterRow);

    m_mergeBar = new QWidget(pane);
    auto *mergeRow = new QHBoxLayout(m_mergeBar);
    mergeRow->setContentsMargins(8, 0, 8, 4);
    m_mergeButton = new QPushButton(m_mergeBar);
    m_mergeCount = ScreenStyle::label(m_mergeBar, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
    mergeRow->addWidget(m_mergeButton);
    mergeRow->addStretch(1);
    mergeRow->addWidget(m_mergeCount);
    column->addWidget(m_mergeBar);

    m_listStack = new ShownPage(pane);
    m_rows = new VoiceLibraryListModel(*m_vm, this);
    m_list = new QListView(m_listStack);
    // setModel also gives the list its selection model, which the currentChanged connection at the
    // end of this method needs.
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new VoiceLibraryRowDelegate(*m_vm, *m_rows, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With uniform sizes the list would take the first row's size for the others too.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    // Mouse presses arrive at the viewport and key presses at the list itself, hence two filters
    // on two objects. Both are children of the list and go with it.
    m_list->viewport()->installEventFilter(new TickFilter(m_list, *m_vm, *m_rows));
    m_list->installEventFilter(new PlayerKeys(m_list, *m_vm));

    auto *empty = new QWidget(m_listStack);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    auto *icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(themedIcon(QStringLiteral("audio-input-microphone")).pixmap(40, 40));
    m_emptyTitle = ScreenStyle::label(empty, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Primary, true);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyBody = ScreenStyle::label(empty, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    m_emptyBody->setAlignment(Qt::AlignCenter);
    m_emptyBody->setWordWrap(true);
    m_emptyBody->setContentsMargins(24, 0, 24, 0);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyBody);
    emptyColumn->addStretch(1);
    // The order of the pages is a rule: onModelChanged and showsEmptyState count on the list being
    // page 0 and the empty page being page 1.
    m_listStack->addPage(m_list);
    m_listStack->addPage(empty);
    column->addWidget(m_listStack, 1);

    // Every change of the text, typed or set through accessibility.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // onModelChanged also sets this text. When a restored search "abc" is written into the
        // field, it equals the view model's text and stops here, without another reload.
        if (text == m_vm->searchText())
            return;
        m_vm->setSearchText(text);
        onFilterChanged();
    });
    // Selection mode goes to the view model without a reload, unlike the filters below.
    onCheckedByUser(
        m_selectButton, this, [this] { return m_vm->selectionMode(); },
        [this](bool on) { m_vm->setSelectionMode(on); });
    // However the box is toggled (a click, the keyboard, an assistive technology's toggle). Each
    // getter and setter is a call of its own: a member-function pointer called on m_vm inside a
    // lambda that captures this reads past the lambda under GCC 12's -fsanitize=vptr.
    const auto bindFilter = [this](QCheckBox *box, std::function<bool()> get, std::function<void(bool)> set) {
        // The new value is set before the reload, so the read already uses it.
        onCheckedByUser(box, this, std::move(get), [this, set = std::move(set)](bool on) {
            set(on);
            onFilterChanged();
        });
    };
    bindFilter(
        m_filterToday, [this] { return m_vm->filterToday(); }, [this](bool on) { m_vm->setFilterToday(on); });
    bindFilter(
        m_filterPinned, [this] { return m_vm->filterPinned(); }, [this](bool on) { m_vm->setFilterPinned(on); });
    bindFilter(
        m_filterAudio, [this] { return m_vm->filterWithAudio(); }, [this](bool on) { m_vm->setFilterWithAudio(on); });
    connect(m_mergeButton, &QPushButton::clicked, this, [this] { m_vm->mergeSelected(); });
    // A click on another row reports twice, as a change of the current row and as a click.
    // onRowClicked drops the second report because the item is selected by then.
    connect(m_list, &QListView::clicked, this, &VoiceLibraryView::onRowClicked);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // The current row is being set from the view model in syncListSelection, so there is
        // nothing to send back.
        if (m_syncing)
            return;
        // The arrow keys move the selection too; the audio follows at once.
        onRowClicked(current);
    });
}

void VoiceLibraryView::retranslate()
{
    m_search->setPlaceholderText(t(u"voice.search"));
    // A screen reader names a field by its name, not by the hint it shows while empty.
    m_search->setAccessibleName(t(u"voice.search"));
    m_selectButton->setToolTip(t(u"voice.select"));
    m_selectButton->setText(t(u"voice.select"));
    m_filterToday->setText(t(u"voice.filterToday"));
    m_filterPinned->setText(t(u"voice.filterPinned"));
    m_filterAudio->setText(t(u"voice.filterAudio"));
    m_mergeButton->setText(t(u"voice.merge"));
    m_emptyTitle->setText(t(u"voice.emptyTitle"));
    m_emptyBody->setText(t(u"voice.emptyBody"));
    // Rebuilding may lose the list's current row, so the selection is put back from the view model
    // right after it.
    m_rows->rebuild();
    syncListSelection();
    m_detail->retranslate();
    m_picker->retranslate();
}

// toggle works both ways, so the player is asked first: on a paused one it would start the sound.
void VoiceLibraryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing plays on for a window that is not shown.
    if (m_vm->player().isPlaying())
        m_vm->player().toggle();
}

void VoiceLibraryView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The rows are painted by a delegate and are not widgets of their own, so the viewport is told
    // to repaint.
    if (event->type() == QEvent::PaletteChange)
        m_list->viewport()->update();
}

bool VoiceLibraryView::showsEmptyState() const
{
    return m_listStack->currentIndex() == 1;
}

void VoiceLibraryView::onModelChanged()
{
    // setText moves the cursor to the end, so an unconditional call would disturb someone typing
    // in the middle of the text.
    if (m_search->text() != m_vm->searchText())
        m_search->setText(m_vm->searchText());
    m_filterToday->setChecked(m_vm->filterToday());
    m_filterPinned->setChecked(m_vm->filterPinned());
    m_filterAudio->setChecked(m_vm->filterWithAudio());
    m_selectButton->setChecked(m_vm->selectionMode());
    m_mergeBar->setVisible(m_vm->selectionMode());
    // A merge needs at least two items: with one ticked the count reads 1 and the button stays
    // disabled.
    m_mergeButton->setEnabled(m_vm->selectedIDs().size() >= 2);
    m_mergeCount->setText(QString::number(m_vm->selectedIDs().size()));
    m_listStack->setCurrentIndex(m_vm->items().isEmpty() ? 1 : 0);
    // This path does not rebuild the rows. The repaint lets the delegate, which holds the view
    // model, draw the new state.
    m_list->viewport()->update();
    syncListSelection();
    m_detail->refresh();
    m_picker->refresh();
}

void VoiceLibraryView::onReloaded()
{
    // The rows must be fresh before onModelChanged, which looks up the selected item's row number
    // in them.
    m_rows->rebuild();
    onModelChanged();
}

void VoiceLibraryView::onFilterChanged()
{
    m_vm->reload();
}

// The dirty state lasts until the controller stores the draft or binds a model again.
void VoiceLibraryView::markDirty()
{
    VoiceDraftController::shared().changeState(DirtyState::dirty());
}

void VoiceLibraryView::onRowClicked(const QModelIndex &index)
{
    const VoiceItem *item = m_rows->itemAt(index.row());
    // Besides rows without an item, this stops a repeated report of the selected item, which would
    // load the player again.
    if (!item || m_vm->selectedID() == item->id)
        return;
    // The selection is set first because the player is loaded for whatever item is selected at
    // that moment.
    m_vm->setSelectedID(item->id);
    m_vm->loadPlayerForSelection();
}

void VoiceLibraryView::syncListSelection()
{
    const std::optional<QString> id = m_vm->selectedID();
    // A negative row stands for no selection, or for a selected item that is not among the rows.
    const int row = id ? m_rows->rowOf(*id) : -1;
    // The current row alone is not enough: if row 3 is current but not highlighted, it still has
    // to be selected again. With no selection and no current row there is nothing to do.
    if (row == m_list->currentIndex().row() && (row < 0 || m_list->selectionModel()->isSelected(m_rows->index(row))))
        return;
    // The selection model emits currentChanged during the calls below, so a plain flag around them
    // is enough to mute the handler.
    m_syncing = true;
    if (row < 0)
        m_list->selectionModel()->clear();
    else
        m_list->selectionModel()->setCurrentIndex(m_rows->index(row), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

// The answer comes through a callback that carries a copy of the item, so it deletes the item the
// user was asked about even if the selection has moved since.
void VoiceLibraryView::deleteSelected()
{
    const std::optional<VoiceItem> item = m_vm->selected();
    if (!item)
        return;
    // A recording is gone for good once deleted: the user is asked first.
    confirmDeletion(this, 1, [vm = QPointer<VoiceLibraryViewModel>(m_vm), item = *item] {
        // The guarded pointer is null if the view model was destroyed before the answer.
        if (vm)
            vm->deleteItem(item);
    });
}

QString VoiceLibraryView::durationText(qint64 durationMS)
{
    if (durationMS < 1)
        return {};
    // Both parts are cut, not rounded, and hours are not split off: 65,400 ms gives 1:05,
    // 3,725,000 ms gives 62:05, and 1 to 999 ms give 0:00.
    return QString::asprintf("%d:%02d", int(durationMS / 60000), int((durationMS / 1000) % 60));
}

QString VoiceLibraryView::dayTitle(const QString &key)
{
    if (key == QLatin1String("today"))
        return t(u"voice.dayToday");
    if (key == QLatin1String("yesterday"))
        return t(u"voice.dayYesterday");
    // Other keys are shown as they are.
    return key;
}

bool VoiceLibraryView::handleKey(VoiceLibraryViewModel &vm, int key)
{
    // Without a selected item the key is left to the caller, so Space and the arrows keep their
    // normal effect.
    if (!vm.selected())
        return false;
    switch (key) {
    case Qt::Key_Space:
        vm.player().toggle();
        return true;
    case Qt::Key_Left:
        vm.player().seekBy(-5);
        return true;
    case Qt::Key_Right:
        vm.player().seekBy(5);
        return true;
    default:
        return false;
    }
}

} // namespace murmela

#include "moc_VoiceLibraryView.cpp"
