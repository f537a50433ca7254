/*
 * Asks for a save or an open path through the modal choosers, starting in the home folder, and
 * turns an empty path into no value.
 */
#include "notes/ui/NotesQtFileDialogs.h"

#include <QDir>

#include "foundation/ui/ModalChoosers.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

NotesQtFileDialogs::NotesQtFileDialogs(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> NotesQtFileDialogs::askSavePath(const QString &suggestedName, const QString &filter)
{
    // The suggested name is joined to the home folder, so notes.zip is offered there; an absolute
    // name would be taken as it stands.
    const QString path = ModalChoosers::saveFileName(
        m_parent, notesUiText(u"notes.exportTitle"), QDir::home().filePath(suggestedName), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> NotesQtFileDialogs::askOpenZip()
{
    const QString filter = notesUiText(u"notes.filterZip") + QStringLiteral(" (*.zip)");
    const QString path
        = ModalChoosers::openFileName(m_parent, notesUiText(u"notes.importTitle"), QDir::homePath(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace murmela
