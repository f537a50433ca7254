/*
 * Registers the factory that builds the voice library's window content. Each call fills a set of
 * services, moves it into a new view model and puts a view over that. The callbacks read the
 * coordinator and the configuration when they are called, so a changed setting counts without a
 * new window. They hold the delegate by reference, as the factory does, so it must outlive them.
 */
#include "app/voice/VoiceLibraryWindowInstall.h"

#include <QPointer>

#include "app/AppDelegate.h"
#include "app/dictation/DictationService.h"
#include "dictation/insertion/ContextCollector.h"
#include "foundation/config/ConfigStore.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace murmela {

void installVoiceLibraryWindow(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::VoiceLibrary, [&app]() -> QWidget * {
        VoiceLibraryViewModel::Services services;
        services.pasteboard = app.coordinator().pasteboard();
        services.transcriptionContext = [&app](const QStringList &dictionary) {
            const AppConfig &config = app.configStore().config();
            if (std::optional<DictationContextPayload> read = app.coordinator().readContext(config, dictionary))
                return *read;
            // Nothing of the desktop is readable: an unknown application and empty texts.
            DictationContextPayload payload;
            payload.dictionary = dictionary;
            // The payload's application is still the default one here, so the style is that of an
            // unknown application under the user's configuration.
            payload.style = ContextCollector::writingStyle(payload.app.category, config);
            payload.autoCleanupLevel = toRaw(config.autoCleanupLevel);
            payload.autoPolishEnabled = config.autoPolishEnabled;
            payload.whisperMode = config.whisperModeEnabled;
            return payload;
        };
        services.uiLanguage = [&app] { return app.configStore().config().uiLanguage; };
        return new VoiceLibraryView(new VoiceLibraryViewModel(std::move(services)));
    });
}

} // namespace murmela
