/*
 * Builds the About box as rich text from translated lines, the application's version, the speech
 * engine's name and the data and log folders. The box is shown without blocking and frees itself
 * on closing, so a caller must not delete it or rely on the pointer after that.
 */
#include "app/menus/AboutDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "base/Paths.h"
#include "dictation/engines/ModelManager.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::t;

namespace {

// Escapes after the value is filled in, so a folder named "a<b" shows as written instead of being
// read as markup.
QString line(QStringView key, const QString &value)
{
    return AppLanguageStore::fillPlaceholders(t(key), {value}).toHtmlEscaped();
}

} // namespace

QMessageBox *AboutDialog::show(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(t(u"app.about"));
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    const QString engine = ModelManager::shared().engineName();
    box->setText(QStringLiteral("<b>%1</b><br>%2")
                     .arg(QApplication::applicationDisplayName().toHtmlEscaped(),
                         line(u"about.version", QApplication::applicationVersion())));
    const QStringList lines {line(u"about.engine", engine.isEmpty() ? t(u"about.engineNotLoaded") : engine),
        t(u"about.licences").toHtmlEscaped(), line(u"about.dataFolder", QDir::toNativeSeparators(Paths::dataDir())),
        line(u"about.logFolder", QDir::toNativeSeparators(Paths::logDir()))};
    box->setInformativeText(lines.join(QStringLiteral("<br>")));
    QPushButton *open = box->addButton(t(u"about.openDataFolder"), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    // Opening the folder leaves the window up.
    open->disconnect();
    // addButton has already tied the click to the box's own handling, which closes it. Cutting
    // that tie has to come before this connect, or it would remove this action as well.
    QObject::connect(
        open, &QPushButton::clicked, box, [] { QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::dataDir())); });
    box->setModal(false);
    box->show();
    return box;
}

} // namespace murmela
