#pragma once

#include <optional>

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace murmela {

// A named voice for the Mind chat: its prompt goes with each message; the rest stays local.
struct MindPersona
{
    QUuid id;
    QString name;
    QString systemPrompt;
    double temperature = 0.4;
    QString avatar; // an icon name

    static MindPersona researcher();
    static MindPersona teacher();
    static MindPersona executive();

    friend bool operator==(const MindPersona &, const MindPersona &) = default;
};

// The chat personas of the Mind window, at most five, one active, kept in
// ~/.murmela/mind-personas.json. The window's root view owns one. Main thread.
class MindPersonaStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxSlots = 5;
    // Where a file that did not read whole is kept before it is written over.
    static constexpr const char *kDamagedSuffix = ".damaged";
    // Where a file of more personas than the slots is kept before it is written over.
    static constexpr const char *kBeyondSlotsSuffix = ".all";

    // Loads the file (`path`, the data folder's by default); writes nothing, except that a file
    // with an unreadable part, or with more personas than the slots, is first kept aside, so the
    // next change loses none of the user's personas.
    explicit MindPersonaStore(QString path = {}, QObject *parent = nullptr);

    static QString defaultPath();
    QString path() const { return m_path; }

    QList<MindPersona> personas() const { return m_personas; }
    QUuid activePersonaID() const { return m_active; }
    // The active persona; the first when the id names none.
    MindPersona activePersona() const;
    // The active persona's prompt when it has one; what the chat sends.
    QString activePrompt() const { return activePersona().systemPrompt; }

    // Each writes the file; an unknown id, a sixth persona or the last one's delete is refused.
    void selectPersona(const QUuid &id);
    void upsert(const MindPersona &persona);
    void remove(const QUuid &id);

    // What the load found: personas dropped for a missing key or a wrong value.
    int droppedOnLoad() const { return m_dropped; }

    // The file's form, and the decoding of one element (none when a key is missing or wrong).
    static QByteArray encode(const QList<MindPersona> &personas);
    static std::optional<MindPersona> decodeOne(const QJsonValue &value);

Q_SIGNALS:
    void changed();

private:
    void load();
    void persist();

    QString m_path;
    QList<MindPersona> m_personas;
    QUuid m_active;
    int m_dropped = 0;
    bool m_writable = true;
};

} // namespace murmela
