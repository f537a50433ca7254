// Renders the HUD's clipboard popover (with entries, searched empty, a translate sheet) and the
// clipboard settings section, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_clipboard_popover_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardRowView.h"
#include "clipboard/popover/ClipboardPopoverView.h"
#include "clipboard/settings/ClipboardSettingsSection.h"
#include "../ClipboardTestSupport.h"
#include "dictation/hud/ui/HudClipboardPopup.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeDesktop.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;

// Fills a database in a temporary home with sample copies, then takes four pictures of the popover
// and one of the settings section. Without an argument they go to docs/screens under the working
// directory. The exit code is 1 if any picture could not be saved.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    ClipboardDatabase database(home.filePath(QStringLiteral(".murmela")));
    const std::pair<QString, QString> copies[] = {
        {QStringLiteral("Firefox"), QStringLiteral("https://murmela.app/docs/clipboard")},
        {QStringLiteral("Text Editor"),
            QStringLiteral("Agree on the release date, move the design review to Monday "
                           "and ask Anna about the translations before Friday.")},
        {QStringLiteral("Terminal"), QStringLiteral("cmake --build build --target murmela -j4")},
        {QStringLiteral("Thunderbird"), QStringLiteral("anna.berg@example.org")},
        {QString(), QStringLiteral("+49 30 1234567")},
    };
    // An empty name stands for a copy without a known source, so both the id and the name are left
    // unset. "Firefox" gives the id "org.example.Firefox".
    for (const auto &[app, text] : copies)
        database.save(text, app.isEmpty() ? std::nullopt : std::optional<QString>(u"org.example."_qs + app),
            app.isEmpty() ? std::nullopt : std::optional<QString>(app), false, ClipboardDatabase::kDedupeWindowSeconds);
    const auto pinned = database.save(QStringLiteral("Murmela · Kastanienallee 12 · 10435 Berlin"),
        QStringLiteral("org.example.Contacts"), QStringLiteral("Contacts"), false,
        ClipboardDatabase::kDedupeWindowSeconds);
    if (pinned)
        database.setPinned(pinned->id, true);

    // The text on the clipboard, apart from the history, for the sheet that translates the current
    // clipboard.
    test::FakePasteboard pasteboard;
    pasteboard.setText(QStringLiteral("Guten Morgen, wie war das Wochenende?"));
    ClipboardStore store(database, &pasteboard, ClipboardNoteSaver());
    // The lists as they are now, not when the store's first reload comes.
    test::reloadAndWait(store);
    const QString transcript = QStringLiteral("Send the minutes to the whole team after the call.");

    bool ok = true;
    // Builds a new frame for each picture, so a search or an open sheet does not carry over into
    // the next. An empty prepare leaves the popover as it opens.
    const auto popup = [&](const QString &name, const std::function<void(ClipboardPopoverView &)> &prepare) {
        // Set before the frame is built, because the frame gets its content from this factory. The
        // cast below relies on the factory making a ClipboardPopoverView.
        HudClipboardPopup::setContentFactory([&](const HudClipboardPopupCallbacks &) -> QWidget * {
            return new ClipboardPopoverView(store, [transcript] { return transcript; });
        });
        HudClipboardPopup frame({});
        auto *view = qobject_cast<ClipboardPopoverView *>(frame.content());
        frame.show();
        // Events are handled once after showing, so that prepare meets a popover that is already
        // laid out, and again afterwards, so that adjustSize() measures the changed content.
        QApplication::processEvents();
        if (prepare)
            prepare(*view);
        QApplication::processEvents();
        frame.adjustSize();
        // With &= the right side always runs, so one failed picture does not keep the later ones
        // from being taken.
        ok &= test::saveScreenshot(frame, folder, name);
    };
    popup(QStringLiteral("clipboard-popover"), {});
    // None of the sample texts contains "invoice", so the list comes out empty.
    popup(QStringLiteral("clipboard-popover-no-match"),
        [](ClipboardPopoverView &view) { view.searchField()->setText(QStringLiteral("invoice")); });
    popup(QStringLiteral("clipboard-popover-translate-current"),
        [](ClipboardPopoverView &view) { view.openCurrentTranslateSheet(); });
    popup(QStringLiteral("clipboard-popover-translate-entry"), [](ClipboardPopoverView &view) {
        // last() needs a non-empty list, so without rows the picture is taken with no sheet open.
        if (!view.rows().isEmpty())
            view.openEntryTranslateSheet(view.rows().last()->entry());
    });
    // The factory refers to the store and the transcript, which are locals of main(), so it is
    // removed before they go.
    HudClipboardPopup::setContentFactory({});

    ClipboardSettingsSection section(ClipboardSettingsSection::Values {}, {});
    section.resize(520, section.sizeHint().height());
    ok &= test::saveScreenshot(section, folder, QStringLiteral("clipboard-settings-section"));
    return ok ? 0 : 1;
}
