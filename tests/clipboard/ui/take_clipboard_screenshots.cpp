// Renders the clipboard library with entries of every kind, and its two sheets, as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_clipboard_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <QApplication>
#include <QListView>

#include "../ClipboardTestSupport.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardTimes.h"
#include "clipboard/ui/ClipboardLibraryListModel.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "clipboard/ui/ClipboardMindPickerSheet.h"
#include "clipboard/ui/ClipboardLibraryTranslateSheet.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;

namespace {

// The age is in seconds and is taken off the current time when main rewrites copied_at: 600 is ten
// minutes ago, 90000 is 25 hours ago. Both strings are read as UTF-8.
struct Sample
{
    const char *text;
    const char *app;
    qint64 age;
};

// One of each kind, from a few applications, over three days.
const Sample kSamples[] = {
    {"Quarterly planning notes: the launch moves to the second week of May, pending the security review "
     "and the translated onboarding screens. Marketing wants the final screenshots by Friday.",
        "Kate", 600},
    {"https://example.org/docs/release-checklist", "Firefox", 1500},
    {"for (const auto &entry : entries)\n    total += entry.charCount;", "Qt Creator", 3600},
    {"ann.berger@example.com", "Thunderbird", 7200},
    {"+49 30 1234567", "Firefox", 9000},
    {"1234.56", "LibreOffice Calc", 90000},
    {"221B Baker Street, London NW1 6XE, United Kingdom", "Thunderbird", 100000},
    {"Milk\nEggs\nCoffee beans\nBasil", "Kate", 200000},
};

} // namespace

// The exit status is 0 when all four pictures were saved and 1 otherwise. A failed save does not
// stop the later ones, because each result is folded into ok with &=.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Declared before the database that lives in its folder, so it is destroyed after it.
    test::TempHome home;
    ClipboardDatabase db(home.filePath(QStringLiteral(".murmela")));
    QStringList ids;
    for (const Sample &sample : kSamples) {
        const auto entry
            = db.save(QString::fromUtf8(sample.text), QStringLiteral("org.example.") + QLatin1String(sample.app),
                QString::fromUtf8(sample.app), false, ClipboardDatabase::kDedupeWindowSeconds);
        // The ids are appended in the order of kSamples, so ids[i] belongs to kSamples[i]. The
        // ageing loop below and the uses of ids[0] and ids[1] depend on this.
        ids.append(entry->id);
        db.incrementUseCount(entry->id);
    }
    const QString collection = *db.upsertAutoCollection(QStringLiteral("project_planning"));
    // The planning note alone gets a summary, tags and a collection. It is also the entry selected
    // for the first picture and shown in both sheets.
    db.applyClassification(ids[0], QStringLiteral("Launch moves to mid-May; screenshots due Friday."),
        {QStringLiteral("planning"), QStringLiteral("launch"), QStringLiteral("marketing"), QStringLiteral("deadline")},
        collection, QStringLiteral("en"));
    db.setPinned(ids[1], true);

    // Spread the copies over today, yesterday and earlier.
    test::RawClipboardDb raw(db.databasePath());
    // The times are rewritten in the table before the store loads anything, so its first reload
    // already reads them.
    for (int i = 0; i < ids.size(); ++i)
        raw.exec(QStringLiteral("UPDATE clipboard_entries SET copied_at = ? WHERE id = ?"),
            {ClipboardTimes::write(QDateTime::currentDateTimeUtc().addSecs(-kSamples[i].age)), ids[i]});
    ClipboardStore store(db, nullptr, {});
    test::reloadAndWait(store);

    bool ok = true;
    ClipboardLibraryView view(store, {});
    view.resize(960, 620);
    // The reload is waited for after each change of selection or query, so the picture is taken of
    // a settled list.
    store.setSelectedIDs({ids[0]});
    test::reloadAndWait(store);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("clipboard-library"));

    store.setSearchQuery(QStringLiteral("launch"));
    test::reloadAndWait(store);
    ok &= test::saveScreenshot(view, folder, QStringLiteral("clipboard-library-search"));
    store.setSearchQuery({});
    store.setSelectedIDs({});
    test::reloadAndWait(store);

    // The sheet takes this variable by reference and writes the picked language back, so it has to
    // outlive the sheet.
    QString language = QStringLiteral("de");
    ClipboardLibraryTranslateSheet translate(*db.fetch(ids[0]), store, language, nullptr, {});
    ok &= test::saveScreenshot(translate, folder, QStringLiteral("clipboard-translate-sheet"));
    // With this source the picker is drawn in its unavailable state, without a list of notebooks.
    ClipboardMindUnavailable notebooks;
    ClipboardMindPickerSheet picker(*db.fetch(ids[0]), store, notebooks);
    ok &= test::saveScreenshot(picker, folder, QStringLiteral("clipboard-notebook-sheet"));
    return ok ? 0 : 1;
}
