/*
 * Posts dictation notices and builds the text that tells the user how to paste what was copied.
 */
#include "dictation/session/DictationNotify.h"

#include "dictation/insertion/TextInsertionService.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"

namespace murmela {

void notify(MurmelaNotificationCategory category, const QString &title, const QString &message)
{
    MurmelaNotifier::post(category, title, message);
}

namespace {

// Created on first use, so it can be set at any point of startup.
std::function<bool()> &clipboardReach()
{
    static std::function<bool()> reach;
    return reach;
}

} // namespace

void setClipboardReach(std::function<bool()> reachesEveryApplication)
{
    clipboardReach() = std::move(reachesEveryApplication);
}

QString copiedFallbackBody(SyntheticKeyboard::PasteChord chord)
{
    // With no check installed the clipboard counts as reaching every application; an installed one
    // is asked anew for each notice.
    const bool everywhere = !clipboardReach() || clipboardReach()();
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(everywhere ? u"notify.copiedFallback.body" : u"notify.copiedFallbackX11.body"),
        {TextInsertionService::chordName(chord)});
}

} // namespace murmela
