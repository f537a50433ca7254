/*
 * Sends the question for a save path to a replaceable chooser, or to the modal file dialog when
 * none is set, and reports a failed save in a message box.
 */
#include "mind/ui/chat/MindSavePanel.h"

#include <QMessageBox>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ModalChoosers.h"

namespace murmela::MindSavePanel {

namespace {

Chooser &installed()
{
    static Chooser chooser;
    return chooser;
}

} // namespace

void setChooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

QString ask(QWidget *parent, const QString &suggested)
{
    // An empty std::function tests false, so setting an empty chooser brings the default dialog
    // back.
    if (installed())
        return installed()(parent, suggested);
    return ModalChoosers::saveFileName(parent, AppLanguageStore::shared().t(u"mind.chat.share.saveAs"), suggested);
}

void showError(QWidget *parent, const QString &error)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, AppLanguageStore::shared().t(u"mind.chat.saveFailed"), error, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("mindSaveError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->open();
}

} // namespace murmela::MindSavePanel
