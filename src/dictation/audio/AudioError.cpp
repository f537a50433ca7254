/*
 * Words the recording errors while they are constructed, so an error carries finished text as well
 * as its kind. Most texts come from AppLanguageStore by key; the too-short message is fixed
 * English. Both constructors hand Error a domain, the kind's number and that text.
 */
#include "dictation/audio/AudioError.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

QString audioErrorText(AudioError::Kind kind)
{
    switch (kind) {
    case AudioError::Kind::tooShort:
        return QStringLiteral("Audio recording too short");
    case AudioError::Kind::fileCreateFailed:
        return AppLanguageStore::shared().t(u"settings.microphone.fileCreateFailed");
    case AudioError::Kind::formatUnavailable:
        return AppLanguageStore::shared().t(u"settings.microphone.formatUnavailable");
    case AudioError::Kind::soundServerUnreachable:
        return AppLanguageStore::shared().t(u"settings.microphone.soundServerUnreachable");
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about an unhandled kind.
    return {};
}

QString inputErrorText(MicrophoneInputError::Kind kind, int status)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    switch (kind) {
    case MicrophoneInputError::Kind::deviceNotFound:
        return language.t(u"settings.microphone.deviceMissing");
    case MicrophoneInputError::Kind::noInputUnit:
        return language.t(u"settings.microphone.noInputUnit");
    case MicrophoneInputError::Kind::coreAudio: {
        // The status is written with the digits and grouping of the UI language, not the system's.
        const QLocale locale(toRaw(language.current()));
        QString text = language.t(u"settings.microphone.coreAudioError");
        return text.replace(QLatin1String("%d"), locale.toString(status));
    }
    }
    return {};
}

} // namespace

const QString AudioError::domainName = QStringLiteral("AudioError");
const QString MicrophoneInputError::domainName = QStringLiteral("MicrophoneInputError");

// The kind's number serves as the error code, so formatUnavailable is 3; inserting a kind before
// it would renumber it.
AudioError::AudioError(Kind kind)
    : Error(domainName, int(kind), audioErrorText(kind))
    , m_kind(kind)
{
}

MicrophoneInputError::MicrophoneInputError(Kind kind, int status)
    : Error(domainName, int(kind), inputErrorText(kind, status))
    , m_kind(kind)
    , m_status(status)
{
}

} // namespace murmela
