/*
 * Finds the run to announce among the sources and builds the key its dismissal is stored under.
 * hit() does not look at dismissals, so the caller passes the key to isDismissed() itself.
 */
#include "mind/ingest/MindScriptsLite.h"

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::MindScriptsLite {

std::optional<Hit> hit(const QList<MindClient::Source> &sources)
{
    for (const MindClient::Source &source : sources) {
        if (!source.meta || source.meta->isEmpty())
            continue;
        // A record that is missing or not an object moves the search on to the next source.
        const auto record = source.meta->value(QStringLiteral("scripts_lite_last_run")).object();
        if (!record)
            continue;
        const std::optional<QString> recipe = record->value(QStringLiteral("recipe")).string();
        if (!recipe || recipe->isEmpty())
            continue;
        const QString at = record->value(QStringLiteral("at")).string().value_or(QString());
        // Source s1 with recipe r and no time gives "mind-scripts-lite-dismiss:s1:r:". A later run
        // has another time and so another key, which brings the banner back.
        return Hit {
            source.id, *recipe, at, QString::fromLatin1(kDismissPrefix) + source.id + u':' + *recipe + u':' + at};
    }
    return std::nullopt;
}

QString label(const QString &recipe)
{
    const AppLanguageStore &texts = AppLanguageStore::shared();
    if (recipe == u"after_ready_analyze")
        return texts.t(u"mind.scriptsLite.ranAnalyze");
    if (recipe == u"after_research_briefing")
        return texts.t(u"mind.scriptsLite.ranBriefing");
    // A recipe without its own text is named as the service wrote it.
    return AppLanguageStore::fillPlaceholders(texts.t(u"mind.scriptsLite.ranGeneric"), {recipe});
}

bool isDismissed(const QString &key)
{
    return UserDefaults::shared().boolValue(key, false);
}

void dismiss(const QString &key)
{
    UserDefaults::shared().setValue(key, true);
}

} // namespace murmela::MindScriptsLite
