/*
 * Pins the exact results of three parts of compose: the prefill built from a captured text, the
 * mailto address built from a draft and its thread, and the preview of a history entry. Most cases
 * are table-driven: Qt Test runs a _data slot first, then runs the slot of the same name once per
 * row, fetching the columns by name. The slots share no state, so they depend on no order among
 * themselves.
 */
#include <QtTest>

#include "compose/mail/ComposeMailto.h"
#include "compose/prefill/ComposeContextPrefill.h"
#include "compose/window/ComposeModel.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The pure texts of compose: what a captured text becomes, the mail address of a draft, the
// history's previews.
class TestComposeTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildClassifiesTheText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("intent");
        QTest::addColumn<bool>("asThread");
        const QString sixty(60, u'a');
        QTest::newRow("subject line") << u"Subject: Lunch tomorrow"_s << u"reply"_s << true;
        QTest::newRow("subject in capitals") << u"SUBJECT: Lunch tomorrow"_s << u"reply"_s << true;
        // An address alone does not make a text a mail; the next row shows that the same address
        // after "to:" does.
        QTest::newRow("an address in passing") << u"Write to ana@example.org soon"_s << u"rewrite"_s << false;
        QTest::newRow("address with to:") << u"to: ana@example.org hi"_s << u"reply"_s << true;
        QTest::newRow("dear without address") << u"Dear colleague, thanks a lot!!"_s << u"rewrite"_s << false;
        // With the line break this is 60 + 1 + 60 = 121 characters, just enough for a text of
        // several lines to count as a thread. The next row has 120 and stays a rewrite.
        QTest::newRow("two lines of 60") << sixty + u'\n' + sixty << u"reply"_s << true;
        QTest::newRow("one character less") << sixty + u'\n' + sixty.left(59) << u"rewrite"_s << false;
        QTest::newRow("240 on one line") << QString(240, u'b') << u"rewrite"_s << false;
        // On one line, 240 characters are still a rewrite and 241 become compose. The row after
        // this has 236 + 4 * 2 = 244 code units but only 240 characters, so counting code units
        // would misplace it.
        QTest::newRow("241 on one line") << QString(241, u'b') << u"compose"_s << false;
        // Four emoji of two code units each are four characters.
        QTest::newRow("graphemes counted") << QString(236, u'c') + u"😀😀😀😀"_s << u"rewrite"_s << false;
    }
    void buildClassifiesTheText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, intent);
        QFETCH(bool, asThread);
        const ComposeContextPrefill prefill = ComposeContextCapture::build(raw, ComposeContextSource::Clipboard);
        QCOMPARE(prefill.intent, intent);
        QCOMPARE(prefill.profile, asThread ? u"email"_s : u"work"_s);
        // The raw text goes unchanged into exactly one of the two fields, and the other has to
        // stay empty.
        QCOMPARE(prefill.thread, asThread ? raw : QString());
        QCOMPARE(prefill.text, asThread ? QString() : raw);
        QCOMPARE(prefill.source, ComposeContextSource::Clipboard);
    }

    void capturesTrimAndCut()
    {
        // Blank lines around the text neither make it multi-line nor count.
        const auto trimmed = ComposeContextCapture::captureClipboard(u"\n\n  "_s + QString(200, u'x') + u"\n\n"_s);
        // Untrimmed, this would be 206 characters with line breaks, over the 120 from which
        // several lines become a reply. Stopping here on an empty optional also keeps the
        // dereferences below valid.
        QVERIFY(trimmed);
        QCOMPARE(trimmed->intent, u"rewrite"_s);
        QCOMPARE(trimmed->text, QString(200, u'x'));

        const auto long20k = ComposeContextCapture::captureClipboard(QString(20000, u'y'));
        QCOMPARE(long20k->text.size(), 12000);
        // The 12000 characters left after the cut are still above 240, so the intent stays
        // compose.
        QCOMPARE(long20k->intent, u"compose"_s);

        const auto selection = ComposeContextCapture::captureSelection(QString(300, u'a') + QString(500, u'b'));
        // A selection keeps its end: of 300 + 500 = 800 characters the last 500 remain, and the
        // two letters tell which part was dropped.
        QCOMPARE(selection->text, QString(500, u'b'));
        QCOMPARE(selection->source, ComposeContextSource::Selection);

        // Blank, empty and absent input all give no prefill, so a caller has to check the optional
        // before using it.
        QVERIFY(!ComposeContextCapture::captureClipboard(u" \n\t "_s));
        QVERIFY(!ComposeContextCapture::captureClipboard({}));
        QVERIFY(!ComposeContextCapture::captureSelection(std::nullopt));
        QVERIFY(!ComposeContextCapture::captureSelection(u"  "_s));
    }

    void mailtoAddresses_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("empty thread") << u"Hi there"_s << QString() << QByteArray("mailto:?body=Hi%20there");
        QTest::newRow("angle brackets and subject")
            << u"Looks good."_s << u"From: Ana Lima <ana@example.org>\nSubject: Budget\n\nBody"_s
            << QByteArray("mailto:ana@example.org?subject=Re:%20Budget&body=Looks%20good.");
        QTest::newRow("lower-case keyword, no space")
            << u"Ok"_s << u"from:ana@example.org"_s << QByteArray("mailto:ana@example.org?body=Ok");
        // A quoted line does not begin with the keyword, so it supplies no address and the
        // recipient stays empty.
        QTest::newRow("quoted from") << u"Ok"_s << u"> From: ana@example.org"_s << QByteArray("mailto:?body=Ok");
        // A subject that already has a reply prefix keeps it as written; the next row shows that a
        // forward prefix does not count as one.
        QTest::newRow("RE kept") << u"Ok"_s << u"Subject: RE: Budget"_s
                                 << QByteArray("mailto:?subject=RE:%20Budget&body=Ok");
        QTest::newRow("Fwd prefixed") << u"Ok"_s << u"Subject: Fwd: Budget"_s
                                      << QByteArray("mailto:?subject=Re:%20Fwd:%20Budget&body=Ok");
        // A bare ampersand would end the body and begin another query field, so it has to arrive
        // as %26.
        QTest::newRow("ampersand encoded") << u"Q&A at 5"_s << QString() << QByteArray("mailto:?body=Q%26A%20at%205");
        QTest::newRow("a later from supplies the address")
            << u"Ok"_s << u"From: Ana Lima\r\nFrom: Ana <ana@example.org>"_s
            << QByteArray("mailto:ana@example.org?body=Ok");
        // What stands between the brackets is taken as it is and only percent-encoded; it need not
        // look like an address.
        QTest::newRow("space in the brackets")
            << u"Ok"_s << u"From: Desk <help desk>"_s << QByteArray("mailto:help%20desk?body=Ok");
        // The closing bracket counts only after the opening one. Here none follows, so the address
        // runs to the end of the line.
        QTest::newRow("closing before opening")
            << u"Ok"_s << u"From: a> b <ana@example.org"_s << QByteArray("mailto:ana@example.org?body=Ok");
        QTest::newRow("line breaks and equals") << u"a=b\nc?"_s << QString() << QByteArray("mailto:?body=a%3Db%0Ac%3F");
    }
    void mailtoAddresses()
    {
        QFETCH(QString, draft);
        QFETCH(QString, thread);
        QFETCH(QByteArray, address);
        const std::optional<QUrl> url = ComposeMailto::buildURL(draft, thread);
        QVERIFY(url);
        // The encoded bytes are compared because the default string form of a QUrl may decode some
        // escapes.
        QCOMPARE(url->toEncoded(), address);
    }

    void mailtoBodyLimits()
    {
        // A blank draft gives no address at all, even when the thread names a recipient.
        QVERIFY(!ComposeMailto::buildURL(u" \n "_s, u"From: ana@example.org"_s));
        const QUrl whole = *ComposeMailto::buildURL(QString(6000, u'z'), {});
        QCOMPARE(whole.toEncoded(), "mailto:?body=" + QByteArray(6000, 'z'));
        // One character over the limit: the first 6000 stay and a note follows after two line
        // breaks, so the final body is longer than 6000.
        const QUrl cut = *ComposeMailto::buildURL(QString(6001, u'z'), {});
        QCOMPARE(cut.toEncoded(),
            "mailto:?body=" + QByteArray(6000, 'z') + "%0A%0A%5B...%20truncated%20for%20mailto%20...%5D");
    }

    void historyPreviews_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<QString>("preview");
        QTest::newRow("72 whole") << QString(72, u'a') << QString() << QString() << QString(72, u'a');
        // The ellipsis comes on top of the 72 kept characters, so a cut preview is 73 long.
        QTest::newRow("73 cut") << QString(73, u'a') << QString() << QString() << QString(72, u'a') + QChar(0x2026);
        // Whitespace counts as missing, so the preview falls back from draft to instruction to
        // thread, and the chosen text is trimmed.
        QTest::newRow("blank draft: instruction") << u"  "_s << u" Say thanks "_s << u"t"_s << u"Say thanks"_s;
        QTest::newRow("then the thread") << QString() << u" "_s << u" The thread "_s << u"The thread"_s;
        QTest::newRow("nothing") << QString() << QString() << QString() << QString();
    }
    void historyPreviews()
    {
        QFETCH(QString, draft);
        QFETCH(QString, instruction);
        QFETCH(QString, thread);
        QFETCH(QString, preview);
        ComposeClient::HistoryEntry entry;
        entry.draft = draft;
        entry.instruction = instruction;
        entry.thread = thread;
        // Filled in each row, so the row without draft, instruction and thread proves that the
        // text is no fallback.
        entry.text = u"never shown"_s;
        QCOMPARE(ComposeModel::historyPreview(entry), preview);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestComposeTexts)
#include "tst_composetexts.moc"
