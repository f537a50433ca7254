#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QtTest>

#include "mind/records/MindCoding.h"

// Table-driven round trips: a row names a record, gives the JSON text it receives and the text
// it must write back ("=" for the same text, "" when decoding must fail).
namespace murmela::test {

using Reencode = std::function<std::optional<QByteArray>(const QByteArray &)>;

template <typename T> std::optional<QByteArray> reencode(const QByteArray &text)
{
    try {
        return MindClient::encodeRecordText(MindClient::decodeRecord<T>(text));
    } catch (const MindClient::DecodingError &) {
        return std::nullopt;
    }
}

inline QByteArray canonicalJson(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact);
}

inline void addRoundTripColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
}

// A row of the table that addRoundTripColumns() made.
inline void row(const char *name, const char *record, const QByteArray &input, const QByteArray &output = "=")
{
    QTest::newRow(name) << QString::fromLatin1(record) << input << output;
}

// `object` (a JSON object's text) with `member` ("\"key\":value") added at its end.
inline QByteArray withMember(const QByteArray &object, const QByteArray &member)
{
    return object.chopped(1) + "," + member + "}";
}

inline void checkRoundTrip(const QMap<QString, Reencode> &coders)
{
    QFETCH(QString, record);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QVERIFY2(coders.contains(record), qPrintable(record));
    const std::optional<QByteArray> written = coders.value(record)(input);
    if (output.isEmpty()) {
        QVERIFY2(!written, written ? written->constData() : "");
        return;
    }
    QVERIFY2(written, "did not decode");
    QCOMPARE(canonicalJson(*written), canonicalJson(output == "=" ? input : output));
}

} // namespace murmela::test
