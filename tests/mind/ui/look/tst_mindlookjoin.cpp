/*
 * Checks the bridge between the environment preferences and the reading style store. Each test
 * creates both stores, installs the bridge on them and changes one side, then looks at the other
 * end: pixels of the backdrop, the patch for the preference sync, or the style in force and the
 * gallery's order. The bridge has to be installed before the change under test. What it installs
 * is shared by the whole process, so cleanup() takes it out after each test.
 */
#include <QtTest>

#include <QPainter>

#include "base/Paths.h"
#include "foundation/config/AppConfig.h"
#include "mind/appearance/MindEnvironmentBackground.h"
#include "mind/appearance/MindEnvironmentLookBridge.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/style/MindEnvironmentLook.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindStyleFavorites.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"
#include "mind/ui/style/MindEnvironmentGallery.h"
#include "platform/MotionPreference.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "sync/MindAppearanceSink.h"
#include "sync/PreferencesSync.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Filled first, because a new QImage holds undefined pixels and render() may leave some untouched.
QImage drawn(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

} // namespace

// The environment preferences drive what the reading style's views draw and sync.
class TestMindLookJoin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup()
    {
        // The bridge was given stores that are locals of the test and are gone by now. Clearing
        // the hooks keeps later tests from calling into them.
        MindEnvironmentLook::setProvider({});
        MindStyleFavorites::install({});
        MindPreferenceHandlers::installReadingStyle(nullptr);
        m_home.reset();
    }

    // A picture imported through the preferences lies under the backdrop the window shows.
    void theImportedPictureShowsInTheBackdrop()
    {
        MindEnvironmentPreferencesStore prefs;
        MindReadingStyleStore styles;
        styles.select(MindReadingStyleId::Ink);
        MindEnvironmentLookBridge::install(prefs, styles);
        // Effects, texture and dimming are off, so the two frames compared below can differ only
        // through the picture.
        prefs.setEffectIntensity(0);
        prefs.setTextureIntensity(0);
        prefs.setImageDimPercent(0);
        // Declared before the backdrop, which gets its address, so it outlives the backdrop.
        FixedMotionPreference motion(true);
        MindEnvironmentBackdrop backdrop(styles, &motion);
        backdrop.resize(720, 450);
        // Shown, as a hidden backdrop draws the page alone; its first frame is the page too.
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        // The pieces are made after the first frame; a frame taken earlier would not be a fair one
        // to compare with.
        QTRY_VERIFY(!backdrop.makingPieces());
        const QImage without = drawn(backdrop);

        QDir().mkpath(Paths::cacheDir());
        const QString path = Paths::cacheDir() + u"/picked.png"_s;
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(250, 40, 40));
        QVERIFY(picture.save(path, "PNG"));
        // Imports before returning, so the stored file exists when the preference below announces
        // it. The order matters: views look for the file on that signal.
        QVERIFY(!MindEnvironmentLocalImage::importFileNow(path).error);
        // Created after the import, so it counts only what setting the preference causes.
        QSignalSpy announced(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed);
        prefs.setHasLocalBackgroundImage(true);
        QVERIFY(announced.count() >= 1);
        QVERIFY(backdrop.model().showImage);
        QCOMPARE(MindEnvironmentLook::current().backgroundImagePath, MindEnvironmentLocalImage::storagePath());

        const QImage with = drawn(backdrop);
        // The middle of the 720 by 450 backdrop.
        const QColor centre = with.pixelColor(360, 225);
        // The style's gradient lies over the picture, so only its tint comes through.
        const QColor before = without.pixelColor(360, 225);
        QVERIFY2(centre.red() > before.red() + 15, qPrintable(centre.name() + u' ' + before.name()));
        // The first check alone would pass if the whole frame became lighter; red must also stand
        // out from green, as in the imported picture.
        QVERIFY(centre.red() > centre.green() + 15);
    }

    // The user's choice is what the preference push carries and asks for a push; a pulled one
    // becomes the choice without asking for another.
    void theChosenStyleIsWhatThePushCarries()
    {
        MindEnvironmentPreferencesStore prefs;
        MindReadingStyleStore styles;
        int pushes = 0;
        // The callback stands for a push request, so the counter shows which changes ask for one.
        MindEnvironmentLookBridge::install(prefs, styles, [&pushes] { ++pushes; });
        styles.select(MindReadingStyleId::Navy);
        QCOMPARE(pushes, 1);
        const QJsonObject patch = SyncService::preferencesPatch(PreferenceDomain::mind, AppConfig {});
        QCOMPARE(patch.value(u"mind_environment_id"_s).toString(), u"navy"_s);

        QVERIFY(MindAppearanceSink::shared().applyPulledReadingStyle(MindReadingStyleId::Sepia));
        QCOMPARE(styles.styleId(), MindReadingStyleId::Sepia);
        // Still 1: a pulled style that asked for a push would send the server's own value straight
        // back.
        QCOMPARE(pushes, 1);
        // The patch is built from the choice at the time of the call, so it now carries the pulled
        // style.
        QCOMPARE(SyncService::preferencesPatch(PreferenceDomain::mind, AppConfig {})
                     .value(u"mind_environment_id"_s)
                     .toString(),
            u"sepia"_s);
    }

    // The notebook rule picks the style in force, and favourites lead the gallery.
    void theRulePicksTheStyle()
    {
        MindEnvironmentPreferencesStore prefs;
        MindReadingStyleStore styles;
        styles.select(MindReadingStyleId::Paper);
        MindEnvironmentLookBridge::install(prefs, styles);
        QSignalSpy changed(&styles, &MindReadingStyleStore::changed);
        prefs.setNotebookStyle(u"nb"_s, MindReadingStyleId::Sage);
        // The notebook's own style is stored but has no effect until the scope is set to notebook.
        QCOMPARE(styles.effectiveStyleId(u"nb"_s), MindReadingStyleId::Paper);
        prefs.setScope(MindEnvironmentScope::notebook);
        // The scope was changed on the preferences, yet the style store announces it, so views
        // need to listen to the style store alone.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(styles.effectiveStyleId(u"nb"_s), MindReadingStyleId::Sage);
        // A notebook without a style of its own falls back to the selected one.
        QCOMPARE(styles.effectiveStyleId(u"other"_s), MindReadingStyleId::Paper);

        prefs.toggleFavorite(MindReadingStyleId::Frost);
        MindEnvironmentGallery gallery(u"nb"_s, styles);
        // The gallery is built after the favourite is set, so this checks the order it starts
        // with.
        QCOMPARE(gallery.tiles().first()->id(), MindReadingStyleId::Frost);
        // The marked tile is the style in force for this notebook, Sage, and not the general
        // choice, Paper.
        QVERIFY(gallery.tile(MindReadingStyleId::Sage)->selected());
    }
};

MURMELA_TEST_MAIN(TestMindLookJoin)
#include "tst_mindlookjoin.moc"
