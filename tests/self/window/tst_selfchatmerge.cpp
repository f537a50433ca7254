/*
 * Checks how the window's own chat messages are merged with the service's history, and how ids for
 * messages made locally are written. Each merge row gives the local list, the server list and the
 * expected result as short text lines; messages() turns the lines into chat messages and linesOf()
 * turns the merged list back, so a failure shows readable rows. The server's messages come first
 * in its order, and local ones it doesn't account for follow.
 */
#include <QtTest>

#include "self/window/SelfChatHistoryMerge.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// "id:role:content" for each message, so a table row reads as the transcript it stands for.
QList<SelfClient::ChatMessage> messages(const QStringList &lines)
{
    QList<SelfClient::ChatMessage> list;
    for (const QString &line : lines) {
        // The content must hold no colon: "a:user:1:30" would give the content "1", and a line
        // with fewer than three parts has no content to read.
        const QStringList parts = line.split(u':');
        SelfClient::ChatMessage message;
        message.id = parts.at(0);
        message.role = parts.at(1);
        message.content = parts.at(2);
        list.append(message);
    }
    return list;
}

// The reverse of messages(); only id, role and content are compared, so a difference in another
// field goes unnoticed.
QStringList linesOf(const QList<SelfClient::ChatMessage> &list)
{
    QStringList out;
    for (const SelfClient::ChatMessage &message : list)
        out.append(message.id + u':' + message.role + u':' + message.content);
    return out;
}

} // namespace

class TestSelfChatMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void merges_data()
    {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QStringList>("merged");
        // The "local-u-" prefix marks an id made by the window, which lets a server message with
        // the same role and text take its place.
        const QString mine = u"local-u-1766000000.25:user:hello"_s;
        QTest::newRow("empty server keeps local ids")
            << QStringList {mine, u"m-1:assistant:hi"_s} << QStringList {} << QStringList {mine, u"m-1:assistant:hi"_s};
        QTest::newRow("empty local") << QStringList {} << QStringList {u"s-1:user:hello"_s}
                                     << QStringList {u"s-1:user:hello"_s};
        QTest::newRow("the server's copy of a known id wins")
            << QStringList {u"m-1:assistant:draft"_s} << QStringList {u"s-1:user:q"_s, u"m-1:assistant:final"_s}
            << QStringList {u"s-1:user:q"_s, u"m-1:assistant:final"_s};
        // The service stored the message under its own id: shown once, not twice.
        QTest::newRow("a sent message stored by the server")
            << QStringList {mine, u"m-1:assistant:hi"_s} << QStringList {u"s-9:user:hello"_s, u"m-1:assistant:hi"_s}
            << QStringList {u"s-9:user:hello"_s, u"m-1:assistant:hi"_s};
        QTest::newRow("same text in another role stays")
            << QStringList {u"local-u-5.0:user:hi"_s} << QStringList {u"m-1:assistant:hi"_s}
            << QStringList {u"m-1:assistant:hi"_s, u"local-u-5.0:user:hi"_s};
        // Matching by text is for "local-u-" ids only: m-1 and m-2 are two replies that happen to
        // say the same, and both stay.
        QTest::newRow("a server id with the same text is not a local message")
            << QStringList {u"m-2:assistant:hi"_s} << QStringList {u"m-1:assistant:hi"_s}
            << QStringList {u"m-1:assistant:hi"_s, u"m-2:assistant:hi"_s};
        // The server's a and b come first; x and r-7 are unknown to it and follow in their local
        // order, r-7 included though its id isn't a "local-u-" one.
        QTest::newRow("local-only messages keep their order at the end")
            << QStringList {u"a:user:1"_s, u"local-u-1.0:user:x"_s, u"b:user:2"_s, u"r-7:assistant:y"_s}
            << QStringList {u"a:user:1"_s, u"b:user:2"_s}
            << QStringList {u"a:user:1"_s, u"b:user:2"_s, u"local-u-1.0:user:x"_s, u"r-7:assistant:y"_s};
    }
    void merges()
    {
        QFETCH(QStringList, local);
        QFETCH(QStringList, server);
        QFETCH(QStringList, merged);
        QCOMPARE(linesOf(mergeSelfChatHistory(messages(local), messages(server))), merged);
    }

    void localIDsHoldAPlainDecimal_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("id");
        // A whole number keeps its ".0", so the id has a decimal part here too.
        QTest::newRow("whole seconds") << 1700000000.0 << u"local-u-1700000000.0"_s;
        QTest::newRow("a fraction") << 1766000000.25 << u"local-u-1766000000.25"_s;
        QTest::newRow("milliseconds") << 1766000000.123 << u"local-u-1766000000.123"_s;
    }
    void localIDsHoldAPlainDecimal()
    {
        QFETCH(double, seconds);
        QFETCH(QString, id);
        QCOMPARE(selfLocalMessageID(seconds), id);
        // Guards against exponent form: QString::number with its defaults would write
        // 1766000000.25 as 1.766e+09, and sends made close together would get the same id.
        QVERIFY(!id.contains(u'e'));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfChatMerge)
#include "tst_selfchatmerge.moc"
