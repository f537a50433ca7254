// Saves one capture to Mind, or drains the Mind outbox, against the given service address in the
// outbox of $HOME, for a test that ends it part-way: it runs until killed, or until a line on its
// input asks it to quit, as the application does on a quit request.
//   mind_capture_child save <base address> <text>
//   mind_capture_child drain <base address>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include "base/Coro.h"
#include "mind/capture/MindCaptureIngest.h"
#include "TestMindHost.h"

using namespace murmela;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    test::TestMindHost host;
    host.base = args.at(2);
    MindCaptureIngest::Environment environment;
    environment.host = &host;
    MindCaptureIngest::install(std::move(environment));
    QSocketNotifier quitRequest(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&quitRequest, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    if (args.at(1) == u"save" && args.size() == 4) {
        MindCaptureRequest request;
        request.action = MindCaptureRequest::Action::SaveText;
        request.text = args.at(3);
        MindCapturePipeline::dispatch(std::move(request));
    } else if (args.at(1) == u"drain") {
        detach([]() -> QCoro::Task<void> { co_await MindCaptureIngest::drainOutbox(); }(), QStringLiteral("drain"));
    } else {
        return 2;
    }
    return app.exec();
}
