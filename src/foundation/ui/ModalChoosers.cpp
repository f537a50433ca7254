/*
 * Runs file and colour dialogs modally and returns the choice by value. The three file functions
 * share chosenFiles and differ in file mode and accept mode; the colour chooser follows the same
 * steps itself. In both, the result is read only after checking that the dialog outlived its event
 * loop.
 */
#include "foundation/ui/ModalChoosers.h"

#include <QColorDialog>
#include <QFileDialog>

#include "foundation/ui/OwnedModal.h"
#include "foundation/ui/PaletteHandOff.h"

namespace murmela::ModalChoosers {

namespace {

QStringList chosenFiles(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
    QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    OwnedModal<QFileDialog> dialog(parent, caption, directory, filter);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    PaletteHandOff::follow(dialog.get());
    // The parent can be deleted while exec runs, taking the dialog along, so alive() must be asked
    // before selectedFiles touches it.
    if (dialog->exec() != QDialog::Accepted || !dialog.alive())
        return {};
    return dialog->selectedFiles();
}

} // namespace

QString openFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    const QStringList files
        = chosenFiles(parent, caption, directory, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    return files.isEmpty() ? QString() : files.first();
}

QStringList openFileNames(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return chosenFiles(parent, caption, directory, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    // AnyFile admits a name that does not exist yet, which ExistingFile would refuse.
    const QStringList files
        = chosenFiles(parent, caption, suggested, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    return files.isEmpty() ? QString() : files.first();
}

std::optional<QColor> color(QWidget *parent, const QColor &initial, const QString &title)
{
    OwnedModal<QColorDialog> dialog(initial, parent);
    PaletteHandOff::follow(dialog.get());
    // An empty title leaves the dialog's own in place.
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    // Same order as in chosenFiles: accepted, still alive, and only then read.
    if (dialog->exec() != QDialog::Accepted || !dialog.alive())
        return std::nullopt;
    const QColor chosen = dialog->selectedColor();
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

} // namespace murmela::ModalChoosers
