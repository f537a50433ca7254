/*
 * Builds the menu of a notebook card and carries out its entries, some directly on the grid model,
 * others after a question or through a sheet. Calls to the service are coroutines passed to
 * detach, so the click handlers return without waiting for the answer. A sheet, or the grid
 * itself, may be gone before a call ends, so the coroutines of the sheets hold QPointers and test
 * them before use. The window's busy state holds back renaming, moving and theme changes while
 * other work is running.
 */
#include "mind/ui/library/MindNotebookCardMenu.h"

#include <memory>
#include <optional>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/OwnedModal.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindUiText.h"
#include "mind/ui/library/MindFolderThemePickerSheet.h"
#include "mind/ui/library/MindMoveNotebookSheet.h"
#include "mind/ui/library/MindNotebookAnalyzeSheet.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

using mindui::text;

namespace {

// Blocks in a nested event loop until the user answers. Only a click on the action button gives
// true: cancelling, closing the box or losing it together with its parent all count as no.
bool askQuestion(QWidget *parent, const QString &question, const QString &action)
{
    // The library's grid may be made again, and `parent` with it, while the question is open.
    OwnedModal<QMessageBox> box(
        QMessageBox::Warning, text(u"mind.library.delete"), question, QMessageBox::NoButton, parent);
    QPushButton *yes = box->addButton(action, QMessageBox::DestructiveRole);
    box->addButton(text(u"mind.library.cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton *>(box->buttons().last()));
    box->exec();
    // The test for life comes first, as clickedButton() may not be asked of a box that is gone.
    return box.alive() && box->clickedButton() == yes;
}

} // namespace

MindNotebookCardMenu::MindNotebookCardMenu(QWidget *owner, MindWindowModel *window, MindLibraryGridModel *grid)
    : QObject(owner)
    , m_owner(owner)
    , m_window(window)
    , m_grid(grid)
    , m_confirm(askQuestion)
{
}

// Returns a menu owned by `parent` that the caller has to show. The actions carry a copy of the
// notebook as it was when the menu was made, so the choice between pin and unpin follows that
// copy, and an unset `pinned` counts as not pinned.
QMenu *MindNotebookCardMenu::cardMenu(const MindClient::Notebook &notebook, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mindCardMenu"));
    QPointer<MindNotebookCardMenu> self(this);
    // Turns a grid method that takes a notebook into a menu handler. It suits only methods of this
    // exact signature; archiveNotebook needs a second argument and has lambdas of its own.
    auto run = [self](QCoro::Task<void> (MindLibraryGridModel::*op)(MindClient::Notebook), MindClient::Notebook n) {
        return [self, op, n] {
            if (self)
                detach((self->m_grid->*op)(n), QStringLiteral("Mind card action"));
        };
    };
    menu->addAction(text(u"mind.library.open"), this, [this, id = notebook.id] { m_window->selectNotebook(id); });
    // An archived notebook can only be opened, unarchived or deleted.
    if (m_grid->tab() == MindLibraryTab::Archived) {
        menu->addAction(text(u"mind.library.unarchive"), this,
            [this, notebook] { detach(m_grid->archiveNotebook(notebook, false), QStringLiteral("Mind unarchive")); });
    } else {
        menu->addAction(text(u"mind.library.rename"), this, [this, notebook] { openRenameSheet(notebook); });
        menu->addAction(text(notebook.pinned.value_or(false) ? u"mind.library.unpin" : u"mind.library.pin"), this,
            run(&MindLibraryGridModel::togglePin, notebook));
        menu->addAction(text(u"mind.library.duplicate"), this, run(&MindLibraryGridModel::duplicateNotebook, notebook));
        menu->addAction(text(u"mind.library.move"), this, [this, notebook] { openMoveSheet(notebook); });
        menu->addAction(text(u"mind.library.analyze"), this, [this, notebook] { openAnalyze(notebook); });
        menu->addAction(text(u"mind.library.archive"), this,
            [this, notebook] { detach(m_grid->archiveNotebook(notebook, true), QStringLiteral("Mind archive")); });
    }
    menu->addSeparator();
    menu->addAction(text(u"mind.library.delete"), this, [this, notebook] { confirmDelete(notebook); });
    return menu;
}

void MindNotebookCardMenu::confirmDelete(const MindClient::Notebook &notebook)
{
    // Deleting takes the notebook's sources with it on the service: the user confirms by name.
    const QString question = AppLanguageStore::fillPlaceholders(text(u"mind.library.deleteConfirm"), {notebook.title});
    if (!m_confirm(m_owner, question, text(u"mind.library.deleteConfirmButton")))
        return;
    if (m_grid->callbacks().deleteNotebook)
        detach(m_grid->callbacks().deleteNotebook(notebook.id), QStringLiteral("Mind delete notebook"));
}

// Opens the rename dialog and returns at once; the dialog deletes itself when closed. It stays
// open while the rename runs and closes when that call ends, without looking at how it went.
void MindNotebookCardMenu::openRenameSheet(const MindClient::Notebook &notebook)
{
    auto *sheet = new QDialog(m_owner);
    sheet->setObjectName(QStringLiteral("mindRenameSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(text(u"mind.library.renameTitle"));
    sheet->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = plainLabel(text(u"mind.library.renameTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *field = new QLineEdit(notebook.title);
    field->setPlaceholderText(text(u"mind.notebookTitlePlaceholder"));
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(text(u"mind.library.cancel"));
    auto *save = new QPushButton(text(u"mind.library.save"));
    save->setObjectName(QStringLiteral("mindRenameSave"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // A title of nothing but spaces cannot be saved, nor can any title while the window is busy.
    // Both the text and the window can change this, so both signals lead here.
    auto update = [this, field, save] { save->setEnabled(!field->text().trimmed().isEmpty() && !m_window->busy()); };
    update();
    // With the button as context, these connections end when it is destroyed, so `update` does not
    // run on a dead field.
    connect(field, &QLineEdit::textChanged, save, update);
    connect(m_window, &MindWindowModel::changed, save, update);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QPointer<QDialog> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [this, sheet, field, notebook, guard] {
        // The full record is sent with only its title replaced, trimmed just as the check on the
        // button trims it.
        MindClient::Notebook copy = notebook;
        copy.title = field->text().trimmed();
        // Everything the coroutine needs comes in as parameters, which are copied into its frame.
        // The lambda object is gone when this handler returns, so captures would dangle after the
        // first suspension.
        auto task = [](MindDetailPaneCallbacks callbacks, MindClient::Notebook copy,
                        QPointer<QDialog> guard) -> QCoro::Task<void> {
            if (callbacks.renameNotebook) {
                auto pendingRenameNotebook = callbacks.renameNotebook(copy);
                co_await std::move(pendingRenameNotebook);
            }
            // Cancelling during the call closes and deletes the dialog; the guard is then null and
            // there is nothing left to close.
            if (guard)
                guard->accept();
        };
        detach(task(m_grid->callbacks(), copy, guard), QStringLiteral("Mind rename"));
        Q_UNUSED(sheet);
    });
    sheet->open();
}

// The sheet gets the folders and the busy state as they are at this moment; neither is updated
// while it is open.
void MindNotebookCardMenu::openMoveSheet(const MindClient::Notebook &notebook)
{
    auto *sheet = new MindMoveNotebookSheet(notebook.title, m_grid->folders(), m_window->busy(), m_owner);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> guard(sheet);
    // The result tells the sheet whether a move was started: false means the window was busy and
    // nothing was sent. An empty folderID is passed on to moveNotebook as it is.
    sheet->setOnPick([this, notebook, guard](std::optional<QString> folderID) {
        if (m_window->busy())
            return false;
        auto task = [](QPointer<MindLibraryGridModel> grid, MindClient::Notebook n, std::optional<QString> folder,
                        QPointer<QDialog> guard) -> QCoro::Task<void> {
            if (grid) {
                auto pendingMoveNotebook = grid->moveNotebook(n, folder);
                co_await std::move(pendingMoveNotebook);
            }
            if (guard)
                guard->accept();
        };
        detach(task(m_grid, notebook, std::move(folderID), guard), QStringLiteral("Mind move"));
        return true;
    });
    sheet->open();
}

void MindNotebookCardMenu::openAnalyze(const MindClient::Notebook &notebook)
{
    auto *sheet = new MindNotebookAnalyzeSheet(notebook.title, m_owner);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Opened before the call starts, so the user sees the running bar while waiting.
    sheet->open();
    auto task = [](QPointer<MindLibraryGridModel> grid, QString id,
                    QPointer<MindNotebookAnalyzeSheet> shown) -> QCoro::Task<void> {
        if (!grid)
            co_return;
        auto pendingAnalyzeNotebook = grid->analyzeNotebook(id);
        const auto analysis = co_await std::move(pendingAnalyzeNotebook);
        // The user may have closed the sheet by now; the answer is then dropped.
        if (shown)
            shown->showResult(analysis);
    };
    detach(task(m_grid, notebook.id, sheet), QStringLiteral("Mind analyse"));
}

// Opens the theme sheet of one folder. Its three actions go through `run`, which lets one change
// through per opened sheet and closes the sheet when that change is over.
void MindNotebookCardMenu::openThemePicker(const MindClient::NotebookFolder &folder)
{
    QPointer<MindNotebookCardMenu> self(this);
    // Shared by the copies of `run` and the busy listener below. It is not set back to false,
    // because the sheet closes after its first action; a second press is ignored.
    auto running = std::make_shared<bool>(false);
    // Each action runs on the folder the sheet opened for; the sheet stays open, busy, until the
    // service answered, whatever the answer.
    auto run = [self, running](QPointer<MindFolderThemePickerSheet> *sheet,
                   std::function<QCoro::Task<void>(MindLibraryGridModel *)> call) {
        if (!self || *running)
            return;
        *running = true;
        if (*sheet)
            (*sheet)->setBusy(true);
        auto task = [](QPointer<MindLibraryGridModel> grid, QPointer<MindFolderThemePickerSheet> shown,
                        std::function<QCoro::Task<void>(MindLibraryGridModel *)> call) -> QCoro::Task<void> {
            if (grid) {
                // Held in a local: g++ 12 destroys temporaries inside co_await twice.
                QCoro::Task<void> change = call(grid.data());
                co_await std::move(change);
            }
            if (shown)
                shown->accept();
        };
        detach(task(self->m_grid, *sheet, std::move(call)), QStringLiteral("Mind folder theme"));
    };
    // The actions must exist before the sheet they act on, since its constructor takes them. They
    // share this holder, which is filled as soon as the sheet is made and reads null once it is
    // deleted.
    auto holder = std::make_shared<QPointer<MindFolderThemePickerSheet>>();
    const QString id = folder.id;
    MindFolderThemePickerSheet::Actions actions;
    actions.onPick = [run, holder, id](QString themeID) {
        run(holder.get(), [id, themeID](MindLibraryGridModel *grid) { return grid->applyFolderTheme(id, themeID); });
    };
    actions.onAuto = [run, holder, id] {
        run(holder.get(), [id](MindLibraryGridModel *grid) { return grid->autoFolderTheme(id); });
    };
    actions.onRegenerate = [run, holder, id] {
        run(holder.get(), [id](MindLibraryGridModel *grid) { return grid->regenerateFolderTheme(id); });
    };
    auto *sheet = new MindFolderThemePickerSheet(
        folder.name, m_grid->folderThemes(), folder.theme_id, m_window->busy(), std::move(actions), m_owner);
    *holder = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Refilled once the signal that changed the grid is over: a tile being pressed may be behind it.
    connect(
        m_grid, &MindLibraryGridModel::changed, sheet, [this, sheet] { sheet->setThemes(m_grid->folderThemes()); },
        Qt::QueuedConnection);
    // While an action of this sheet runs, the window's state is ignored; otherwise a change signal
    // from an idle window would unlock the tiles before the answer came.
    connect(m_window, &MindWindowModel::changed, sheet, [this, sheet, running] {
        if (!*running)
            sheet->setBusy(m_window->busy());
    });
    // Started after the connections above, so a change signalled during the load reaches the
    // sheet, which until then shows the themes the grid already had.
    detach(m_grid->loadFolderThemes(), QStringLiteral("Mind folder themes"));
    sheet->open();
}

} // namespace murmela

#include "moc_MindNotebookCardMenu.cpp"
