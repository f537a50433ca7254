/*
 * Forwards queued writes, waits and the test hook to one shared SettingsWriter, created on first
 * use.
 */
#include "foundation/config/ConfigFileWriter.h"

#include "base/SettingsWriter.h"

namespace murmela {

namespace {

SettingsWriter &writer()
{
    // Never deleted, so static destruction at exit cannot take it from a late caller.
    static auto *writer = new SettingsWriter(QStringLiteral("app.murmela.config.writer"), QStringLiteral("Config"));
    return *writer;
}

} // namespace

void ConfigFileWriter::queue(std::function<void()> write)
{
    writer().queue(std::move(write));
}

bool ConfigFileWriter::wait(int timeoutMs)
{
    return writer().wait(timeoutMs);
}

void ConfigFileWriter::setWriteHookForTesting(std::function<void()> hook)
{
    // An empty hook is passed on as empty, since calling it through the lambda would throw.
    if (hook)
        writer().setWriteHookForTesting([hook = std::move(hook)](const QString &) { hook(); });
    else
        writer().setWriteHookForTesting({});
}

void ConfigFileWriter::callWriteHook(const QString &path)
{
    writer().beforeWrite(path);
}

} // namespace murmela
