#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "base/JsonCodec.h"
#include "base/RawValues.h"
#include "self/records/SelfChatRecords.h"

namespace murmela {

// The voice a persona speaks with.
enum class PersonaVoice { defaultVoice, warm, professional, energetic, calm };
MURMELA_RAW_VALUES(PersonaVoice, {PersonaVoice::defaultVoice, "default"}, {PersonaVoice::warm, "warm"},
    {PersonaVoice::professional, "professional"}, {PersonaVoice::energetic, "energetic"}, {PersonaVoice::calm, "calm"})

// One of the user's personas, as it is cached, exported and imported. Decoding needs all eight
// keys; a voice that is none of the five fails the record.
struct SelfPersona
{
    QString id;
    QString name;
    QString bio;
    QString systemPrompt;
    QString avatarSymbol;
    PersonaVoice voice = PersonaVoice::defaultVoice;
    double temperature = 0.7;
    bool isDefault = false;

    bool operator==(const SelfPersona &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using P = SelfPersona;
        return std::tuple {field("id", &P::id), field("name", &P::name), field("bio", &P::bio),
            field("system_prompt", &P::systemPrompt), field("avatar_symbol", &P::avatarSymbol),
            field("voice", &P::voice), field("temperature", &P::temperature), field("is_default", &P::isDefault)};
    }

    // A service slot as a persona: absent values take their defaults, an unknown voice "default".
    static SelfPersona fromSlot(const SelfClient::PersonaSlot &slot);
    // Every field under the slot's key.
    SelfClient::PersonaSlot toSlot() const;
};

inline constexpr const char *kPersonaSymbol = "brain.head.profile";
inline constexpr const char *kPersonaFileSuffix = ".murmela-persona.json";

// The exchange document of a persona file: {"version": 1, "persona": {...}}.
namespace SelfPersonaFile {

QByteArray encode(const SelfPersona &persona);
// The persona of a document with both keys (the version is not checked), given a new id and not
// default; none for anything else.
std::optional<SelfPersona> decodeForImport(const QByteArray &bytes);
// The file name for `name`: spaces become hyphens, then the suffix. What could leave a folder
// ("/", NUL, a leading dot) is dropped; an empty result is "persona".
QString fileName(const QString &name);
// Writes the export of `persona` into a private temporary folder of this run; the file's path,
// or none when it could not be written.
std::optional<QString> writeExport(const SelfPersona &persona);
// Reads and decodes the file at `path` for import.
std::optional<SelfPersona> readImport(const QString &path);

} // namespace SelfPersonaFile

} // namespace murmela
