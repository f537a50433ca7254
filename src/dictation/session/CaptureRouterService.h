#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class RecordingHUD;

// Routes a finished dictation into a Mind notebook by the user's capture rules. The installed
// router stands in until Mind capture exists: it routes nothing and shows nothing.
class CaptureRouterService
{
public:
    virtual ~CaptureRouterService();

    /// Captures `polished` into the matching notebook when capture of dictations is on; failures
    /// are handled inside. Main thread.
    virtual QCoro::Task<void> maybeRouteDictation(
        QString polished, QString appBundleID, QString baseURL, QString token, RecordingHUD *hud);

    static CaptureRouterService &shared();
    /// Installs `router` (not owned); nullptr restores the stand-in.
    static void setShared(CaptureRouterService *router);
};

} // namespace murmela
