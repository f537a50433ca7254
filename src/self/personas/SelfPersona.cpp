/*
 * Converts a persona to and from the service's slot, and carries it through an export file.
 * writeExport() combines fileName() and encode(); readImport() passes the bytes it read to
 * decodeForImport(). Failures on the file path come back as an empty optional, without a reason.
 */
#include "self/personas/SelfPersona.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include "base/Paths.h"
#include "base/SettingsFiles.h"

namespace murmela {

// Optional fields the slot lacks get a value here, for example 0.7 for the temperature.
SelfPersona SelfPersona::fromSlot(const SelfClient::PersonaSlot &slot)
{
    SelfPersona persona;
    persona.id = slot.id;
    persona.name = slot.name;
    persona.bio = slot.bio.value_or(QString());
    persona.systemPrompt = slot.system_prompt;
    persona.avatarSymbol = slot.avatar_symbol.value_or(QString::fromLatin1(kPersonaSymbol));
    persona.voice = slot.voice ? fromRaw<PersonaVoice>(QStringView(*slot.voice), PersonaVoice::defaultVoice)
                               : PersonaVoice::defaultVoice;
    persona.temperature = slot.temperature.value_or(0.7);
    persona.isDefault = slot.is_default.value_or(false);
    return persona;
}

// Fills every optional field, so a slot that came without a temperature goes back with 0.7 rather
// than without one.
SelfClient::PersonaSlot SelfPersona::toSlot() const
{
    SelfClient::PersonaSlot slot;
    slot.id = id;
    slot.name = name;
    slot.bio = bio;
    slot.system_prompt = systemPrompt;
    slot.avatar_symbol = avatarSymbol;
    slot.voice = toRaw(voice);
    slot.temperature = temperature;
    slot.is_default = isDefault;
    return slot;
}

namespace SelfPersonaFile {

QByteArray encode(const SelfPersona &persona)
{
    // decodeForImport() requires both keys, with a number and an object under them, so the two
    // functions must change together.
    const QJsonObject document {{QStringLiteral("version"), 1}, {QStringLiteral("persona"), json::encode(persona)}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

std::optional<SelfPersona> decodeForImport(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The version has to be a number, but its value is not compared.
    if (!object.value(QStringLiteral("version")).isDouble() || !object.value(QStringLiteral("persona")).isObject())
        return std::nullopt;
    std::optional<SelfPersona> persona = json::decode<SelfPersona>(object.value(QStringLiteral("persona")).toObject());
    if (!persona)
        return std::nullopt;
    // A fresh ID keeps the import apart from the persona it was exported from, which may still be
    // present. Clearing the flag keeps it from arriving as a second default.
    persona->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    persona->isDefault = false;
    return persona;
}

// Makes a single path component out of a free-form name: "my notes" becomes "my-notes" plus the
// suffix.
QString fileName(const QString &name)
{
    QString leaf = name;
    leaf.replace(QLatin1Char(' '), QLatin1Char('-'));
    leaf.remove(QLatin1Char('/'));
    leaf.remove(QChar(u'\0'));
    // Runs after the slashes are gone, since removing them can bring a dot to the front: "/.me"
    // turns into ".me" and then "me".
    while (leaf.startsWith(QLatin1Char('.')))
        leaf.remove(0, 1);
    // Room for the suffix within a file system's 255 bytes.
    while (leaf.toUtf8().size() > 200)
        leaf.chop(1);
    // Names made only of dots and slashes, like "../", end up here.
    if (leaf.isEmpty())
        leaf = QStringLiteral("persona");
    return leaf + QString::fromLatin1(kPersonaFileSuffix);
}

std::optional<QString> writeExport(const SelfPersona &persona)
{
    // Private to this user (0700) and removed when the application ends.
    static QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    // Every export of a run shares the one folder, so names that reduce to the same file name also
    // get the same path. An empty result means the path was refused.
    const QString path = Paths::resolveInside(folder.path(), fileName(persona.name));
    if (path.isEmpty() || !SettingsFiles::writePrivate(path, encode(persona)))
        return std::nullopt;
    return path;
}

std::optional<SelfPersona> readImport(const QString &path)
{
    const SettingsFiles::ReadResult read = SettingsFiles::read(path);
    if (read.status != SettingsFiles::ReadStatus::ok)
        return std::nullopt;
    return decodeForImport(read.bytes);
}

} // namespace SelfPersonaFile

} // namespace murmela
