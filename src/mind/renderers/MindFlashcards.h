#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace murmela {

// One study card with its review state. The keys are the field names in camel case, unlike the
// service's records; all seven are written in this order and all are required on reading.
struct MindFlashcard
{
    QUuid id;
    QString front;
    QString back;
    double interval = 0;
    double easeFactor = 0;
    qint64 repetitions = 0;
    QDateTime dueAt;

    bool operator==(const MindFlashcard &) const = default;

    // `dueAt` as ISO 8601 in UTC with milliseconds.
    QByteArray toJson() const;
    // None when a key is missing or holds a value of another type; other keys are ignored.
    static std::optional<MindFlashcard> fromJson(const QByteArray &json);
};

// The cards of one notebook; every change of the list is announced.
class MindFlashcardDeck final : public QObject
{
    Q_OBJECT

public:
    explicit MindFlashcardDeck(QString notebookID, QObject *parent = nullptr);

    QString notebookID() const { return m_notebookID; }
    QList<MindFlashcard> cards() const { return m_cards; }
    void setCards(QList<MindFlashcard> cards);

Q_SIGNALS:
    void cardsChanged();

private:
    const QString m_notebookID;
    QList<MindFlashcard> m_cards;
};

} // namespace murmela
