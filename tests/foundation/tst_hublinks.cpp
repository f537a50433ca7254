/*
 * Checks how web addresses for help, legal pages, account settings and the welcome video are built
 * from a configured hub, an API address and a language. For help pages a usable hub is taken
 * first; without one, the origin is derived from the API address, with loopback addresses mapped
 * to a fixed local origin. The link families treat a bad hub and the language differently, so each
 * has its own table.
 */
#include <QtTest>

#include "foundation/HubLinks.h"
#include "support/TestMain.h"

using namespace murmela;

using OptionalText = std::optional<QString>;
// Carries optional hubs through data table columns; a missing hub and a blank one stay distinct.
Q_DECLARE_METATYPE(OptionalText)

namespace {
const QString kProdApi = QStringLiteral("https://api.murmela.app/v1");
const QString kLocal = QString::fromLatin1(HubLinks::kLocalDevelopmentOrigin);
} // namespace

class TestHubLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpOrigin_data()
    {
        QTest::addColumn<OptionalText>("hub");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("origin");
        // The host's leading api becomes hub and the /v1 path is dropped.
        QTest::newRow("derived from api") << OptionalText() << kProdApi << QStringLiteral("https://hub.murmela.app");
        QTest::newRow("blank hub counts as absent")
            << OptionalText(QStringLiteral(" \n")) << kProdApi << QStringLiteral("https://hub.murmela.app");
        // Outer blanks go, but the final slash stays; code that appends a path has to cope with
        // it.
        QTest::newRow("hub keeps its slash") << OptionalText(QStringLiteral(" https://help.example.org/ ")) << kProdApi
                                             << QStringLiteral("https://help.example.org/");
        QTest::newRow("hub wins over local api")
            << OptionalText(QStringLiteral("https://h.example")) << QStringLiteral("http://127.0.0.1:8080/v1")
            << QStringLiteral("https://h.example");
        QTest::newRow("invalid hub falls through")
            << OptionalText(QStringLiteral("not a url")) << kProdApi << QStringLiteral("https://hub.murmela.app");
        // Port and path of a loopback API are ignored in favour of the fixed local origin.
        QTest::newRow("loopback api") << OptionalText() << QStringLiteral("http://localhost:9999/api/v2") << kLocal;
        // With nothing to rewrite, the address comes back unchanged, path included.
        QTest::newRow("neither api nor v1") << OptionalText() << QStringLiteral("https://svc.example.com/base")
                                            << QStringLiteral("https://svc.example.com/base");
    }

    void helpOrigin()
    {
        QFETCH(OptionalText, hub);
        QFETCH(QString, api);
        QFETCH(QString, origin);
        QCOMPARE(HubHelpLinks::resolveHubOrigin(hub, api).toString(), origin);
    }

    void helpArticles_data()
    {
        QTest::addColumn<OptionalText>("hub");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("address");
        QTest::newRow("english has no language")
            << OptionalText() << QStringLiteral("en") << QStringLiteral("hub") << QStringLiteral("dictionary-snippets")
            << QStringLiteral("https://hub.murmela.app/help/hub/dictionary-snippets");
        QTest::newRow("other language") << OptionalText() << QStringLiteral("zh-Hans") << QStringLiteral("self")
                                        << QStringLiteral("capture-loop")
                                        << QStringLiteral("https://hub.murmela.app/zh-Hans/help/self/capture-loop");
        // Category and slug are both split at slashes: /a//b/ gives a and b, c/d gives c and d, so
        // no empty segment reaches the path.
        QTest::newRow("slashes split, empty pieces dropped")
            << OptionalText(QStringLiteral("https://h.example/")) << QStringLiteral("en") << QStringLiteral("/a//b/")
            << QStringLiteral("c/d") << QStringLiteral("https://h.example/help/a/b/c/d");
        // Unescaped, ? would start a query and # a fragment, and part of the slug would be lost
        // from the path.
        QTest::newRow("escaped as a path needs")
            << OptionalText() << QStringLiteral("en") << QStringLiteral("a b") << QStringLiteral("x?y#z")
            << QStringLiteral("https://hub.murmela.app/help/a%20b/x%3Fy%23z");
    }

    void helpArticles()
    {
        QFETCH(OptionalText, hub);
        QFETCH(QString, language);
        QFETCH(QString, category);
        QFETCH(QString, slug);
        QFETCH(QString, address);
        const QUrl url = HubHelpLinks::helpArticleURL(hub, kProdApi, language, category, slug);
        // The default toString would show %20 as a blank, so the fully encoded form is compared.
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        QVERIFY(!url.hasQuery());
    }

    void helpHome()
    {
        QCOMPARE(HubHelpLinks::helpHomeURL({}, kProdApi, QStringLiteral("ru")).toString(),
            QStringLiteral("https://hub.murmela.app/ru/help"));
    }

    void legalPages_data()
    {
        QTest::addColumn<OptionalText>("hub");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("privacy");
        // Legal pages come in two languages here: the Russian code gives ru and the others tried,
        // de, en and zh-Hans, give en. English has its own path segment, unlike on help pages.
        QTest::newRow("production english")
            << OptionalText() << QStringLiteral("de") << QStringLiteral("https://hub.murmela.app/en/privacy");
        QTest::newRow("russian in any case") << OptionalText(QStringLiteral("  ")) << QStringLiteral("RU-ru")
                                             << QStringLiteral("https://hub.murmela.app/ru/privacy");
        // Both trailing slashes are removed, so that adding the path gives no empty segment.
        QTest::newRow("hub loses its slashes")
            << OptionalText(QStringLiteral("https://h.example//")) << QStringLiteral("zh-Hans")
            << QStringLiteral("https://h.example/en/privacy");
        QTest::newRow("invalid hub gives production")
            << OptionalText(QStringLiteral("no origin")) << QStringLiteral("en")
            << QStringLiteral("https://hub.murmela.app/en/privacy");
    }

    void legalPages()
    {
        QFETCH(OptionalText, hub);
        QFETCH(QString, language);
        QFETCH(QString, privacy);
        QCOMPARE(HubLegalLinks::privacyPolicy(hub, language).toString(), privacy);
        // The terms are a section of the privacy page, reached by its fragment.
        QCOMPARE(HubLegalLinks::termsOfService(hub, language).toString(), privacy + QStringLiteral("#terms"));
        // Starting from the privacy address ties origin and language of the two pages together.
        QString trust = privacy;
        trust.replace(QLatin1String("/privacy"), QLatin1String("/trust"));
        QCOMPARE(HubLegalLinks::trustCenter(hub, language).toString(), trust);
    }

    void securitySettings_data()
    {
        QTest::addColumn<QString>("hubBase");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("english from the api") << kProdApi << "en"
                                              << "https://hub.murmela.app/settings?section=security";
        QTest::newRow("russian") << kProdApi << "ru"
                                 << "https://hub.murmela.app/ru/settings?section=security";
        // The code is kept whole, where legal pages would fall back to en.
        QTest::newRow("script and region codes") << kProdApi << "zh-Hans"
                                                 << "https://hub.murmela.app/zh-Hans/settings?section=security";
        // Loopback is looked for in the entire text and not in the host alone: here it occurs just
        // in the query, and still selects the local origin.
        QTest::newRow("loopback anywhere") << "https://proxy.example/?to=127.0.0.1"
                                           << "en" << kLocal + QStringLiteral("/settings?section=security");
        // This host needs no rewriting; the language and page go after its /base path.
        QTest::newRow("configured hub unchanged") << "https://hub.example.org/base"
                                                  << "de"
                                                  << "https://hub.example.org/base/de/settings?section=security";
        QTest::newRow("unparsable falls back") << "::"
                                               << "en"
                                               << "https://hub.murmela.app/settings?section=security";
    }

    void securitySettings()
    {
        QFETCH(QString, hubBase);
        QFETCH(QString, language);
        QFETCH(QString, page);
        QCOMPARE(HubAccountLinks::securitySettingsURL(hubBase, language).toString(), page);
    }

    // origin is called without an API address, so a local one has no way in.
    void legalPagesIgnoreALocalApi() { QCOMPARE(HubLegalLinks::origin({}), QStringLiteral("https://hub.murmela.app")); }

    void welcomeVideo_data()
    {
        QTest::addColumn<OptionalText>("hub");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("video");
        const QString path = QStringLiteral("/downloads/help/first-dictation.webm");
        QTest::newRow("derived") << OptionalText() << kProdApi << QStringLiteral("https://hub.murmela.app") + path;
        QTest::newRow("hub without slash") << OptionalText(QStringLiteral("https://h.example/")) << kProdApi
                                           << QStringLiteral("https://h.example") + path;
        QTest::newRow("loopback") << OptionalText() << QStringLiteral("http://127.0.0.1:1/v1") << kLocal + path;
        // Unlike with the help origin, an unusable hub does not fall through to the API; the
        // result is empty.
        QTest::newRow("invalid hub gives none") << OptionalText(QStringLiteral("not a url")) << kProdApi << QString();
        QTest::newRow("invalid api gives none") << OptionalText() << QStringLiteral("::") << QString();
    }

    void welcomeVideo()
    {
        QFETCH(OptionalText, hub);
        QFETCH(QString, api);
        QFETCH(QString, video);
        const auto url = HelpMediaURL::welcomeVideo(hub, api);
        // A missing URL is compared as an empty string, which is how the rows write it.
        QCOMPARE(url ? url->toString() : QString(), video);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestHubLinks)
#include "tst_hublinks.moc"
