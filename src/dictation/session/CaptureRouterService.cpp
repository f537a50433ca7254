/*
 * Keeps the process-wide capture router and falls back to a local one that does nothing.
 */
#include "dictation/session/CaptureRouterService.h"

namespace murmela {

namespace {

// Not owned, so the installer must call setShared(nullptr) before its router is destroyed.
CaptureRouterService *g_installed = nullptr;

} // namespace

CaptureRouterService::~CaptureRouterService() = default;

QCoro::Task<void> CaptureRouterService::maybeRouteDictation(QString, QString, QString, QString, RecordingHUD *)
{
    co_return;
}

CaptureRouterService &CaptureRouterService::shared()
{
    static CaptureRouterService standIn;
    return g_installed ? *g_installed : standIn;
}

void CaptureRouterService::setShared(CaptureRouterService *router)
{
    g_installed = router;
}

} // namespace murmela
