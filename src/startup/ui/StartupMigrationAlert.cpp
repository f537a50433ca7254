#include "startup/ui/StartupMigrationAlert.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "base/Paths.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

bool openInFileBrowser(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

std::unique_ptr<QMessageBox> makeStartupMigrationAlert(StartupMigration::Failure failure)
{
    const AppLanguageStore &texts = AppLanguageStore::shared();
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(QStringLiteral("Murmela"));
    box->setText(texts.t(u"startup.migration.title"));
    box->setInformativeText(failure == StartupMigration::Failure::configUnreadable
            ? texts.t(u"startup.migration.configBody")
            : texts.t(u"startup.migration.sqliteBody"));
    QPushButton *open = box->addButton(texts.t(u"startup.migration.openFolder"), QMessageBox::AcceptRole);
    QPushButton *quit = box->addButton(texts.t(u"startup.migration.quit"), QMessageBox::RejectRole);
    open->setObjectName(QStringLiteral("openFolder"));
    quit->setObjectName(QStringLiteral("quit"));
    box->setDefaultButton(open);
    box->setEscapeButton(quit);
    return box;
}

void showStartupMigrationFailure(StartupMigration::Failure failure, const FolderOpener &open)
{
    const auto box = makeStartupMigrationAlert(failure);
    box->exec();
    if (box->clickedButton() && box->clickedButton()->objectName() == QLatin1String("openFolder"))
        open(Paths::dataDir());
}

} // namespace murmela
