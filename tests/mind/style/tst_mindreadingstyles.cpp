/*
 * Fixes the behaviour of the reading style catalogue, of the store that keeps the chosen style, of
 * the theme colours worked out from a style and an environment look, and of the numbers behind the
 * backdrop. The store tests hand a UserDefaults to the store and watch its signals, the saved key
 * and the effective style, which a preview, a rule and a notebook scope can each alter. The
 * appearance store is shared by the whole process, so the theme is set back to Light before a
 * test, alongside a fresh temporary home. The theme and backdrop tests need no store and compare
 * computed values with tables.
 */
#include <QSignalSpy>
#include <QTest>

#include "base/UserDefaults.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindBackdropModel.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// addColumn and QFETCH carry values through Qt's meta-type system, which this makes the optional
// id known to. The macro specialises a Qt template, so it stands at global scope, ahead of the
// first use.
Q_DECLARE_METATYPE(std::optional<murmela::MindReadingStyleId>)

namespace {

// Returns the lowest contrast the text has against the surfaces, so one poor surface is enough to
// fail a threshold. The start value 21 is the highest ratio there is, black on white, and is what
// comes back when no surface is opaque enough to be measured.
double worstContrast(const QColor &text, const QList<QColor> &surfaces)
{
    double worst = 21;
    // As the contrast rule does, translucent surfaces are not measured.
    for (const QColor &surface : surfaces)
        if (surface.alphaF() >= 0.5)
            worst = std::min(worst, MindColorContrast::contrastRatio(text, surface));
    return worst;
}

} // namespace

class TestMindReadingStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        // The shared store outlives a test, so a theme applied by the one before would otherwise
        // still be in force.
        AppearanceStore::shared().apply(UiTheme::Light);
    }
    void cleanup() { m_home.reset(); }

    void everyIdFindsItsOwnEntryInCatalogueOrder()
    {
        const QList<MindReadingStyle> all = MindReadingStyles::all();
        QCOMPARE(all.size(), 14);
        // Ties three views of the catalogue together: the position in all(), the same position in
        // allIds, and the lookup by id. A style added to one of them but not the others, or in
        // another order, fails here.
        for (int i = 0; i < 14; ++i) {
            QCOMPARE(all.at(i).id, MindReadingStyles::allIds[std::size_t(i)]);
            QCOMPARE(MindReadingStyles::byId(all.at(i).id), all.at(i));
        }
        // Label keys are built on the capitalised case name, not on the hyphenated raw value used
        // for storage.
        QCOMPARE(MindReadingStyles::labelKey(MindReadingStyleId::DeepFocus), u"mind.previewStyleDeepFocus"_s);
        QCOMPARE(MindReadingStyles::labelKey(MindReadingStyleId::Default), u"mind.previewStyleDefault"_s);
    }

    // A raw value must match to the letter: nothing is trimmed or case-folded, and a text that
    // names no style gives an empty optional and not the default style.
    void rawValuesAreExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<MindReadingStyleId>>("id");
        QTest::newRow("deep-focus") << u"deep-focus"_s << std::optional(MindReadingStyleId::DeepFocus);
        QTest::newRow("soft-paper") << u"soft-paper"_s << std::optional(MindReadingStyleId::SoftPaper);
        QTest::newRow("paper") << u"paper"_s << std::optional(MindReadingStyleId::Paper);
        QTest::newRow("case name") << u"deepFocus"_s << std::optional<MindReadingStyleId>();
        QTest::newRow("capital") << u"Paper"_s << std::optional<MindReadingStyleId>();
        QTest::newRow("empty") << QString() << std::optional<MindReadingStyleId>();
        QTest::newRow("underscore") << u"deep_focus"_s << std::optional<MindReadingStyleId>();
        QTest::newRow("trailing space") << u"sepia "_s << std::optional<MindReadingStyleId>();
    }
    void rawValuesAreExact()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<MindReadingStyleId>, id);
        QCOMPARE(MindReadingStyles::fromRawValue(raw), id);
        // The way back is checked for recognised texts alone, since an empty optional has no raw
        // value.
        if (id)
            QCOMPARE(toRaw(*id), raw);
    }

    void typeSettingsFollowTheCatalogue()
    {
        const MindReadingStyle mono = MindReadingStyles::byId(MindReadingStyleId::Mono);
        QCOMPARE(mono.font().pointSizeF(), 13.0);
        QCOMPARE(mono.font().styleHint(), QFont::Monospace);
        QCOMPARE(mono.font().weight(), QFont::Normal);
        QCOMPARE(mono.lineSpacing, 4.0);
        QCOMPARE(MindReadingStyles::byId(MindReadingStyleId::Paper).font().styleHint(), QFont::Serif);
        QList<MindReadingStyleId> medium;
        const MindReadingStyle *largest = nullptr;
        // The list is held in a variable because largest points into it after the loop; iterating
        // over a temporary would leave that pointer dangling.
        const QList<MindReadingStyle> all = MindReadingStyles::all();
        for (const MindReadingStyle &style : all) {
            if (style.weight == QFont::Medium)
                medium.append(style.id);
            // With a strict comparison the first of several equally large styles would win.
            if (!largest || style.size > largest->size)
                largest = &style;
        }
        // The ids were gathered in catalogue order, so Sage has to come before DeepFocus.
        QCOMPARE(medium, (QList {MindReadingStyleId::Sage, MindReadingStyleId::DeepFocus}));
        QCOMPARE(largest->id, MindReadingStyleId::Cream);
        QCOMPARE(largest->lineSpacing, 8.0);
    }

    void readingTextIsReadableOverTheFourSurfaces()
    {
        // 4.5 is the WCAG AA minimum for text of normal size. The raw value is printed on failure
        // to show which style missed it.
        for (const MindReadingStyle &style : MindReadingStyles::all())
            QVERIFY2(worstContrast(style.readableText(), style.textSurfaces()) >= 4.5, qPrintable(toRaw(style.id)));
        // A text colour that fails is replaced, not drawn as asked.
        MindReadingStyle faint = MindReadingStyles::byId(MindReadingStyleId::Paper);
        // darker(110) divides the brightness by 1.1, so the text is hardly darker than its page
        // and must fail the contrast rule.
        faint.text = faint.page.darker(110);
        QVERIFY(faint.readableText() != faint.text);
        QVERIFY(worstContrast(faint.readableText(), faint.textSurfaces()) >= 4.5);
    }

    // While a Mind window is open the default style is the theme's dark form: a light theme
    // chosen in Settings gives the dark palette there, not a light page in the dark window.
    void theDefaultStyleIsDarkInTheMindWindow_data()
    {
        QTest::addColumn<UiTheme>("theme");
        QTest::newRow("Light") << UiTheme::Light;
        QTest::newRow("Paper") << UiTheme::Paper;
        QTest::newRow("Dark") << UiTheme::Dark;
    }
    void theDefaultStyleIsDarkInTheMindWindow()
    {
        QFETCH(UiTheme, theme);
        AppearanceStore::shared().apply(theme);
        // The style has to be looked up while the window counts as open. It is a copy, so the
        // window can be closed again before the checks; a failing check returns at once and would
        // otherwise leave the window open for later tests.
        MindTheme::windowOpened();
        const MindReadingStyle style = MindReadingStyles::byId(MindReadingStyleId::Default);
        MindTheme::windowClosed();
        QVERIFY2(style.page.lightnessF() < 0.5, qPrintable(style.page.name()));
        QVERIFY(MindColorContrast::contrastRatio(style.text, style.page) >= 4.5);
    }

    // The default style is the application palette in force; the store redraws its views on a
    // new palette only while the default style is chosen.
    void theDefaultStyleFollowsThePalette()
    {
        UserDefaults defaults;
        MindReadingStyleStore store(&defaults);
        QSignalSpy changed(&store, &MindReadingStyleStore::changed);
        // Taken before the theme changes, as proof further down that a style with its own colours
        // does not move with the palette.
        const MindReadingStyle paperBefore = MindReadingStyles::byId(MindReadingStyleId::Paper);
        AppearanceStore::shared().apply(UiTheme::Dark);
        // At least one signal is asked for, not an exact number, because what matters is that the
        // views are told to redraw.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(MindReadingStyles::byId(MindReadingStyleId::Default).page, AppearanceStore::shared().palette().page);
        QCOMPARE(
            MindReadingStyles::byId(MindReadingStyleId::Default).text, AppearanceStore::shared().palette().bodyText);
        QCOMPARE(MindReadingStyles::byId(MindReadingStyleId::Paper), paperBefore);

        store.select(MindReadingStyleId::Paper);
        // Drops signals from the earlier theme change and from the selection itself, so that the
        // count below covers the next theme change alone.
        changed.clear();
        // The theme in force is Dark at this point, so going to Light is a real change of palette
        // that the store has to keep quiet about.
        AppearanceStore::shared().apply(UiTheme::Light);
        QCOMPARE(changed.count(), 0);
    }

    void theChoiceIsStoredAndRestored_data()
    {
        // An invalid QVariant stands for a key that was never written.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<MindReadingStyleId>("restored");
        QTest::newRow("nothing") << QVariant() << MindReadingStyleId::Default;
        QTest::newRow("soft-paper") << QVariant(u"soft-paper"_s) << MindReadingStyleId::SoftPaper;
        QTest::newRow("capitalised") << QVariant(u"Sepia"_s) << MindReadingStyleId::Default;
        QTest::newRow("trailing space") << QVariant(u"sepia "_s) << MindReadingStyleId::Default;
        // A number is not read as a position in the catalogue; it counts as no style.
        QTest::newRow("a number") << QVariant(3) << MindReadingStyleId::Default;
    }
    void theChoiceIsStoredAndRestored()
    {
        QFETCH(QVariant, stored);
        QFETCH(MindReadingStyleId, restored);
        const QString key = QString::fromLatin1(MindReadingStyleStore::kStyleKey);
        {
            // The block ends the first store and its defaults before a second UserDefaults reads
            // the same settings, and sync() writes them out before that. The store is declared
            // after the defaults, so it is destroyed first.
            UserDefaults defaults;
            if (stored.isValid())
                defaults.setValue(key, stored);
            MindReadingStyleStore store(&defaults);
            QCOMPARE(store.styleId(), restored);
            // Nothing is written back at start.
            QCOMPARE(defaults.value(key), stored);
            store.select(MindReadingStyleId::Navy);
            defaults.sync();
        }
        UserDefaults next;
        QCOMPARE(next.stringValue(key), u"navy"_s);
        QCOMPARE(MindReadingStyleStore(&next).styleId(), MindReadingStyleId::Navy);
    }

    void thePreviewComesBeforeEveryRule()
    {
        UserDefaults defaults;
        MindReadingStyleStore store(&defaults);
        store.select(MindReadingStyleId::Sage);
        // A notebook with a style of its own, and notebook scope.
        store.setStyleRule([](MindReadingStyleId global, const std::optional<QString> &notebook) {
            // Comparing an empty optional with a text is false, so a question without a notebook
            // falls through to the chosen style.
            return notebook == u"nb-1"_s ? MindReadingStyleId::Ink : global;
        });
        QCOMPARE(store.effectiveStyleId(), MindReadingStyleId::Sage);
        // A notebook passed in the call reaches the rule even though no scope has been set.
        QCOMPARE(store.effectiveStyleId(u"nb-1"_s), MindReadingStyleId::Ink);
        // The scope fills in for a call that names no notebook. A notebook named in the call goes
        // before it, so nb-2 still gets Sage.
        store.setScopeNotebookId(u"nb-1"_s);
        QCOMPARE(store.effectiveStyleId(), MindReadingStyleId::Ink);
        QCOMPARE(store.effectiveStyleId(u"nb-2"_s), MindReadingStyleId::Sage);

        store.setPreviewStyleId(MindReadingStyleId::Frost);
        QCOMPARE(store.effectiveStyleId(), MindReadingStyleId::Frost);
        QCOMPARE(store.effectiveStyleId(u"nb-1"_s), MindReadingStyleId::Frost);
        // The day and night automation answers whatever the notebook: the preview still wins.
        store.setStyleRule([](MindReadingStyleId, const std::optional<QString> &) { return MindReadingStyleId::Navy; });
        QCOMPARE(store.effectiveStyleId(u"nb-2"_s), MindReadingStyleId::Frost);
        // Ending the preview brings the rule back at once: the second rule replaced the first and
        // answers Navy.
        store.setPreviewStyleId(std::nullopt);
        QCOMPARE(store.effectiveStyleId(u"nb-2"_s), MindReadingStyleId::Navy);
    }

    // Default is already the chosen style, so selecting it changes nothing that needs a signal or
    // a saved key. The preview ends all the same, since the user has made a decision.
    void choosingTheSameStyleOnlyEndsThePreview()
    {
        UserDefaults defaults;
        MindReadingStyleStore store(&defaults);
        QSignalSpy chosen(&store, &MindReadingStyleStore::styleIdChanged);
        store.setPreviewStyleId(MindReadingStyleId::Mono);
        store.select(MindReadingStyleId::Default);
        QCOMPARE(store.previewStyleId(), std::nullopt);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!defaults.contains(QString::fromLatin1(MindReadingStyleStore::kStyleKey)));
    }

    void aPulledStyleActsAsAChoice_data()
    {
        QTest::addColumn<QString>("pulled");
        QTest::addColumn<MindReadingStyleId>("style");
        // How many times styleIdChanged is expected, which is zero when the pulled style equals
        // the chosen one.
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("previewEnds");
        QTest::newRow("another style") << u"linen"_s << MindReadingStyleId::Linen << 1 << true;
        QTest::newRow("the same style") << u"cream"_s << MindReadingStyleId::Cream << 0 << true;
        // A text that names no style is ignored altogether, so the choice stays and a running
        // preview goes on.
        QTest::newRow("no style") << u"plaid"_s << MindReadingStyleId::Cream << 0 << false;
    }
    void aPulledStyleActsAsAChoice()
    {
        QFETCH(QString, pulled);
        QFETCH(MindReadingStyleId, style);
        QFETCH(int, writes);
        QFETCH(bool, previewEnds);
        UserDefaults defaults;
        MindReadingStyleStore store(&defaults);
        store.select(MindReadingStyleId::Cream);
        store.setPreviewStyleId(MindReadingStyleId::Ink);
        // Created after the selection of Cream, so that its signal is not counted with those of
        // the pulled style.
        QSignalSpy chosen(&store, &MindReadingStyleStore::styleIdChanged);
        store.applyPulledStyleId(pulled);
        QCOMPARE(store.styleId(), style);
        QCOMPARE(chosen.count(), writes);
        QCOMPARE(!store.previewStyleId().has_value(), previewEnds);
        QCOMPARE(defaults.stringValue(QString::fromLatin1(MindReadingStyleStore::kStyleKey)), toRaw(style));
    }

    // The rows fit a panel alpha equal to the percentage and a card alpha 0.08 above it, held at
    // 0.96: 45 gives 0.53, 82 gives 0.90, and 100 would give 1.08 and so ends at 0.96.
    void themeFillsFollowThePanelOpacity_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("panel");
        QTest::newRow("100") << 100 << 0.96 << 1.0;
        QTest::newRow("82") << 82 << 0.90 << 0.82;
        QTest::newRow("45") << 45 << 0.53 << 0.45;
    }
    void themeFillsFollowThePanelOpacity()
    {
        QFETCH(int, percent);
        QFETCH(double, card);
        QFETCH(double, panel);
        MindEnvironmentLook look;
        look.panelOpacityPercent = percent;
        const MindReadingStyle style = MindReadingStyles::byId(MindReadingStyleId::Slate);
        // Compared in whole hundredths, because QColor stores alpha as an integer and does not
        // give back the exact fraction.
        QCOMPARE(qRound(MindTheme::cardFill(style, look).alphaF() * 100), qRound(card * 100));
        QCOMPARE(qRound(MindTheme::panelFill(style, look).alphaF() * 100), qRound(panel * 100));
        // rgb() leaves the alpha out, so this shows that the opacity setting does not shift the
        // card's colour.
        QCOMPARE(MindTheme::cardFill(style, look).rgb(), style.card.rgb());
    }

    void themeAccentAndCards()
    {
        const MindReadingStyle style = MindReadingStyles::byId(MindReadingStyleId::Sepia);
        MindEnvironmentLook look;
        QCOMPARE(MindTheme::accent(style, look), style.accent);
        look.accentOverride = QColor(); // text that is no colour
        QCOMPARE(MindTheme::accent(style, look), style.accent);
        look.accentOverride = QColor(u"#ff0000"_s);
        QCOMPARE(MindTheme::accent(style, look), QColor(u"#ff0000"_s));
        // An active card's border is the style's own accent, whatever the override.
        const QString active = MindTheme::cardStyleSheet(u"c"_s, true, style, look);
        QColor border = style.accent;
        border.setAlphaF(0.5f);
        QVERIFY2(active.contains(MindTheme::css(border)), qPrintable(active));
        // These are the decimal channels of the red override, which must not appear anywhere in
        // the sheet.
        QVERIFY(!active.contains(u"255, 0, 0"_s));
        // Capitals belong to the section label role; the muted role passes its text through
        // unchanged.
        QCOMPARE(MindTheme::shown(MindTheme::Text::SectionLabel, u"Sources ready"_s), u"SOURCES READY"_s);
        QCOMPARE(MindTheme::shown(MindTheme::Text::Muted, u"Sources"_s), u"Sources"_s);
        QVERIFY(worstContrast(MindTheme::text(MindTheme::Text::PaneTitle).color, MindTheme::lm3TextSurfaces()) >= 4.5);
        // Muted text is held to a ratio of 3, lower than the 4.5 asked of the pane title.
        QVERIFY(worstContrast(MindTheme::text(MindTheme::Text::Muted).color, MindTheme::lm3TextSurfaces()) >= 3);
    }

    // Case is ignored when a status is matched. An empty or unknown status becomes Other and is
    // not taken for Pending.
    void sourceHealthByStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<MindSourceHealth>("health");
        QTest::newRow("ready") << u"ready"_s << MindSourceHealth::Ready;
        QTest::newRow("READY") << u"READY"_s << MindSourceHealth::Ready;
        QTest::newRow("Processing") << u"Processing"_s << MindSourceHealth::Processing;
        QTest::newRow("failed") << u"failed"_s << MindSourceHealth::Failed;
        QTest::newRow("pending") << u"pending"_s << MindSourceHealth::Pending;
        QTest::newRow("empty") << QString() << MindSourceHealth::Other;
        QTest::newRow("queued") << u"queued"_s << MindSourceHealth::Other;
    }
    void sourceHealthByStatus()
    {
        QFETCH(QString, status);
        QFETCH(MindSourceHealth, health);
        QCOMPARE(MindSourceHealths::from(status), health);
        // Other has no colour of its own and borrows that of muted text, so the two must stay the
        // same.
        if (health == MindSourceHealth::Other)
            QCOMPARE(MindSourceHealths::foreground(health), MindTheme::text(MindTheme::Text::Muted).color);
    }

    // The expected values are glow strength times 0.12: Paper at calm has 0.324, which gives
    // 0.03888. Calm is 0.72 of expressive, and Navy gets 0.55 of what Paper gets at the same
    // effect. An effect of 7 is treated as calm, not as the strongest.
    void backdropGlowStrength_data()
    {
        QTest::addColumn<MindReadingStyleId>("style");
        QTest::addColumn<int>("effect");
        QTest::addColumn<double>("accentGlow");
        QTest::newRow("off") << MindReadingStyleId::Paper << 0 << 0.0;
        QTest::newRow("calm") << MindReadingStyleId::Paper << 1 << 0.03888;
        QTest::newRow("calm navy") << MindReadingStyleId::Navy << 1 << 0.021384;
        QTest::newRow("expressive") << MindReadingStyleId::Paper << 2 << 0.054;
        QTest::newRow("expressive navy") << MindReadingStyleId::Navy << 2 << 0.0297;
        QTest::newRow("out of range is calm") << MindReadingStyleId::Sage << 7 << 0.03888;
    }
    void backdropGlowStrength()
    {
        QFETCH(MindReadingStyleId, style);
        QFETCH(int, effect);
        QFETCH(double, accentGlow);
        MindEnvironmentLook look;
        look.effectIntensity = effect;
        const MindBackdropModel model = MindBackdropModel::of(style, look);
        QVERIFY(qAbs(model.glowStrength * 0.12 - accentGlow) < 1e-9);
        // The yellow glow has half the alpha of the accent glow. The tolerance is wider here than
        // above because both alphas went through QColor's integer storage, and doubling one
        // doubles its rounding error.
        QVERIFY(qAbs(model.yellowGlowColor().alphaF() * 2 - model.accentGlowColor().alphaF()) < 1e-3);
    }

    // Texture is 0.7 times the percentage and is bounded at both ends: 115 gives 0.805, 400 gives
    // no more than that, and -20 gives 0. The image dim has a floor of 0.55, so 24 and 0 are
    // raised to it while 75 passes as 0.75.
    void backdropBoundsItsTextureAndDim_data()
    {
        QTest::addColumn<int>("texture");
        QTest::addColumn<int>("dim");
        QTest::addColumn<double>("textureIntensity");
        QTest::addColumn<double>("imageDim");
        QTest::newRow("defaults") << 100 << 24 << 0.7 << 0.55;
        QTest::newRow("none") << 0 << 55 << 0.0 << 0.55;
        QTest::newRow("high") << 115 << 75 << 0.805 << 0.75;
        QTest::newRow("higher") << 400 << 75 << 0.805 << 0.75;
        QTest::newRow("negative") << -20 << 0 << 0.0 << 0.55;
    }
    void backdropBoundsItsTextureAndDim()
    {
        QFETCH(int, texture);
        QFETCH(int, dim);
        QFETCH(double, textureIntensity);
        QFETCH(double, imageDim);
        MindEnvironmentLook look;
        look.textureIntensity = texture;
        look.imageDimPercent = dim;
        const MindBackdropModel model = MindBackdropModel::of(MindReadingStyleId::Paper, look);
        QVERIFY(qAbs(model.textureIntensity - textureIntensity) < 1e-9);
        QVERIFY(qAbs(model.imageDim - imageDim) < 1e-9);
        // Which texture is drawn depends on the style and not on the intensity, so Paper keeps its
        // grain even in the row where the intensity is 0. Ink has no texture.
        QCOMPARE(model.texture, std::optional(MindTextureId::PaperGrain));
        QCOMPARE(MindBackdropModel::of(MindReadingStyleId::Ink, look).texture, std::nullopt);
    }

    // The second argument is checked at 0 and 1, the two ends of the movement. The accent glow
    // goes from upper left to lower right and the yellow one from lower right to upper left, so
    // they travel against each other.
    void backdropGlowsRestWhereMotionStops()
    {
        const QSizeF size(1000, 500);
        QCOMPARE(MindBackdropModel::accentOffset(size, 0), QPointF(-220, -40));
        QCOMPARE(MindBackdropModel::yellowOffset(size, 0), QPointF(240, 100));
        QCOMPARE(MindBackdropModel::accentOffset(size, 1), QPointF(200, 90));
        QCOMPARE(MindBackdropModel::yellowOffset(size, 1), QPointF(-250, -70));
    }

private:
    std::optional<test::TempHome> m_home;
};

// This test constructs fonts, and Qt wants a QGuiApplication in place before a QFont is made, so
// the guiless main would not do here.
MURMELA_TEST_MAIN(TestMindReadingStyles)
#include "tst_mindreadingstyles.moc"
