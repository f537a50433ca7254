/*
 * Wires the two stores to the views and to the sync through callbacks: a view asks for a look, the
 * favourites or a style, and the answer is computed from the stores at that moment. install() does
 * all the joining and holds the preferences through a QPointer, so the callbacks fall back to a
 * neutral answer once that store is gone. Signals of the stores are turned into announcements and
 * into a new run of the style rule. A style brought by a pull passes through ReadingStyleHandler,
 * whose flag keeps it from being taken for the user's choice.
 */
#include "mind/appearance/MindEnvironmentLookBridge.h"

#include <memory>
#include <vector>

#include <QPointer>

#include "mind/style/MindEnvironmentHexColor.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/style/MindEnvironmentLook.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindStyleFavorites.h"
#include "sync/MindAppearanceSink.h"

namespace murmela::MindEnvironmentLookBridge {

namespace {

class ReadingStyleHandler final : public MindReadingStyleHandler
{
public:
    // The handler is shared with the sync and may outlive the store; the guarded pointer is then
    // null, Default is reported and pulled styles are dropped.
    explicit ReadingStyleHandler(MindReadingStyleStore &styles)
        : m_styles(&styles)
    {
    }
    MindReadingStyleId readingStyle() const override
    {
        return m_styles ? m_styles->styleId() : MindReadingStyleId::Default;
    }
    void applyPulledReadingStyle(MindReadingStyleId style) override
    {
        if (!m_styles)
            return;
        // A pulled choice is not the user's: it goes out again with no push of its own.
        m_pulling = true;
        // The flag is up only during this call, so the check in install() relies on styleIdChanged
        // being emitted before the call returns.
        m_styles->applyPulledStyleId(toRaw(style));
        m_pulling = false;
    }
    bool pulling() const { return m_pulling; }

private:
    QPointer<MindReadingStyleStore> m_styles;
    bool m_pulling = false;
};

// Connections of the last install, so that a second one does not announce everything twice.
std::vector<QMetaObject::Connection> &connections()
{
    static std::vector<QMetaObject::Connection> made;
    return made;
}

// Takes the values as they are now; a later change shows only in a look built after it, which is
// why changes are announced.
MindEnvironmentLook lookOf(const MindEnvironmentPreferencesStore &prefs)
{
    MindEnvironmentLook look;
    look.accentOverride = MindEnvironmentHexColor::color(prefs.overrideAccentHex());
    look.backgroundOverride = MindEnvironmentHexColor::color(prefs.overrideBackgroundHex());
    look.bodyOverride = MindEnvironmentHexColor::color(prefs.overrideBodyHex());
    look.effectIntensity = prefs.effectIntensity();
    look.textureIntensity = prefs.textureIntensity();
    look.panelOpacityPercent = prefs.panelOpacityPercent();
    // The path is asked for only when there is a picture, since storagePath() also creates the
    // folder.
    look.hasLocalBackgroundImage = prefs.hasLocalBackgroundImage();
    if (look.hasLocalBackgroundImage)
        look.backgroundImagePath = MindEnvironmentLocalImage::storagePath();
    look.imageBlur = prefs.imageBlur();
    look.imageDimPercent = prefs.imageDimPercent();
    look.imagePosition = MindEnvironmentImagePositions::unitPoint(prefs.imagePosition());
    // Unlike the other members, the font is not a snapshot: a look that a view keeps goes on
    // asking the store, and uses the font of a default look once the store is gone.
    QPointer<const MindEnvironmentPreferencesStore> source(&prefs);
    look.font = [source](double size, QFont::Weight weight) {
        return source ? source->mindFont(size, weight) : MindEnvironmentLook {}.mindFont(size, weight);
    };
    return look;
}

} // namespace

void install(MindEnvironmentPreferencesStore &prefs, MindReadingStyleStore &styles, std::function<void()> styleChosen)
{
    for (const QMetaObject::Connection &connection : connections())
        QObject::disconnect(connection);
    connections().clear();

    QPointer<MindEnvironmentPreferencesStore> source(&prefs);
    MindEnvironmentLook::setProvider([source] { return source ? lookOf(*source) : MindEnvironmentLook {}; });

    MindStyleFavorites hooks;
    hooks.favorites = [source] { return source ? source->remotePrefs().favorites : QList<MindReadingStyleId>(); };
    hooks.toggleFavorite = [source](MindReadingStyleId id) {
        if (source)
            source->toggleFavorite(id);
    };
    hooks.notebookScope = [source] { return source && source->remotePrefs().scope == MindEnvironmentScope::notebook; };
    hooks.setNotebookStyle = [source](const QString &notebookId, MindReadingStyleId id) {
        if (source)
            source->setNotebookStyle(notebookId, id);
    };
    MindStyleFavorites::install(std::move(hooks));

    styles.setStyleRule([source](MindReadingStyleId global, const std::optional<QString> &notebook) {
        return source ? source->remotePrefs().resolvedStyleId(global, notebook) : global;
    });

    auto handler = std::make_shared<ReadingStyleHandler>(styles);
    MindPreferenceHandlers::installReadingStyle(handler);

    // With `styles` as the context object the connection ends when either store is destroyed, so
    // the reference captured by the next lambda is not used after its store.
    connections().push_back(QObject::connect(&prefs, &MindEnvironmentPreferencesStore::overridesChanged, &styles,
        [] { MindEnvironmentLookNotifier::shared().announce(); }));
    connections().push_back(
        QObject::connect(&prefs, &MindEnvironmentPreferencesStore::remotePrefsChanged, &styles, [&styles] {
            // Favourites, scope, notebook styles and the automation all feed the rule.
            styles.ruleChanged();
            MindEnvironmentLookNotifier::shared().announce();
        }));
    // Held weakly, so the connection does not keep the handler alive; once the last owner lets go
    // of it, the lock gives null and `styleChosen` no longer runs.
    std::weak_ptr<ReadingStyleHandler> weak = handler;
    connections().push_back(QObject::connect(&styles, &MindReadingStyleStore::styleIdChanged, &styles,
        [weak, chosen = std::move(styleChosen)](MindReadingStyleId) {
            const std::shared_ptr<ReadingStyleHandler> current = weak.lock();
            if (chosen && current && !current->pulling())
                chosen();
        }));
    // Installing changes no value in the stores, so no signal would tell the views of the new
    // provider and rule; both are announced by hand.
    MindEnvironmentLookNotifier::shared().announce();
    styles.ruleChanged();
}

} // namespace murmela::MindEnvironmentLookBridge
