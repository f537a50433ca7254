#include "dictation/session/VoiceLibraryServices.h"

#include <stdexcept>

#include <QSet>

#include "base/Graphemes.h"

namespace murmela {

namespace {

// Not owned: whoever installs an object must put nullptr back before destroying it, or `shared()`
// would return a dangling reference.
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

std::optional<VoiceTranscriptVersion> VoiceLibraryServices::addTranscriptVersion(
    const QString &, VoiceTranscriptKind, const QString &, const QString &)
{
    return std::nullopt;
}

void VoiceLibraryServices::deleteAudio(const QString &) { }

QString VoiceLibraryServices::directoryPath() const
{
    return {};
}

IngestedAudio VoiceLibraryServices::ingestWAV(const QString &, const QString &)
{
    // The result type has no way to say that nothing was copied, so the refusal is an exception.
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
    // Tested after trimming, so a polished text of blanks falls back to the raw one.
    return trimmed.isEmpty() ? raw.trimmed() : trimmed;
}

bool VoiceLibraryServices::shouldPersist(const QString &body)
{
    static const QSet<QString> noise {QStringLiteral("-"), QStringLiteral("\u2014"), QStringLiteral("\u2026"),
        QStringLiteral("..."), QStringLiteral("продолжение следует..."), QStringLiteral("продолжение следует")};
    const QString trimmed = body.trimmed();
    if (graphemeCount(trimmed) < 2 || noise.contains(trimmed.toLower()))
        return false;
    // Digits and signs alone are not enough: "12:30" has five characters and is no noise text, yet
    // gives false.
    for (const char32_t c : trimmed.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isMark(c))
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
