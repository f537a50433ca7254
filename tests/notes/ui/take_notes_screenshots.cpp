// Renders the reminder form (repeating weekly with a place, and with a custom expression) and
// saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_notes_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ReminderLocationCapture.h"
#include "notes/ui/ReminderRecurrenceView.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;

namespace {

// Shown first: the form fills itself from the draft when it appears.
void fitTo(QWidget &widget, int width)
{
    widget.show();
    QApplication::processEvents();
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    bool ok = true;
    ReminderDraft weekly;
    weekly.text = QStringLiteral("Water the plants");
    weekly.date = QDateTime(QDate(2025, 3, 4), QTime(9, 5));
    weekly.recurrence = ReminderRecurrenceKind::weekly;
    weekly.channels = {ReminderChannel::notification, ReminderChannel::email};
    weekly.locationLat = 55.7558;
    weekly.locationLng = 37.6173;
    ReminderRecurrenceView form(weekly, nullptr);
    fitTo(form, 360);
    ok &= test::saveScreenshot(form, folder, QStringLiteral("notes-reminder-form"));

    ReminderDraft custom = weekly;
    custom.recurrence = ReminderRecurrenceKind::customCron;
    custom.cron = QStringLiteral("*/30 9-17 * * 1-5");
    custom.locationLat.reset();
    custom.locationLng.reset();
    ReminderRecurrenceView customForm(custom, nullptr);
    fitTo(customForm, 360);
    ok &= test::saveScreenshot(customForm, folder, QStringLiteral("notes-reminder-form-custom"));
    return ok ? 0 : 1;
}
