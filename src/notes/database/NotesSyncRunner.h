#pragma once

#include <memory>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

// One notes synchronisation pass with the account service: pull and apply the cloud changes, push
// the journalled local changes. Callers that need the service's notes at once (after an import, a
// conflict resolution) await it; it runs on the main thread and throws when the pass fails.
class NotesSyncRunner
{
public:
    virtual ~NotesSyncRunner() = default;

    // One pass against `baseURL` with the access token; returns once the service confirmed it.
    virtual QCoro::Task<void> syncNotes(QString baseURL, QString token) = 0;
};

// The pass of a store made without a sync (a test's, or a guard where none was handed in): every
// pass throws, so that no caller reports a sync that did not happen.
class NotesSyncUnavailable final : public NotesSyncRunner
{
public:
    static constexpr const char *kDomain = "NotesSyncRunner";
    enum class Code { unavailable = 1 };

    QCoro::Task<void> syncNotes(QString baseURL, QString token) override
    {
        Q_UNUSED(baseURL)
        Q_UNUSED(token)
        throw Error(
            QLatin1String(kDomain), int(Code::unavailable), AppLanguageStore::shared().t(u"notes.syncUnavailable"));
        co_return;
    }

    static std::shared_ptr<NotesSyncRunner> make() { return std::make_shared<NotesSyncUnavailable>(); }
};

} // namespace murmela
