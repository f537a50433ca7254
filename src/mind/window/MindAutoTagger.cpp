/*
 * Sends one tagging request at a time, awaiting it before going on to the next source, and takes
 * its arguments by value so the list outlives each suspension.
 */
#include "mind/window/MindAutoTagger.h"

namespace murmela::MindAutoTagger {

QCoro::Task<void> tagPendingSources(QString baseURL, QString token, QList<MindClient::Source> sources)
{
    for (const MindClient::Source &source : sources) {
        if (source.status != QLatin1String("ready"))
            continue;
        try {
            auto pendingAutoTagSource = MindClient::autoTagSource(baseURL, token, source.id);
            co_await std::move(pendingAutoTagSource);
        } catch (const std::exception &) {
        }
    }
}

} // namespace murmela::MindAutoTagger
