/*
 * Walks the desktop shortcut offer through its whole cycle in the view: hidden, offered, failed
 * add, added, failed removal, removed. The health store tells the offer when shortcuts are
 * unavailable, the offer calls the fake desktop backend, and the view's text, button and outcome
 * label follow without an event loop run.
 */
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/DesktopShortcutOfferView.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::FakeDesktopShortcuts;

class TestDesktopShortcutOfferView : public QObject
{
    Q_OBJECT

    static QString t(QStringView key) { return AppLanguageStore::shared().t(key); }

private Q_SLOTS:
    // The button adds the shortcut, the view then names its key and removes it at the next
    // press; what a press could not do is said; with nothing offered, nothing shows.
    void offersAddsShowsAndRemoves()
    {
        HotkeyHealthStore health;
        // Shared with the offer, so the test can go on steering failures and reading call counts.
        auto shortcuts = std::make_shared<FakeDesktopShortcuts>();
        DesktopShortcutOffer offer(&health);
        offer.setShortcuts(shortcuts);
        // Declared after the offer, so the window and its child view are destroyed before the
        // offer they use.
        QWidget window;
        auto *view = new DesktopShortcutOfferView(&offer, &window);
        // A child of a hidden window is never visible, so the window must be shown first for the
        // visibility checks to mean anything.
        window.show();
        QVERIFY(!view->isVisible());

        health.setShortcutsUnavailable(true);
        QVERIFY(view->isVisible());
        auto *text = view->findChild<QLabel *>(QStringLiteral("desktopShortcutText"));
        auto *outcome = view->findChild<QLabel *>(QStringLiteral("desktopShortcutOutcome"));
        QCOMPARE(text->text(), t(u"shortcuts.gnome.offer"));
        QCOMPARE(view->button()->text(), t(u"shortcuts.gnome.add"));
        QVERIFY(!outcome->isVisible());

        shortcuts->nextFailure = DesktopShortcuts::Failure::everyKeyTaken;
        view->button()->click();
        QVERIFY(outcome->isVisible());
        QCOMPARE(outcome->text(), t(u"shortcuts.gnome.taken"));
        QCOMPARE(view->button()->text(), t(u"shortcuts.gnome.add"));

        shortcuts->nextFailure = DesktopShortcuts::Failure::none;
        view->button()->click();
        // The count includes the failed attempt, so two clicks give 2. The success must also clear
        // the earlier failure message.
        QCOMPARE(shortcuts->adds, 2);
        QVERIFY(!outcome->isVisible());
        QCOMPARE(text->text(),
            AppLanguageStore::fillPlaceholders(t(u"shortcuts.gnome.bound"), {QStringLiteral("Ctrl+Alt+Space")}));
        QCOMPARE(view->button()->text(), t(u"shortcuts.gnome.remove"));

        // Makes the backend refuse. The button must stay a remove button, because the next click
        // tries the removal again.
        shortcuts->removes = false;
        view->button()->click();
        QCOMPARE(outcome->text(), t(u"shortcuts.gnome.notRemoved"));
        shortcuts->removes = true;
        view->button()->click();
        // Both the refused and the successful removal are counted, and the view is back at the
        // offer.
        QCOMPARE(shortcuts->removals, 2);
        QCOMPARE(text->text(), t(u"shortcuts.gnome.offer"));
        QVERIFY(!outcome->isVisible());
    }

    // The shortcut settings carry the offer.
    void theShortcutSettingsCarryIt()
    {
        HotkeyHealthSection section({});
        QVERIFY(section.findChild<DesktopShortcutOfferView *>());
    }
};

MURMELA_TEST_MAIN(TestDesktopShortcutOfferView)
#include "tst_desktopshortcutofferview.moc"
