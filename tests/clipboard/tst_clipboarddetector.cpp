/*
 * Runs the static functions of ClipboardContentDetector over tables of sample texts: the kind
 * given to a text, its hash and its guessed language. Qt Test calls a slot ending in _data first,
 * then the slot of the same name once per row. QFETCH finds a column by name and type, so both
 * slots of a pair must agree on these. No row leaves state behind for another.
 */
#include <QtTest>

#include "clipboard/ClipboardContentDetector.h"
#include "support/TestMain.h"

using namespace murmela;

// Lets the enum travel through a table column, which holds its values by meta type. The macro has
// to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(murmela::ClipboardContentKind)

class TestClipboardDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ClipboardContentKind>("kind");
        using K = ClipboardContentKind;
        // A string literal in a row is stored as a QString, as the column expects. The line break
        // here does not make blank text Multiline.
        QTest::newRow("blank") << " \n\t " << K::Text;
        QTest::newRow("prose") << "Meet me at noon" << K::Text;
        // The code heuristic.
        QTest::newRow("two markers") << "let x = 1; const y = 2" << K::Code;
        QTest::newRow("one marker only") << "{}" << K::Text;
        QTest::newRow("braces and colon") << "{ name: 1 }" << K::Code;
        // Three uses of the same marker still count as one, which is not enough for Code.
        QTest::newRow("marker counted once") << "return return return" << K::Text;
        QTest::newRow("shopping list") << "milk\nbread\neggs" << K::Multiline;
        // Only the tab sets this apart from the list above: one indented later line turns
        // Multiline into Code.
        QTest::newRow("list with a tab") << "milk\n\tbread\neggs" << K::Code;
        // The blanks before milk are dropped before indentation is looked at, so no line counts as
        // indented.
        QTest::newRow("first line indented is trimmed") << "    milk\nbread\neggs" << K::Multiline;
        QTest::newRow("two lines, one indented") << "a\n    b" << K::Code;
        // Links.
        QTest::newRow("web address") << "https://example.org/a?b=c" << K::Link;
        QTest::newRow("web address and a word") << "https://example.org more" << K::Text;
        QTest::newRow("bare www") << "www.example.org" << K::Link;
        QTest::newRow("mail link") << "mailto:someone@example.org" << K::Email;
        QTest::newRow("ftp") << "ftp://example.org/file" << K::Text;
        // Phone numbers, in international form so that no region is needed.
        QTest::newRow("phone") << "+49 30 901820" << K::Phone;
        QTest::newRow("phone in a sentence") << "call +49 30 901820 today" << K::Text;
        // E-mail.
        QTest::newRow("email") << "ada@example.org" << K::Email;
        QTest::newRow("email with blanks") << "ada @ example.org" << K::Email;
        // Both signs together separate ada from example.org, so the text still has two parts.
        QTest::newRow("double at is one cut") << "ada@@example.org" << K::Email;
        QTest::newRow("no dot after at") << "ada.lovelace@example" << K::Text;
        // Numbers.
        QTest::newRow("negative with comma") << "-12,5" << K::Number;
        QTest::newRow("decimal point") << "3.14" << K::Number;
        QTest::newRow("three groups") << "1.2.3" << K::Text;
        QTest::newRow("exponent") << "1e10" << K::Text;
        // The limit lies between this row and the next: 31 digits are still a number, 32 are not.
        QTest::newRow("31 digits") << QString(31, u'7') << K::Number;
        QTest::newRow("32 digits") << QString(32, u'7') << K::Text;
        // Lines.
        QTest::newRow("two lines of prose") << "first line\n\n\nsecond line" << K::Multiline;
    }
    void kind()
    {
        QFETCH(QString, text);
        QFETCH(ClipboardContentKind, kind);
        QCOMPARE(ClipboardContentDetector::detectKind(text), kind);
    }

    void hash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hash");
        QTest::newRow("empty") << ""
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc"
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("trailing blank differs") << "abc "
                                                << "";
        QTest::newRow("utf-8 bytes") << QStringLiteral("é") << "";
        // The digest has to cover all three characters and not stop at the NUL.
        QTest::newRow("embedded NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
    }
    void hash()
    {
        QFETCH(QString, text);
        QFETCH(QString, hash);
        const QString computed = ClipboardContentDetector::hash(text);
        // SHA-256 yields 32 bytes, written as two hexadecimal digits each.
        QCOMPARE(computed.size(), 64);
        QVERIFY(computed == computed.toLower());
        // A row that gives a digest is held to that constant; the others are compared with the
        // SHA-256 of the text's UTF-8 bytes, computed here through Qt.
        if (!hash.isEmpty())
            QCOMPARE(computed, hash);
        else
            QCOMPARE(computed,
                QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QVERIFY(ClipboardContentDetector::hash(QStringLiteral("abc ")) != ClipboardContentDetector::hash(u"abc"_qs));
    }

    void language_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("seven characters") << "  abcdefg  "
                                          << "";
        // Guessed as Scots, Lithuanian and the like when taken: too short to tell.
        QTest::newRow("a short English phrase") << "Meeting notes for Friday"
                                                << "";
        QTest::newRow("an English line under the minimum") << "Pick up the parcel at the post office"
                                                           << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("english")
            << "The quick brown fox jumps over the lazy dog while the children are playing in the garden."
            << "en";
        QTest::newRow("german")
            << "Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder im Garten spielen."
            << "de";
        QTest::newRow("russian") << QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю, "
                                                   "пока дети играют в саду.")
                                 << "ru";
    }
    void language()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        const std::optional<QString> detected = ClipboardContentDetector::detectLanguage(text);
        // No guess becomes an empty string, so one column can express both a language code and the
        // absence of one.
        QCOMPARE(detected.value_or(QString()), code);
    }
};

// The class is declared in a .cpp file, so the .moc file included below has to bring in its
// meta-object code.
MURMELA_TEST_GUILESS_MAIN(TestClipboardDetector)
#include "tst_clipboarddetector.moc"
