#include "dictation/session/VoiceLibraryServices.h"

#include <stdexcept>

namespace murmela {

namespace {

VoiceLibraryServices *g_installed = nullptr;

} // namespace

VoiceLibraryServices::~VoiceLibraryServices() = default;

VoiceIntent VoiceLibraryServices::resolve(const QString &raw) const
{
    return VoiceIntentRouter::resolve(raw);
}

bool VoiceLibraryServices::insert(const VoiceItem &)
{
    return false;
}

std::optional<VoiceItem> VoiceLibraryServices::item(const QString &)
{
    return std::nullopt;
}

bool VoiceLibraryServices::run(const QString &, const QVariantList &)
{
    return false;
}

QString VoiceLibraryServices::directoryPath() const
{
    return {};
}

IngestedAudio VoiceLibraryServices::ingestWAV(const QString &, const QString &)
{
    throw std::runtime_error("no voice library");
}

QString VoiceLibraryServices::waveformJSON(const QString &) const
{
    return QStringLiteral("[]");
}

void VoiceLibraryServices::saveDictationIfNeeded(const QString &, const QString &) { }

QString VoiceLibraryServices::preferredBody(const QString &raw, const QString &polished)
{
    const QString trimmed = polished.trimmed();
    return trimmed.isEmpty() ? raw.trimmed() : trimmed;
}

bool VoiceLibraryServices::shouldPersist(const QString &body)
{
    if (body.size() < 2)
        return false;
    for (const QChar c : body) {
        if (c.isLetter())
            return true;
    }
    return false;
}

VoiceLibraryServices &VoiceLibraryServices::shared()
{
    static VoiceLibraryServices standIn;
    return g_installed ? *g_installed : standIn;
}

void VoiceLibraryServices::setShared(VoiceLibraryServices *services)
{
    g_installed = services;
}

bool VoiceLibraryServices::isInstalled()
{
    return g_installed != nullptr;
}

} // namespace murmela
