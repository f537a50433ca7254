/*
 * Shows the recent dictations as a list of rows and, over it, the sheet for picking a notebook.
 * User actions go to the HistoryViewModel, and its signals bring the results back: entriesChanged
 * rebuilds the rows, messagesChanged the status line, mindPickerChanged opens or closes the sheet,
 * and mindBusyChanged switches the send buttons. The sheet never closes itself for the view:
 * cancelling or sending clears the model's picker entry, and refreshPicker then removes the sheet.
 * Rows are rebuilt whole, so handlers keep copies of entries or look positions up when they run.
 */
#include "dictation/history/HistoryView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/DeleteConfirmation.h"
#include "foundation/ui/ListDeleteKey.h"
#include "foundation/ui/RowDeleteButton.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The abbreviated date followed by the short time, in the current locale.
QString rowTime(const QDateTime &createdAt)
{
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
        + locale.toString(local.time(), QLocale::ShortFormat);
}

// A wrapped label cut off after `lines` lines by its maximum height: 3 lines at a line spacing of
// 16 give 48 pixels. The height comes from the label's own font, so the role has to be applied
// before it is measured.
QLabel *clippedText(QWidget *parent, const QString &text, int lines, TextRole role, Tone tone)
{
    auto *label = ScreenStyle::label(parent, role, tone);
    label->setWordWrap(true);
    label->setText(text);
    label->setMaximumHeight(lines * label->fontMetrics().lineSpacing());
    return label;
}

} // namespace

HistoryMindPickerSheet::HistoryMindPickerSheet(HistoryViewModel *vm, HistoryEntry entry, QWidget *parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_entry(std::move(entry))
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    m_title = ScreenStyle::label(this, TextRole::Headline);
    m_text = clippedText(this, m_entry.polishedText, 2, TextRole::Caption, Tone::Secondary);
    m_list = new QListWidget(this);
    m_list->setMinimumHeight(160);
    m_empty = ScreenStyle::label(this, TextRole::Body, Tone::Secondary);
    m_cancel = new QPushButton(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_list);
    layout->addWidget(m_empty);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    m_title->setText(t(u"history.sendToMindTitle"));
    m_empty->setText(t(u"mind.emptyNotebooks"));
    m_cancel->setText(t(u"common.cancel"));
    // Goes to the model, not to the dialog's own reject: clearing the picker entry makes
    // HistoryView::refreshPicker delete this sheet.
    connect(m_cancel, &QPushButton::clicked, m_vm, &HistoryViewModel::cancelPicker);
    // Escape and the window's close button end here. Unlike a cancel, this leaves the loaded
    // notebooks in the model, so the next sheet can show them while it loads the list again.
    connect(this, &QDialog::rejected, m_vm, &HistoryViewModel::dismissPicker);
    connect(m_vm, &HistoryViewModel::mindNotebooksChanged, this, &HistoryMindPickerSheet::rebuild);
    connect(m_vm, &HistoryViewModel::mindBusyChanged, this, &HistoryMindPickerSheet::refreshBusy);
    rebuild();
}

void HistoryMindPickerSheet::rebuild()
{
    m_list->clear();
    // These lists hold plain pointers to buttons inside the rows just cleared, so they must be
    // emptied along with them, or refreshBusy would reach deleted buttons.
    m_sendButtons.clear();
    m_highlightButtons.clear();
    for (const HistoryNotebook &notebook : m_vm->mindNotebooks()) {
        auto *row = new QWidget;
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(4, 2, 4, 2);
        column->setSpacing(4);
        auto *title = plainLabel(notebook.title, row);
        ScreenStyle::applyText(title, TextRole::Body, false, true);
        column->addWidget(title);
        auto *actions = new QHBoxLayout;
        auto *send = new QPushButton(t(u"history.sendToMind"), row);
        auto *highlight = new QPushButton(t(u"history.saveAsHighlight"), row);
        highlight->setAccessibleName(QStringLiteral("mind-dictate-highlight-mac"));
        highlight->setObjectName(QStringLiteral("mind-dictate-highlight-mac"));
        actions->addWidget(send);
        actions->addWidget(highlight);
        actions->addStretch();
        column->addLayout(actions);
        // The handlers keep the id by value, as the loop's `notebook` is gone by the time of a
        // click.
        const QString id = notebook.id;
        connect(send, &QPushButton::clicked, m_vm,
            [this, id] { detach(m_vm->sendToMind(id), QStringLiteral("Sending history to Mind")); });
        connect(highlight, &QPushButton::clicked, m_vm,
            [this, id] { detach(m_vm->sendAsHighlight(id), QStringLiteral("Saving a history highlight")); });
        m_sendButtons.append(send);
        m_highlightButtons.append(highlight);
        auto *item = new QListWidgetItem(m_list);
        // The list does not size an item by the widget set on it; without this hint the row would
        // be cut to the height of an empty text line.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // The empty line also stands while the first load is still running, as the sheet opens before
    // the notebooks arrive.
    const bool empty = m_vm->mindNotebooks().isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    // The buttons just made start out enabled; this puts them in line with a send that is already
    // under way.
    refreshBusy();
}

void HistoryMindPickerSheet::refreshBusy()
{
    for (QPushButton *button : m_sendButtons + m_highlightButtons)
        button->setEnabled(!m_vm->mindBusy());
}

HistoryView::HistoryView(HistoryViewModel *vm, QWidget *parent)
    : QWidget(parent)
    , m_vm(vm)
{
    // Takes the model over: it is deleted with this view, whatever parent it had before.
    m_vm->setParent(this);
    setFixedSize(kSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    m_title = ScreenStyle::label(this, TextRole::Title3, Tone::Primary, true);
    m_count = ScreenStyle::label(this, TextRole::Caption, Tone::Secondary);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_count);
    layout->addLayout(header);
    m_status = ScreenStyle::label(this, TextRole::Caption, Tone::Secondary);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    ListDeleteKey::install(m_list, [this](QList<int> positions) { askToDelete(positions); });
    // A click below the last row hits no item and opens no menu. The point is in viewport
    // coordinates, hence the mapping from the viewport and not from the list.
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (QListWidgetItem *item = m_list->itemAt(point))
            rowMenu(m_list->row(item))->popup(m_list->viewport()->mapToGlobal(point));
    });
    layout->addWidget(m_list, 1);

    connect(m_vm, &HistoryViewModel::entriesChanged, this, &HistoryView::rebuildRows);
    connect(m_vm, &HistoryViewModel::messagesChanged, this, &HistoryView::refreshStatus);
    connect(m_vm, &HistoryViewModel::mindPickerChanged, this, &HistoryView::refreshPicker);
    connect(m_vm, &HistoryViewModel::mindBusyChanged, this, &HistoryView::refreshBusy);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HistoryView::retranslate);
    retranslate();
}

QToolButton *HistoryView::deleteButton(int position) const
{
    return RowDeleteButton::of(m_list, position);
}

// Builds the menu anew for each call and deletes the one before, so a returned menu is valid only
// until the next call. A position outside the entries gets the delete action alone, and
// askToDelete then drops such a position itself.
QMenu *HistoryView::rowMenu(int position)
{
    delete m_menu;
    m_menu = new QMenu(this);
    if (position >= 0 && position < m_vm->entries().size()) {
        // A copy, so that the actions work on the row that was clicked even if a reload replaces
        // the entries while the menu is open.
        const HistoryEntry entry = m_vm->entries().at(position);
        m_menu->addAction(t(u"common.copy"), m_vm, [this, entry] { m_vm->copy(entry); });
        m_menu->addAction(t(u"history.saveAsNote"), m_vm, [this, entry] { m_vm->saveAsNote(entry); });
    }
    RowDeleteButton::addMenuAction(
        m_menu, [this, position] { askToDelete(RowDeleteButton::positionsFor(m_list, position)); });
    return m_menu;
}

void HistoryView::askToDelete(const QList<int> &positions)
{
    // The rows by id: a reload while the question is open does not move the choice to others.
    QList<qint64> ids;
    for (int position : positions) {
        if (position >= 0 && position < m_vm->entries().size())
            ids.append(m_vm->entries().at(position).id);
    }
    if (ids.isEmpty())
        return;
    // deleteAt takes positions, so the ids are turned back into positions when the user agrees. If
    // the rows were asked for at 1 and 3 and a reload has moved them down by one, 2 and 4 are
    // deleted; a row that has left the list is passed over.
    confirmDeletion(this, int(ids.size()), [this, ids] {
        QList<int> current;
        for (int position = 0; position < m_vm->entries().size(); ++position) {
            if (ids.contains(m_vm->entries().at(position).id))
                current.append(position);
        }
        m_vm->deleteAt(current);
    });
}

// findChildren gives the buttons in the order makeRow created them and looks below the top level
// too, since RowDeleteButton may put the row inside another widget. The delete button is a
// QToolButton and so is not among them. A position without a row gives an empty list.
QList<QPushButton *> HistoryView::rowButtons(int position) const
{
    QWidget *row = m_list->itemWidget(m_list->item(position));
    return row ? row->findChildren<QPushButton *>() : QList<QPushButton *>();
}

void HistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fills the list through entriesChanged; the constructor shows only what the model already
    // held.
    m_vm->reload();
}

QWidget *HistoryView::makeRow(const HistoryEntry &entry)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    auto *app = ScreenStyle::label(row, TextRole::Caption, Tone::Secondary);
    app->setText(entry.appName);
    auto *engine = ScreenStyle::label(row, TextRole::Caption2);
    engine->setText(entry.engine);
    // The style sheet below selects by this name, which keeps the padding and background to the
    // badge.
    engine->setObjectName(QStringLiteral("engineBadge"));
    engine->setStyleSheet(
        QStringLiteral("#engineBadge { padding: 4px; border-radius: 4px; background: rgba(128, 128, 128, 46); }"));
    top->addWidget(app);
    top->addStretch();
    top->addWidget(engine);
    layout->addLayout(top);

    layout->addWidget(clippedText(row, entry.polishedText, 3, TextRole::Body, Tone::Primary));

    auto *actions = new QHBoxLayout;
    auto *copy = new QPushButton(t(u"common.copy"), row);
    auto *note = new QPushButton(t(u"history.saveAsNote"), row);
    auto *mind = new QPushButton(t(u"history.sendToMind"), row);
    // refreshBusy finds the button by this name; change both together.
    mind->setObjectName(QStringLiteral("sendToMind"));
    // A row made while a send is running has to start disabled, since mindBusyChanged was emitted
    // before it existed.
    mind->setEnabled(!m_vm->mindBusy());
    for (QPushButton *button : {copy, note, mind}) {
        button->setFlat(true);
        actions->addWidget(button);
    }
    auto *time = ScreenStyle::label(row, TextRole::Caption2, Tone::Tertiary);
    time->setText(rowTime(entry.createdAt));
    actions->addWidget(time);
    actions->addStretch();
    layout->addLayout(actions);

    connect(copy, &QPushButton::clicked, m_vm, [this, entry] { m_vm->copy(entry); });
    connect(note, &QPushButton::clicked, m_vm, [this, entry] { m_vm->saveAsNote(entry); });
    connect(mind, &QPushButton::clicked, m_vm, [this, entry] { m_vm->beginSendToMind(entry); });
    return row;
}

void HistoryView::rebuildRows()
{
    m_list->clear();
    for (const HistoryEntry &entry : m_vm->entries()) {
        auto *item = new QListWidgetItem(m_list);
        // The handler keeps the item and asks for its row only at the click, so the position is
        // the one the item has then.
        QWidget *row = RowDeleteButton::attach(
            makeRow(entry), [this, item] { askToDelete(RowDeleteButton::positionsFor(m_list, m_list->row(item))); });
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    const qsizetype count = m_vm->entries().size();
    // Digits and grouping follow the language chosen in the application. An empty history hides
    // the count instead of showing 0.
    m_count->setText(count > 0 ? QLocale(toRaw(AppLanguageStore::shared().current())).toString(count) : QString());
    m_count->setVisible(count > 0);
}

void HistoryView::refreshStatus()
{
    QStringList lines;
    if (m_vm->mindMessage())
        lines.append(*m_vm->mindMessage());
    if (m_vm->noteMessage())
        lines.append(*m_vm->noteMessage());
    m_status->setText(lines.join(u'\n'));
    m_status->setVisible(!lines.isEmpty());
}

// Brings the sheet in line with the model: no picker entry means no sheet, an entry means one. It
// returns early when a sheet is already open, so a repeated signal does not stack a second one.
void HistoryView::refreshPicker()
{
    if (!m_vm->mindPickerEntry()) {
        if (m_picker) {
            // Closed by the model: no dismissal to report back.
            m_picker->disconnect(m_vm);
            // Not a plain delete: this may run inside a signal of the sheet or of its cancel
            // button, which must still exist when the call returns.
            m_picker->deleteLater();
        }
        m_picker = nullptr;
        return;
    }
    if (m_picker)
        return;
    m_picker = new HistoryMindPickerSheet(m_vm, *m_vm->mindPickerEntry(), this);
    // Does not block, so the notebooks can load while the sheet is up.
    m_picker->open();
}

void HistoryView::refreshBusy()
{
    for (QPushButton *button : m_list->findChildren<QPushButton *>(QStringLiteral("sendToMind")))
        button->setEnabled(!m_vm->mindBusy());
}

void HistoryView::retranslate()
{
    setWindowTitle(t(u"window.history"));
    m_title->setText(t(u"history.title"));
    // Button texts are set in makeRow and the count is formatted by language, so the rows are made
    // again, not relabelled.
    rebuildRows();
    refreshStatus();
    if (m_picker) {
        // The picker's texts follow the language too: show it anew.
        m_picker->disconnect(m_vm);
        m_picker->deleteLater();
        // Must be null before refreshPicker, which otherwise takes the old sheet for an open one
        // and returns. The model's entry is untouched, so the new sheet is for the same row.
        m_picker = nullptr;
        refreshPicker();
    }
}

} // namespace murmela

#include "moc_HistoryView.cpp"
