#include "foundation/config/ConfigFileWriter.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "base/MurmelaLog.h"
#include "base/SerialQueue.h"

namespace murmela {

namespace {

SerialQueue &writer()
{
    static auto *queue = new SerialQueue(QStringLiteral("app.murmela.config.writer"));
    return *queue;
}

std::mutex &hookMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::function<void()> &hook()
{
    static auto *hook = new std::function<void()>;
    return *hook;
}

} // namespace

void ConfigFileWriter::queue(std::function<void()> write)
{
    writer().async(std::move(write));
}

bool ConfigFileWriter::wait(int timeoutMs)
{
    if (writer().isCurrent())
        return true;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    writer().async([done] { done->set_value(); });
    if (ended.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
        return true;
    MurmelaLog::error(QStringLiteral("Config: the settings write did not end in time"));
    return false;
}

void ConfigFileWriter::setWriteHookForTesting(std::function<void()> installed)
{
    std::lock_guard lock(hookMutex());
    hook() = std::move(installed);
}

void ConfigFileWriter::callWriteHook()
{
    std::function<void()> copy;
    {
        std::lock_guard lock(hookMutex());
        copy = hook();
    }
    if (copy)
        copy();
}

} // namespace murmela
