#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "mind/client/MindClient.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/SourceRecords.h"

namespace murmela {

struct MindChatCitation
{
    QString id;
    qint64 index = 0;
    QString chunkID;
    QString sourceID;
    QString sourceTitle;
    QString snippet;
    std::optional<qint64> pageNumber;
    std::optional<double> timestamp;

    bool operator==(const MindChatCitation &) const = default;
};

// One message as the chat views show it.
struct MindChatMessage
{
    enum class Role { User, Assistant, System };

    QString id;
    Role role = Role::Assistant;
    QString text;
    QList<QByteArray> images;
    QList<MindChatPDFAttachment> pdfs;
    QList<MindChatCitation> citations;
    std::optional<QDateTime> createdAt;

    bool operator==(const MindChatMessage &) const = default;

    // "user" and "system" exactly give their roles; every other role reads as an answer.
    static MindChatMessage fromAPI(const MindClient::ChatMessage &message);
    static std::optional<Role> roleFromRaw(const QString &raw);
    static QString rawRole(Role role);
};

// The fetched history first, then the local messages it does not already hold: by id, or by
// role (trimmed, caseless) and text (trimmed). An empty history leaves the local list as it is.
QList<MindClient::ChatMessage> mergeMindChatHistory(
    const QList<MindClient::ChatMessage> &local, const QList<MindClient::ChatMessage> &server);

// The source scope of the next question: source id to included; a missing id counts as included.
using MindChatSourceScope = QHash<QString, bool>;

// The scope for `sources`: earlier choices kept, new sources included, gone ones dropped.
MindChatSourceScope mindChatSyncSourceScope(
    const QList<MindClient::Source> &sources, const MindChatSourceScope &previous);
// The ready sources' ids to send; empty (all sources) unless the scope narrows them.
QStringList mindChatSourceIDsForSend(const QList<MindClient::Source> &sources, const MindChatSourceScope &scope);

enum class MindChatAPIPersonaID { Tutor, Analyst, Skeptic, Eli5 };
QString rawValue(MindChatAPIPersonaID persona);
std::optional<MindChatAPIPersonaID> mindChatAPIPersonaFromRaw(const QString &raw);
QList<MindChatAPIPersonaID> allMindChatAPIPersonas();

// Learning mode and answer persona of the bound notebook, kept in the user defaults per notebook.
class MindChatLearningPrefs final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static QString learningKey(const QString &notebookID) { return QStringLiteral("mind.chat.learning.") + notebookID; }
    static QString personaKey(const QString &notebookID)
    {
        return QStringLiteral("mind.chat.apiPersona.") + notebookID;
    }

    void bind(const std::optional<QString> &notebookID);
    void setLearningMode(bool on);
    void setAPIPersona(std::optional<MindChatAPIPersonaID> persona);

    bool learningMode() const { return m_learningMode; }
    std::optional<MindChatAPIPersonaID> apiPersonaID() const { return m_persona; }
    QString notebookID() const { return m_notebookID; }

Q_SIGNALS:
    void changed();

private:
    bool m_learningMode = false;
    std::optional<MindChatAPIPersonaID> m_persona;
    QString m_notebookID;
};

} // namespace murmela
