/*
 * Builds and shows the two message boxes that start-up can raise: a modal critical alert when it
 * failed, and a non-modal warning when it went on with changed settings. Each box has a function
 * that assembles it and one that shows it, so its content can be examined without waiting for a
 * click. The wording comes from the shared AppLanguageStore.
 */
#include "startup/ui/StartupMigrationAlert.h"

#include <QDesktopServices>
#include <QFileInfo>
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

namespace {

QString failureBody(StartupMigration::Failure failure)
{
    const AppLanguageStore &texts = AppLanguageStore::shared();
    switch (failure) {
    case StartupMigration::Failure::configUnreadable:
        return texts.t(u"startup.migration.configBody");
    case StartupMigration::Failure::sqliteInUse:
        return texts.t(u"startup.migration.sqliteInUseBody");
    case StartupMigration::Failure::sqliteNewerSchema:
        return texts.t(u"startup.migration.sqliteNewerBody");
    // Leaves the switch for the general database text below. With no default case, the compiler
    // can warn when a new failure has no case here.
    case StartupMigration::Failure::sqliteUnavailable:
        break;
    }
    return texts.t(u"startup.migration.sqliteBody");
}

} // namespace

std::unique_ptr<QMessageBox> makeStartupMigrationAlert(StartupMigration::Failure failure)
{
    const AppLanguageStore &texts = AppLanguageStore::shared();
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(QStringLiteral("Murmela"));
    box->setText(texts.t(u"startup.migration.title"));
    box->setInformativeText(failureBody(failure));
    QPushButton *open = box->addButton(texts.t(u"startup.migration.openFolder"), QMessageBox::AcceptRole);
    QPushButton *quit = box->addButton(texts.t(u"startup.migration.quit"), QMessageBox::RejectRole);
    // Object names stay the same in every language, so showStartupMigrationFailure can recognise
    // the pressed button by name and not by its translated label.
    open->setObjectName(QStringLiteral("openFolder"));
    quit->setObjectName(QStringLiteral("quit"));
    box->setDefaultButton(open);
    // Escape and closing the window count as quit, so neither opens the folder.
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

std::unique_ptr<QMessageBox> makeStartupNotice(const ConfigMigration::LoadReport &report)
{
    if (report.isEmpty())
        return nullptr;
    const AppLanguageStore &texts = AppLanguageStore::shared();
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Murmela"));
    box->setText(texts.t(u"startup.notice.title"));
    QStringList parts;
    if (!report.resetFields.isEmpty()) {
        // The file name alone is shown, without its folder; a dash fills the place when no copy
        // was kept.
        const QString kept = report.keptCopy.isEmpty() ? QStringLiteral("—") : QFileInfo(report.keptCopy).fileName();
        parts.append(AppLanguageStore::fillPlaceholders(
            texts.t(u"startup.notice.fieldsBody"), {report.resetFields.join(QStringLiteral(", ")), kept}));
    }
    // The conditions are independent: one report can add several paragraphs, which are joined
    // below with a blank line between them.
    if (report.startedOnDefaults)
        parts.append(texts.t(u"startup.notice.emptyBody"));
    if (report.restoredFromBackup)
        parts.append(texts.t(u"startup.notice.backupBody"));
    if (report.unreadableOnDefaults)
        parts.append(texts.t(u"startup.notice.defaultsBody"));
    box->setInformativeText(parts.join(QStringLiteral("\n\n")));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void showStartupNotice(const ConfigMigration::LoadReport &report)
{
    // Not modal: start-up goes on while the user reads it.
    auto box = makeStartupNotice(report);
    if (!box)
        return;
    // The box has to outlive this function, so the unique_ptr gives it up and WA_DeleteOnClose
    // makes Qt delete it when the user closes it.
    QMessageBox *shown = box.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
}

} // namespace murmela
