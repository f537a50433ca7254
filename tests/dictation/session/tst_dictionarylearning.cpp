/*
 * Checks how letter-case corrections between a raw and a polished transcript become dictionary
 * pairs, and when those pairs are posted to the account service. The extraction tests call
 * DictionaryLearnPairs directly on strings. The sending tests go through LearningRig, which starts
 * a fake service, stores a token if asked, restores the account and then counts the learn requests
 * that arrive. A fresh rig per case keeps those counts apart.
 */
#include <QJsonObject>
#include <QTest>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "dictation/session/DictionaryLearning.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using Pair = DictionaryLearnPairs::Pair;
using Pairs = QList<Pair>;

namespace {

// A signed-in (or signed-out) account against the fake service.
struct LearningRig
{
    explicit LearningRig(bool signedIn)
    {
        QVERIFY(service.start());
        base = service.baseUrl(QStringLiteral("/v1")).toString();
        service.addRoute("POST", QStringLiteral("/v1/sync/dictionary/learn"), test::FakeResponse::json(200, {}));
        // Saved before AuthStore is built, because the restore below can pick up only a token that
        // is already on disk.
        if (signedIn)
            AuthTokenStorage::saveToFile(
                {test::fakeAccessToken(3600), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        test::runTask(auth->restored());
        config.apiBaseURL = base;
    }

    // Returns the running total of learn requests on this rig, so a second call would also count
    // the first call's.
    int learn(const QString &raw, const QString &polished)
    {
        test::runTask(maybeAutoLearnDictionary(*auth, raw, polished, config));
        return service.count("POST", QStringLiteral("/v1/sync/dictionary/learn"));
    }

    // Declared first, so it exists before the other members and outlives them.
    test::TempHome home;
    test::FakeService service;
    QString base;
    std::unique_ptr<AuthStore> auth;
    AppConfig config;
};

} // namespace

Q_DECLARE_METATYPE(Pairs)

class TestDictionaryLearning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Single words come before phrases, and confidence falls with length: 0.9 for one word, 0.8
    // for two, 0.7 for three.
    void extractFindsCaseCorrections_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<Pairs>("pairs");
        QTest::newRow("two words, then their phrase")
            << QStringLiteral("acme widgets") << QStringLiteral("Acme Widgets.")
            << Pairs {{QStringLiteral("acme"), QStringLiteral("Acme"), 0.9},
                   {QStringLiteral("widgets"), QStringLiteral("Widgets"), 0.9},
                   {QStringLiteral("acme widgets"), QStringLiteral("Acme Widgets"), 0.8}};
        // "ny" alone is too short to give a pair, and "go to" gives none because its case did not
        // change.
        QTest::newRow("short words only in phrases")
            << QStringLiteral("go to ny") << QStringLiteral("go to NY")
            << Pairs {{QStringLiteral("to ny"), QStringLiteral("to NY"), 0.8},
                   {QStringLiteral("go to ny"), QStringLiteral("go to NY"), 0.7}};
        // The lone "..." is no word, so "o'neil" and "x-ray" become neighbours and also form a
        // phrase.
        QTest::newRow("edge punctuation stripped, inner kept")
            << QStringLiteral("(o'neil, x-ray ...") << QStringLiteral("O'Neil X-Ray")
            << Pairs {{QStringLiteral("o'neil"), QStringLiteral("O'Neil"), 0.9},
                   {QStringLiteral("x-ray"), QStringLiteral("X-Ray"), 0.9},
                   {QStringLiteral("o'neil x-ray"), QStringLiteral("O'Neil X-Ray"), 0.8}};
        // "github" and "Github" both match "GitHub", but they fold to the same raw word and give
        // one pair.
        QTest::newRow("a pair once, raw side caseless")
            << QStringLiteral("github and Github") << QStringLiteral("GitHub")
            << Pairs {{QStringLiteral("github"), QStringLiteral("GitHub"), 0.9}};
        QTest::newRow("one raw word, two polished forms")
            << QStringLiteral("apple") << QStringLiteral("Apple APPLE")
            << Pairs {{QStringLiteral("apple"), QStringLiteral("Apple"), 0.9},
                   {QStringLiteral("apple"), QStringLiteral("APPLE"), 0.9}};
        QTest::newRow("more than case differs") << QStringLiteral("colour") << QStringLiteral("Color") << Pairs {};
        QTest::newRow("equal texts") << QStringLiteral("Hello there") << QStringLiteral("Hello there") << Pairs {};
    }
    void extractFindsCaseCorrections()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(Pairs, pairs);
        const Pairs found = DictionaryLearnPairs::extract(raw, polished);
        // The sizes are compared first: a mismatch ends the test here, so the loop cannot index
        // past the end of `found`.
        QCOMPARE(found.size(), pairs.size());
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            QCOMPARE(found.at(i).word, pairs.at(i).word);
            QCOMPARE(found.at(i).replacement, pairs.at(i).replacement);
            QCOMPARE(found.at(i).confidence, pairs.at(i).confidence);
        }
    }

    void tokenizeDropsPunctuationOnlyPieces()
    {
        QCOMPARE(DictionaryLearnPairs::tokenize(QStringLiteral("  one ... two,\n(three)  ")),
            (QStringList {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    }

    // Each pair goes up on its own, with the token; the body is the pair.
    void pairsAreSentOneByOne()
    {
        LearningRig rig(true);
        // Three requests: "acme", "widgets" and the phrase, sent in the order extract() lists
        // them, which is why the last body below is the phrase.
        QCOMPARE(rig.learn(QStringLiteral("acme widgets"), QStringLiteral("Acme Widgets.")), 3);
        const auto sent = rig.service.requests("POST", QStringLiteral("/v1/sync/dictionary/learn"));
        QVERIFY(sent.first().header("authorization").startsWith("Bearer "));
        const QJsonObject body = sent.last().jsonBody();
        QCOMPARE(body.value(QStringLiteral("word")).toString(), QStringLiteral("acme widgets"));
        QCOMPARE(body.value(QStringLiteral("replacement")).toString(), QStringLiteral("Acme Widgets"));
        QCOMPARE(body.value(QStringLiteral("source")).toString(), QStringLiteral("correction"));
        QCOMPARE(body.value(QStringLiteral("confidence")).toDouble(), 0.8);
    }

    // Signed out, or in the private mode, nothing leaves the device.
    void nothingIsSentSignedOutOrPrivate()
    {
        LearningRig signedOut(false);
        QCOMPARE(signedOut.learn(QStringLiteral("acme"), QStringLiteral("Acme")), 0);
        // Signed in this time, so the zero can come only from the privacy mode.
        LearningRig privateMode(true);
        privateMode.config.privacyMode = PrivacyMode::Private;
        QCOMPARE(privateMode.learn(QStringLiteral("acme"), QStringLiteral("Acme")), 0);
    }
};

// Q_OBJECT sits in a .cpp file here, so the generated .moc has to be included after the class.
MURMELA_TEST_GUILESS_MAIN(TestDictionaryLearning)
#include "tst_dictionarylearning.moc"
