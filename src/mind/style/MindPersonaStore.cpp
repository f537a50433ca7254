/*
 * Keeps a short list of personas in a JSON file, with one of them active. Loading happens in the
 * constructor and leaves at least one persona and an active id that is in the list; the changing
 * methods keep both true, then write the whole list and emit `changed`. Content that a load could
 * not take over is copied aside first, and if that copy fails, the store stops writing and works
 * in memory only.
 */
#include "mind/style/MindPersonaStore.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"

namespace murmela {

namespace {

// The id is random, so a built-in gets a different one in each process until a list that holds it
// is written and read back.
MindPersona builtIn(const char *name, const char *prompt, double temperature, const char *avatar)
{
    return {QUuid::createUuid(), QString::fromUtf8(name), QString::fromUtf8(prompt), temperature,
        QString::fromUtf8(avatar)};
}

QList<MindPersona> builtIns()
{
    return {MindPersona::researcher(), MindPersona::teacher(), MindPersona::executive()};
}

} // namespace

// Each built-in is made once per process, so its id holds until the list is written.
MindPersona MindPersona::researcher()
{
    static const MindPersona persona = builtIn("Researcher",
        "You are a careful research assistant. Be precise, cite sources, and avoid speculation.", 0.3,
        "magnifyingglass");
    return persona;
}

MindPersona MindPersona::teacher()
{
    static const MindPersona persona = builtIn("Teacher",
        "Explain concepts clearly with short examples. Use simple language unless the user asks for depth.", 0.5,
        "book.fill");
    return persona;
}

MindPersona MindPersona::executive()
{
    static const MindPersona persona = builtIn("Executive",
        "Be concise and action-oriented. Lead with the answer, then bullet key implications.", 0.35, "briefcase.fill");
    return persona;
}

MindPersonaStore::MindPersonaStore(QString path, QObject *parent)
    : QObject(parent)
    , m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
    // Has to run before any other method, since activePersona() takes the first element of a list
    // it expects to be filled.
    load();
}

QString MindPersonaStore::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/mind-personas.json");
}

MindPersona MindPersonaStore::activePersona() const
{
    for (const MindPersona &persona : m_personas)
        if (persona.id == m_active)
            return persona;
    return m_personas.first();
}

void MindPersonaStore::selectPersona(const QUuid &id)
{
    const bool listed
        = std::any_of(m_personas.cbegin(), m_personas.cend(), [&id](const MindPersona &p) { return p.id == id; });
    // An unknown id changes nothing, writes nothing and emits no signal.
    if (!listed)
        return;
    m_active = id;
    // The active id is not part of the file, but writing the list does fix the ids of built-ins
    // for the next start.
    persist();
    Q_EMIT changed();
}

void MindPersonaStore::upsert(const MindPersona &persona)
{
    // A known id is replaced in place: its position and the active choice stay as they were.
    for (MindPersona &known : m_personas) {
        if (known.id == persona.id) {
            known = persona;
            persist();
            Q_EMIT changed();
            return;
        }
    }
    // A new persona becomes the active one. When all slots are taken it is not added, and the
    // active one stays.
    if (m_personas.size() < kMaxSlots) {
        m_personas.append(persona);
        m_active = persona.id;
    }
    persist();
    Q_EMIT changed();
}

void MindPersonaStore::remove(const QUuid &id)
{
    // The last persona cannot be removed, which keeps the list filled for activePersona().
    if (m_personas.size() < 2)
        return;
    m_personas.removeIf([&id](const MindPersona &p) { return p.id == id; });
    if (m_personas.isEmpty()) // cannot happen with distinct ids; keeps the list from emptying
        m_personas = builtIns();
    // If the active persona was the one removed, the first of the rest takes over. This comes
    // before the signal, so listeners find a valid active persona.
    const bool activeListed = std::any_of(
        m_personas.cbegin(), m_personas.cend(), [this](const MindPersona &p) { return p.id == m_active; });
    if (!activeListed)
        m_active = m_personas.first().id;
    persist();
    Q_EMIT changed();
}

QByteArray MindPersonaStore::encode(const QList<MindPersona> &personas)
{
    QJsonArray array;
    for (const MindPersona &p : personas) {
        // These keys and value types are what decodeOne() demands; a change on one side alone
        // would make saved personas count as damaged.
        array.append(QJsonObject {
            {QStringLiteral("id"), p.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("systemPrompt"), p.systemPrompt},
            {QStringLiteral("temperature"), p.temperature},
            {QStringLiteral("avatar"), p.avatar},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<MindPersona> MindPersonaStore::decodeOne(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // A missing key gives an undefined value, which fails the type test below just as a wrong type
    // does.
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue prompt = o.value(QStringLiteral("systemPrompt"));
    const QJsonValue temperature = o.value(QStringLiteral("temperature"));
    const QJsonValue avatar = o.value(QStringLiteral("avatar"));
    if (!id.isString() || !name.isString() || !prompt.isString() || !temperature.isDouble() || !avatar.isString())
        return std::nullopt;
    const QString idText = id.toString();
    // The parser also takes forms such as one in braces, and returns a null id for text it cannot
    // read; both are refused by the next check.
    const QUuid uuid = QUuid::fromString(idText);
    // Only the canonical 36-character form, as written.
    if (idText.size() != 36 || uuid.isNull() || !std::isfinite(temperature.toDouble()))
        return std::nullopt;
    return MindPersona {uuid, name.toString(), prompt.toString(), temperature.toDouble(), avatar.toString()};
}

void MindPersonaStore::load()
{
    // The folder is created at load, so that a later write finds it.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const SettingsFiles::ReadResult read = SettingsFiles::read(m_path);
    QList<MindPersona> loaded;
    bool damaged = false;
    if (read.status == SettingsFiles::ReadStatus::ok) {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            damaged = true;
        } else {
            // One damaged persona costs only itself, not the others.
            for (const QJsonValue &element : document.array()) {
                if (const auto persona = decodeOne(element)) {
                    // Of several personas with one id the first wins, because selecting, updating
                    // and removing all go by id.
                    const bool seen = std::any_of(loaded.cbegin(), loaded.cend(),
                        [&persona](const MindPersona &p) { return p.id == persona->id; });
                    if (!seen) {
                        loaded.append(*persona);
                        continue;
                    }
                }
                // Reached by elements that do not decode and by repeated ids. Five elements with
                // one of each leave three loaded and two dropped, and the file counts as damaged.
                ++m_dropped;
            }
            damaged = m_dropped > 0;
        }
    } else if (read.status != SettingsFiles::ReadStatus::missing) {
        MurmelaLog::info(QStringLiteral("Mind personas not read: ") + read.reason);
    }
    if (damaged) {
        // The copy holds the bytes as read, before any write can replace the file with only the
        // personas that were understood.
        const QString kept = SettingsFiles::keepCopy(m_path, QString::fromLatin1(kDamagedSuffix), read.bytes);
        // Without a copy the file is never written over.
        m_writable = !kept.isEmpty();
        MurmelaLog::info(kept.isEmpty() ? QStringLiteral("Mind personas file damaged; no copy could be kept")
                                        : QStringLiteral("Mind personas file damaged; kept as ") + kept);
    }
    if (loaded.size() > kMaxSlots) {
        // The next write holds only the first five: the whole list stays in a copy.
        const QString kept = SettingsFiles::keepCopy(m_path, QString::fromLatin1(kBeyondSlotsSuffix), read.bytes);
        // Combined with the earlier value, so a copy that succeeds here does not allow writing
        // again after the damaged file could not be copied.
        m_writable = m_writable && !kept.isEmpty();
        MurmelaLog::info(kept.isEmpty() ? QStringLiteral("Mind personas beyond five; no copy could be kept")
                                        : QStringLiteral("Mind personas beyond five kept as ") + kept);
        loaded = loaded.mid(0, kMaxSlots);
    }
    // An empty array gives the built-ins as well. They are not written here; the file changes only
    // with the first edit or selection.
    m_personas = loaded.isEmpty() ? builtIns() : loaded;
    // The file names no active persona, so each load begins with the first.
    m_active = m_personas.first().id;
}

void MindPersonaStore::persist()
{
    // Changes then last only as long as this object, and the file keeps what it held.
    if (!m_writable)
        return;
    // A failed write is only logged. The list in memory stays as changed, and the next change
    // tries to write all of it again.
    if (!SettingsFiles::writePrivate(m_path, encode(m_personas)))
        MurmelaLog::info(QStringLiteral("Mind personas not saved to ") + m_path);
}

} // namespace murmela

#include "moc_MindPersonaStore.cpp"
