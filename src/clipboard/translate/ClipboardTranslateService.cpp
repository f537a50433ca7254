/*
 * Runs a translation as a coroutine in up to two attempts. translate() first awaits the client's
 * clipboard call; if that throws, it logs the reason and awaits the general transform, fed by
 * instruction() and pseudoContext(). Both paths give the same Result, so the caller cannot tell
 * which one answered.
 */
#include "clipboard/translate/ClipboardTranslateService.h"

#include <optional>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/engines/NameHintsExtractor.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::ClipboardTranslateService {

namespace {

// Upper limit handed to the name extractor for the hints sent along with a text.
constexpr int kMaxNameHints = 20;
const QString kPseudoAppName = QStringLiteral("Murmela Clipboard");
// The application's own identifier on this desktop (its reverse-domain name).
constexpr const char *kOwnBundle = "app.murmela.desktop";

// The transform sees a pseudo-application instead of a text field.
DictationContextPayload pseudoContext(const QString &text)
{
    DictationContextPayload context;
    context.app.bundleId = QString::fromLatin1(kOwnBundle);
    context.app.name = kPseudoAppName;
    context.app.category = QStringLiteral("utility");
    context.textbox.selected = text;
    context.style = QStringLiteral("auto");
    context.autoCleanupLevel = QStringLiteral("standard");
    context.punctEngine = QStringLiteral("rules_pause");
    context.autoPolishEnabled = false;
    context.whisperMode = false;
    context.nameHints = NameHintsExtractor::extract({}, text, kPseudoAppName, kMaxNameHints);
    return context;
}

} // namespace

// The code "ru" looks up "dictation.lang.ru"; if its label is "Russian", the text starts with
// "Translate to Russian."
QString instruction(const QString &targetLanguage)
{
    const QString name = AppLanguageStore::shared().t(QString(QStringLiteral("dictation.lang.") + targetLanguage));
    return QStringLiteral("Translate to ") + name
        + QStringLiteral(". Return only the translation. Preserve line breaks and formatting.");
}

// The strings are taken by value because the coroutine still needs them after it suspends, when a
// caller's temporaries may be gone.
QCoro::Task<Result> translate(QString text, QString targetLanguage, QString baseURL, QString token)
{
    CloudEngineClient client;
    // Carries the first outcome out of the try block, since C++ does not allow co_await inside a
    // catch handler. Presence is what counts: an empty translation is still a success and does not
    // start the fallback.
    std::optional<QString> primary;
    try {
        auto call = client.clipboardTranslate(baseURL, token, text, targetLanguage, QStringLiteral("auto"));
        CloudEngineClient::Translation translation = co_await std::move(call);
        primary = translation.translated;
    } catch (const std::exception &error) {
        // The reason is the service's, never the user's text.
        MurmelaLog::info(QStringLiteral("Clipboard translate API fallback: ") + describe(error));
    }
    if (primary)
        co_return Result {text, *primary, targetLanguage};
    auto fallback = client.transform(baseURL, token, text, instruction(targetLanguage), pseudoContext(text), false);
    // Outside the try block, so an error here goes on to whoever awaits the task.
    QString transformed = co_await std::move(fallback);
    co_return Result {text, transformed, targetLanguage};
}

} // namespace murmela::ClipboardTranslateService
