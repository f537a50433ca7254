/*
 * Converts study cards to and from compact JSON, and holds one notebook's list of cards. toJson
 * writes the keys in a fixed order, and fromJson accepts a card as a whole or not at all, filling
 * in no defaults. The deck replaces its list in one step and then signals it.
 */
#include "mind/renderers/MindFlashcards.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela {

namespace {

// One JSON value as text, escaped as the JSON writer escapes it.
QByteArray valueText(const QJsonValue &value)
{
    // The value is wrapped in an array of one element and the brackets are cut off again: ["a"]
    // has 5 bytes, so mid(1, 3) leaves "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray MindFlashcard::toJson() const
{
    // Written by hand: a JSON object of Qt's sorts its keys, and the order here is the fields'.
    const QList<std::pair<const char *, QJsonValue>> fields {{"id", id.toString(QUuid::WithoutBraces).toUpper()},
        {"front", front}, {"back", back}, {"interval", interval}, {"easeFactor", easeFactor},
        {"repetitions", repetitions}, {"dueAt", dueAt.toUTC().toString(Qt::ISODateWithMs)}};
    QByteArray text = "{";
    for (const auto &[key, value] : fields) {
        // Before the first field the text is the opening brace alone, so no comma is put there.
        if (text.size() > 1)
            text += ',';
        text += '"' + QByteArray(key) + "\":" + valueText(value);
    }
    return text + '}';
}

std::optional<MindFlashcard> MindFlashcard::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue front = object.value(QStringLiteral("front"));
    const QJsonValue back = object.value(QStringLiteral("back"));
    const QJsonValue interval = object.value(QStringLiteral("interval"));
    const QJsonValue ease = object.value(QStringLiteral("easeFactor"));
    const QJsonValue repetitions = object.value(QStringLiteral("repetitions"));
    const QJsonValue due = object.value(QStringLiteral("dueAt"));
    // Types are not converted: an interval written as the string "3" refuses the card.
    if (!id.isString() || !front.isString() || !back.isString() || !interval.isDouble() || !ease.isDouble()
        || !repetitions.isDouble() || !due.isString())
        return std::nullopt;
    MindFlashcard card;
    // Text that is no UUID gives a null id, which the check below refuses.
    card.id = QUuid::fromString(id.toString());
    card.dueAt = QDateTime::fromString(due.toString(), Qt::ISODateWithMs);
    // JSON numbers arrive as doubles. A count of 2.5 differs from its truncation 2 and is refused;
    // the bound of 9.0e15 lies below 2^53, where doubles still hold each whole number exactly, so
    // the cast to qint64 is exact.
    const double count = repetitions.toDouble();
    if (card.id.isNull() || !card.dueAt.isValid() || count != std::trunc(count) || std::abs(count) > 9.0e15)
        return std::nullopt;
    card.front = front.toString();
    card.back = back.toString();
    card.interval = interval.toDouble();
    card.easeFactor = ease.toDouble();
    card.repetitions = static_cast<qint64>(count);
    return card;
}

MindFlashcardDeck::MindFlashcardDeck(QString notebookID, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
{
}

void MindFlashcardDeck::setCards(QList<MindFlashcard> cards)
{
    // The list is replaced before the signal, so a slot that calls cards() gets the new one. An
    // equal list is announced too.
    m_cards = std::move(cards);
    Q_EMIT cardsChanged();
}

} // namespace murmela

#include "moc_MindFlashcards.cpp"
