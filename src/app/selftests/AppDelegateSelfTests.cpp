// The application delegate's diagnostic switches: the permission line and the self-tests.
#include <QCoreApplication>

#include "app/AppDelegate.h"
#include "app/selftests/PermissionCheck.h"
#include "app/selftests/SelfTests.h"
#include "base/MurmelaLog.h"
#include "dictation/engines/LocalEngine.h"

namespace murmela {

int AppDelegate::checkPermissions()
{
    // Before the single-instance check: a running copy is neither asked nor disturbed.
    return PermissionCheck::report(
        m_services.installAudioPlatform, m_services.accessibilityTrusted, m_services.makeSpeechBackend);
}

void AppDelegate::runSelfTestsIfRequested()
{
    if (!SelfTests::anyRequested(m_arguments))
        return;
    DictationService &dictation = coordinator();
    LocalEngine *engine = &LocalEngine::shared();
    QPointer<AppDelegate> self(this);
    m_selfTests = std::make_unique<SelfTests>(m_arguments, dictation.selfTestDictation(), engine, [self](int status) {
        if (!self)
            return;
        MurmelaLog::info(QStringLiteral("Self-tests finished with status %1").arg(status));
        // The stop sequence runs on the way out (aboutToQuit), as for any quit.
        QMetaObject::invokeMethod(
            self, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
    m_selfTests->start();
}

} // namespace murmela
