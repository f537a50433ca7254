/*
 * Checks how preference keys are sorted into domains and sent, one PUT for a domain, to a fake
 * service that accepts them by default. The lower layers come first: the key table, then
 * putFields, which splits a mixed object by that table, then putDomain, which turns the HTTP
 * status into a bool. pushAllDomains builds its patches from an AppConfig and sends them
 * concurrently, reporting a refusal by throwing UrlError. Notes preferences come from a reader
 * held as static state, so init installs one and cleanup removes it.
 */
#include <QtTest>

#include "account/PreferenceDomainsClient.h"
#include "account/UrlError.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AppConfig;
using murmela::PreferenceDomain;
using murmela::PreferenceDomainsClient;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

// The trailing slash matters: domainPaths cuts off exactly this length, and the routes are built
// by appending a domain name or a wildcard.
const QString kDomains = QStringLiteral("/v1/sync/preferences/domains/");

// Reduces the recorded requests to their domain names, so /v1/sync/preferences/domains/mind
// becomes "mind". Sorted, because concurrent requests may arrive in any order and the callers
// compare with a fixed list.
QStringList domainPaths(const FakeService &service)
{
    QStringList paths;
    for (const auto &request : service.requests())
        paths.append(request.path.mid(kDomains.size()));
    paths.sort();
    return paths;
}

} // namespace

class TestPreferenceDomains : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // The wildcard accepts a PUT to whichever domain; tests that need another status add a
        // route for one exact domain later, and rely on that one being used instead.
        m_service->addRoute("PUT", kDomains + u'*', FakeResponse::json(200, QJsonObject {}));
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        // These four values turn up again in the notes request of the push test. The closure
        // captures nothing, so it does not depend on the lifetime of the test object.
        PreferenceDomainsClient::setNotesPreferencesReader([] {
            return PreferenceDomainsClient::NotesPreferences {
                QStringLiteral("both"), false, QStringLiteral("auto_create"), QStringLiteral("meeting")};
        });
    }

    void cleanup()
    {
        // The reader belongs to the class and not to an instance, so it would stay installed after
        // the test without this.
        PreferenceDomainsClient::setNotesPreferencesReader({});
        m_service.reset();
        m_home.reset();
    }

    void routingTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("domain");
        // The prefix of a key does not decide its domain: meetings_system_audio_pref belongs to
        // dictation, mind_e2e_encryption to privacy and reminders_auto_from_voice to notes. That
        // is why the mapping is a table, and why such keys are among the rows.
        QTest::newRow("polish") << "polish_mode"
                                << "dictation";
        QTest::newRow("meetings audio") << "meetings_system_audio_pref"
                                        << "dictation";
        QTest::newRow("retention") << "history_retention_days"
                                   << "privacy";
        QTest::newRow("e2e") << "mind_e2e_encryption"
                             << "privacy";
        QTest::newRow("reminders") << "reminders_auto_from_voice"
                                   << "notes";
        QTest::newRow("scripts") << "mind_scripts_lite"
                                 << "mind";
        QTest::newRow("graph extract") << "self_email_graph_extract"
                                       << "self";
        QTest::newRow("digest") << "insights_email_digest"
                                << "ui";
        QTest::newRow("categories") << "notify_categories"
                                    << "notify";
    }

    void routingTable()
    {
        QFETCH(QString, key);
        QFETCH(QString, domain);
        const auto routed = PreferenceDomainsClient::domainFor(key);
        QVERIFY(routed);
        QCOMPARE(murmela::toRaw(*routed), domain);
        // The lookup alone is not enough: the same key is also sent, to show that putFields
        // follows the table and puts the key unchanged into the body of a single request.
        QVERIFY(runTask(PreferenceDomainsClient::putFields(QJsonObject {{key, true}}, m_base, QStringLiteral("tok"))));
        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).path, kDomains + domain);
        QCOMPARE(requests.at(0).jsonBody(), (QJsonObject {{key, true}}));
        QCOMPARE(requests.at(0).header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(requests.at(0).header("content-type"), QByteArray("application/json"));
    }

    void tableCountsPerDomain()
    {
        // 60 keys in all; a few outsiders route nowhere.
        QVERIFY(!PreferenceDomainsClient::domainFor(QStringLiteral("unknown_key")));
        // A domain's own name is not a key, so "self" finds no route although a domain is called
        // that.
        QVERIFY(!PreferenceDomainsClient::domainFor(QStringLiteral("self")));
        QCOMPARE(PreferenceDomainsClient::allDomains().size(), 7);
        QCOMPARE(murmela::fromRaw<PreferenceDomain>(u"ui"), std::optional(PreferenceDomain::ui));
        QVERIFY(!murmela::fromRaw<PreferenceDomain>(u"sync"));
    }

    void putFieldsSplitsAndRefusesUnknown()
    {
        // With no known key at all the call reports false and sends nothing.
        QVERIFY(!runTask(PreferenceDomainsClient::putFields(
            QJsonObject {{QStringLiteral("nope"), 1}}, m_base, QStringLiteral("t"))));
        QCOMPARE(m_service->requests().size(), 0);

        // Among known keys an unknown one is dropped and the call still succeeds: three fields
        // become two requests, to mind and self. The base ends in two slashes here, which must be
        // trimmed, or the paths would no longer start with the prefix that domainPaths removes.
        QVERIFY(runTask(PreferenceDomainsClient::putFields(
            QJsonObject {{QStringLiteral("mind_scripts_lite"), true}, {QStringLiteral("self_cloud_sync"), false},
                {QStringLiteral("nope"), 1}},
            m_base + QStringLiteral("//"), QStringLiteral("t"))));
        QCOMPARE(domainPaths(*m_service), (QStringList {QStringLiteral("mind"), QStringLiteral("self")}));
    }

    void putDomainAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        // Success is the 2xx range and not just 200; 299 and 304 stand on either side of its upper
        // end.
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("304") << 304 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("500") << 500 << false;
    }

    void putDomainAnswers()
    {
        QFETCH(int, status);
        QFETCH(bool, accepted);
        // The body is empty in all rows, so the status alone has to decide.
        m_service->addRoute("PUT", kDomains + QStringLiteral("ui"), FakeResponse::raw(status, {}));
        QCOMPARE(runTask(PreferenceDomainsClient::putDomain(PreferenceDomain::ui,
                     QJsonObject {{QStringLiteral("ui_theme"), QStringLiteral("dark")}}, m_base, QStringLiteral("t"))),
            accepted);
    }

    void putDomainEmptyOrBadAddress()
    {
        // An empty patch counts as success because there is nothing to send, while a patch with
        // content and an unusable address fails. The request count at the end covers both: neither
        // call reached the service.
        QVERIFY(runTask(PreferenceDomainsClient::putDomain(PreferenceDomain::ui, {}, m_base, QStringLiteral("t"))));
        QVERIFY(!runTask(PreferenceDomainsClient::putDomain(
            PreferenceDomain::ui, QJsonObject {{QStringLiteral("ui_theme"), 1}}, QStringLiteral("::"), {})));
        QCOMPARE(m_service->requests().size(), 0);
    }

    void pushAllDomainsRunsSixAtOnceAndThrowsOnOneRefusal()
    {
        m_service->addRoute("PUT", kDomains + QStringLiteral("privacy"), FakeResponse::json(500, QJsonObject {}));
        // Held before the push starts; otherwise early answers could let requests finish one by
        // one and the count below would not prove that they overlap.
        m_service->holdResponses();
        // config, failure and ended are used by the coroutine through references, so they must
        // stay in scope until it has ended.
        AppConfig config;
        // Started without waiting, so that the requests in flight can be counted.
        std::optional<UrlError::Code> failure;
        bool ended = false;
        // A named closure: the coroutine refers to its captures after the first suspension.
        auto pushAll = [&]() -> QCoro::Task<void> {
            try {
                co_await PreferenceDomainsClient::pushAllDomains(
                    config, QStringLiteral("env-1"), m_base, QStringLiteral("t"));
            } catch (const UrlError &error) {
                failure = error.urlCode();
            }
            ended = true;
        };
        // A QCoro task starts running when it is called, up to its first suspension. The returned
        // task is kept in a variable while the QTRY macros below run the event loop that carries
        // it on.
        auto push = pushAll();
        // All six are in flight before any has been answered.
        QTRY_COMPARE(m_service->heldCount(), 6);
        QVERIFY(!ended);
        m_service->releaseHeld();
        QTRY_VERIFY(ended);
        // The 500 for privacy surfaces as badServerResponse, and only after the answers were
        // released. The other five requests were already out, so one refusal does not keep the
        // rest from being sent.
        QCOMPARE(failure, std::optional(UrlError::Code::badServerResponse));
        // Six of the seven domains: self is not part of a full push.
        QCOMPARE(domainPaths(*m_service),
            (QStringList {QStringLiteral("dictation"), QStringLiteral("mind"), QStringLiteral("notes"),
                QStringLiteral("notify"), QStringLiteral("privacy"), QStringLiteral("ui")}));
        const auto mind = m_service->requests("PUT", kDomains + QStringLiteral("mind"));
        QCOMPARE(
            mind.value(0).jsonBody(), (QJsonObject {{QStringLiteral("mind_environment_id"), QStringLiteral("env-1")}}));
        // These are the values of the reader installed in init, carried under their wire keys.
        const auto notes = m_service->requests("PUT", kDomains + QStringLiteral("notes")).value(0).jsonBody();
        QCOMPARE(notes.value(QStringLiteral("reminders_target")).toString(), QStringLiteral("both"));
        QCOMPARE(notes.value(QStringLiteral("reminders_auto_from_voice")), QJsonValue(false));
        QCOMPARE(notes.value(QStringLiteral("notes_auto_folder")).toString(), QStringLiteral("auto_create"));
        QCOMPARE(notes.value(QStringLiteral("notes_default_type")).toString(), QStringLiteral("meeting"));
        QVERIFY(m_service->requests("PUT", kDomains + QStringLiteral("notify"))
                    .value(0)
                    .jsonBody()
                    .contains(QStringLiteral("notify_categories")));

        // The privacy route's next answer is its repeated 500 no longer: all accepted, no throw.
        m_service->addRoute("PUT", kDomains + QStringLiteral("privacy"), FakeResponse::json(200, QJsonObject {}));
        m_service->clearRequests();
        runTask(PreferenceDomainsClient::putDomain(
            PreferenceDomain::privacy, QJsonObject {{QStringLiteral("x"), 1}}, m_base, QStringLiteral("t")));
        runTask(PreferenceDomainsClient::pushAllDomains(config, QString(), m_base, QStringLiteral("t")));
        // One request from putDomain and six from the push make 7. The environment id is empty
        // this time, and the mind request still goes out, or the count would be 6.
        QCOMPARE(m_service->requests().size(), 7);
    }

    void patches()
    {
        AppConfig config;
        // One setting feeds two fields: private mode gives privacy_mode "private" and also
        // training_opt_out true.
        config.privacyMode = murmela::PrivacyMode::Private;
        // Keeping history forever is written as 0 days, so 0 on the wire means no limit and not
        // immediate deletion.
        config.historyRetention = murmela::HistoryRetention::Forever;
        config.uiTheme = murmela::UiTheme::Slate;
        config.writingStyles.work = murmela::WritingStyleTone::Excited;
        config.dictationLanguages.languages = {QStringLiteral("de")};
        const QJsonObject privacy = PreferenceDomainsClient::privacyPatch(config);
        QCOMPARE(privacy.value(QStringLiteral("privacy_mode")).toString(), QStringLiteral("private"));
        QCOMPARE(privacy.value(QStringLiteral("training_opt_out")), QJsonValue(true));
        QCOMPARE(privacy.value(QStringLiteral("history_retention_days")), QJsonValue(0));
        // The sizes pin the key sets: a field added to a patch has to be counted here too.
        QCOMPARE(privacy.size(), 4);
        const QJsonObject dictation = PreferenceDomainsClient::dictationPatch(config);
        QCOMPARE(dictation.size(), 11);
        QCOMPARE(dictation.value(QStringLiteral("style_work")).toString(), QStringLiteral("excited"));
        QCOMPARE(dictation.value(QStringLiteral("dictation_languages")), QJsonValue(QJsonArray {QStringLiteral("de")}));
        // Not set above, so this is what a default AppConfig yields.
        QCOMPARE(dictation.value(QStringLiteral("punct_engine")).toString(), QStringLiteral("rules_pause"));
        // The patch builder and the routing table have to agree. A key added to dictationPatch
        // also needs its entry in the table, under dictation.
        for (auto it = dictation.begin(); it != dictation.end(); ++it)
            QCOMPARE(murmela::toRaw(*PreferenceDomainsClient::domainFor(it.key())), QStringLiteral("dictation"));
        QCOMPARE(PreferenceDomainsClient::uiPatch(config),
            (QJsonObject {{QStringLiteral("ui_theme"), QStringLiteral("slate")}}));
        // Without a reader there are no notes values to report. The patch is then empty, which
        // putDomain treats as done without a request.
        PreferenceDomainsClient::setNotesPreferencesReader({});
        QVERIFY(PreferenceDomainsClient::notesPatch().isEmpty());
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestPreferenceDomains)
#include "tst_preferencedomains.moc"
