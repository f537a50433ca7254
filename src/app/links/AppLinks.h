#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QStringList>

#include "app/capture/CaptureRequests.h"
#include "app/links/DeepLinkRouter.h"
#include "app/links/ServiceEntries.h"

namespace murmela {

class AppDelegate;

// The ways in from outside the process: murmela:// links and the "--service" entries, from the
// command line at launch or handed over by a second copy. Owned by the delegate; main thread.
class AppLinks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLinks)

public:
    // The capture pipelines of Self, Mind and Compose; Self's and Mind's are empty until their stores open.
    struct Pipelines
    {
        std::function<void(const SelfCaptureRequest &)> dispatchSelf;
        std::function<void(const MindCaptureRequest &)> dispatchMind;
        std::function<void(const QString &text)> showCompose;
    };

    explicit AppLinks(AppDelegate &app, QObject *parent = nullptr);
    ~AppLinks() override;

    void setPipelines(Pipelines pipelines);
    // Mind's pipeline alone, leaving the others as they are.
    void setDispatchMind(std::function<void(const MindCaptureRequest &)> dispatch);
    // Self's alone, the same way.
    void setDispatchSelf(std::function<void(const SelfCaptureRequest &)> dispatch);
    // Compose's alone, the same way.
    void setShowCompose(std::function<void(const QString &text)> show);
    DeepLinkRouter &router() { return *m_router; }
    const ServiceTargets &serviceTargets() const { return m_serviceTargets; }

    // The links and the service entry among the process's own arguments.
    void openLaunchArguments(const QStringList &arguments);
    // A murmela:// link opened inside the application (QDesktopServices::openUrl from one of its
    // windows) comes here and acts without asking.
    Q_INVOKABLE void openFromOwnWindow(const QUrl &url);

    // Listens for what a second copy hands over ("murmela.showPrimaryWindow" with "urls" or
    // "service"); a hand-over without either raises the primary window through `showPrimary`.
    void observeHandOver(std::function<void()> showPrimary);

private:
    void rebuild();
    void runService(const QString &name);

    AppDelegate &m_app;
    Pipelines m_pipelines;
    std::unique_ptr<DeepLinkRouter> m_router;
    ServiceTargets m_serviceTargets;
};

} // namespace murmela
