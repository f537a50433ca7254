#include "dictation/insertion/ContextCollector.h"

#include "dictation/engines/NameHintsExtractor.h"
#include "dictation/insertion/ApplicationTable.h"
#include "platform/AccessibilityInterface.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/CharacterOffsets.h"

namespace murmela {

namespace {

constexpr int maxNameHints = 20;

} // namespace

ContextCollector::ContextCollector(AccessibilityInterface &accessibility, ApplicationWorkspace &workspace)
    : m_accessibility(accessibility)
    , m_workspace(workspace)
{
}

ContextCollector::TextboxReadResult ContextCollector::readTextboxContext() const
{
    TextboxReadResult result;
    if (!m_accessibility.isTrusted())
        return result;
    const std::optional<FocusedText> field = m_accessibility.focusedText();
    if (!field || field->isPassword || !field->hasText)
        return result;
    const QString &value = field->value;
    const qint64 total = CharacterOffsets::count(value);
    const qint64 location = qBound<qint64>(0, field->selectionStart, total);
    const qint64 length = qBound<qint64>(0, field->selectionLength, total - location);
    const QString selected = CharacterOffsets::mid(value, location, length);
    result.before = CharacterOffsets::last(CharacterOffsets::mid(value, 0, location), textCap);
    result.selected = CharacterOffsets::last(selected, textCap);
    // The field's end, as the payload has always carried it: not the text right after the selection.
    result.after = CharacterOffsets::last(CharacterOffsets::mid(value, location + length), textCap);
    result.selectionSnapshot = TextSelectionSnapshot {selected, location, length};
    return result;
}

DictationContextPayload ContextCollector::buildPayload(
    const AppConfig &config, const QStringList &dictionary, TextboxReadResult *read) const
{
    DictationContextPayload payload;
    if (const auto app = m_workspace.frontmost()) {
        if (!app->appId.isEmpty())
            payload.app.bundleId = app->appId;
        if (!app->name.isEmpty())
            payload.app.name = app->name;
        payload.captureAppId = m_workspace.desktopFileId(*app);
    }
    if (payload.captureAppId.isEmpty())
        payload.captureAppId = payload.app.bundleId;
    payload.app.category = categorize(payload.app.bundleId, payload.app.name);
    const TextboxReadResult field = readTextboxContext();
    payload.textbox = {field.before, field.selected, field.after};
    // One list across the three scans: the application name first, never the text after.
    payload.nameHints = NameHintsExtractor::extract(field.before, field.selected, payload.app.name, maxNameHints);
    payload.style = writingStyle(payload.app.category, config);
    payload.autoCleanupLevel = toRaw(config.autoCleanupLevel);
    payload.punctEngine = toRaw(config.punctEngine);
    payload.autoPolishEnabled = config.autoPolishEnabled;
    payload.whisperMode = config.whisperModeEnabled;
    payload.dictionary = dictionary;
    if (read)
        *read = field;
    return payload;
}

QString ContextCollector::categorize(const QString &bundleId, const QString &name)
{
    return ApplicationTable::categorize(bundleId, name);
}

QString ContextCollector::writingStyle(const QString &category, const AppConfig &config)
{
    if (category == QLatin1String("code"))
        return QStringLiteral("code");
    switch (config.polishMode) {
    case PolishMode::Email:
        return QStringLiteral("formal");
    case PolishMode::Code:
        return QStringLiteral("code");
    case PolishMode::Message:
        return QStringLiteral("casual");
    case PolishMode::Auto:
        break;
    }
    const WritingStylePreferences &styles = config.writingStyles;
    WritingStyleTone tone = styles.other;
    if (category == QLatin1String("personal"))
        tone = styles.personal;
    else if (category == QLatin1String("work"))
        tone = styles.work;
    else if (category == QLatin1String("email"))
        tone = styles.email;
    return toRaw(tone);
}

} // namespace murmela
