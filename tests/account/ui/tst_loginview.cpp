/*
 * Drives the sign-in view, its window and the companion consent dialog the way a user would, by
 * typing, clicking and reading labels, while a fake HTTP service answers. Before each test init()
 * builds settings, token store, consent dialog and companion service over a temporary home, and
 * cleanup() takes them down in reverse. Answers arrive through the event loop, so their effects
 * are waited for, while the effects of typing are checked at once. Widgets are found by object
 * name, so renaming one in the view breaks these tests.
 */
#include <QtTest>

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "account/AccountCompanionService.h"
#include "account/AuthStore.h"
#include "account/BrowserOpener.h"
#include "account/LoginViewModel.h"
#include "account/ui/CompanionConsentDialog.h"
#include "account/ui/LoginView.h"
#include "account/ui/LoginWindow.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using namespace murmela;
using namespace Qt::StringLiterals;
using murmela::test::FakeResponse;
using murmela::test::FakeService;

namespace {

// Looks a text up in the current language, so the expected value follows the same table as the
// view and a change of wording does not break a test.
QString t(const char16_t *key)
{
    return AppLanguageStore::shared().t(QStringView(key));
}

// A successful answer that serves both signing in and registering. It carries no email.
FakeResponse tokens()
{
    return FakeResponse::json(200,
        QJsonObject {{QStringLiteral("access_token"), QStringLiteral("acc")},
            {QStringLiteral("refresh_token"), QStringLiteral("ref")}});
}

} // namespace

class TestLoginView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Some tests compare English literals such as "Continue with Acme", and one test changes
        // the shared language, so it is set back here before each.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_home = std::make_unique<murmela::test::TempHome>();
        // The shared database is placed inside the temporary home. That is why cleanup() takes it
        // out before it removes the home.
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(m_home->filePath(QStringLiteral(".murmela"))));
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_config = std::make_unique<ConfigStore>();
        // The fake must already be running, because its port is part of this address.
        setConfiguredBase(m_service->baseUrl(QStringLiteral("/v1")).toString());
        m_auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        // Waits until restoring has finished, so a test starts from a settled state with nobody
        // signed in.
        murmela::test::runTask(m_auth->restored());
        m_defaults = std::make_unique<UserDefaults>();
        m_consent = std::make_unique<CompanionConsentDialog>();
        // The last argument is a duration: an hour here, while the test that waits for an offer
        // builds a service of its own with 10 ms.
        m_companion = std::make_unique<AccountCompanionService>(*m_config, *m_auth, *m_defaults, *m_consent, 1h);
        m_opened.clear();
        // Addresses are collected instead of being opened in a real browser. The function refers
        // to this object, so cleanup() removes it.
        BrowserOpener::install([this](const QUrl &url) { m_opened.append(url); });
        // Standing answers for all tests: the account lookup fails, and sign-ins must succeed all
        // the same; the companion finds no offer unless a test queues one.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(500, QJsonObject {}));
        m_service->addRoute(
            "POST", QStringLiteral("/v1/auth/companion/announce"), FakeResponse::json(200, QJsonObject {}));
        m_service->addRoute("GET", QStringLiteral("/v1/auth/companion/pending"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("pending"), false}}));
    }

    void cleanup()
    {
        BrowserOpener::install({});
        // The companion was given references to the four objects released after it, so it has to
        // go first.
        m_companion.reset();
        m_consent.reset();
        m_defaults.reset();
        m_auth.reset();
        m_config.reset();
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    void browserSignIn()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/device/start"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("device_id"), QStringLiteral("d1")},
                    {QStringLiteral("user_code"), QStringLiteral("ABCD-EFGH")},
                    {QStringLiteral("verification_url"), QStringLiteral("https://hub.example.org/d")},
                    {QStringLiteral("expires_in"), 120}, {QStringLiteral("interval"), 1}}));
        // This answer is repeated for as long as it is the last one queued, so the view stays in
        // its waiting state until the approval is added below.
        m_service->addRoute("POST", QStringLiteral("/v1/auth/device/poll"),
            FakeResponse::json(202, QJsonObject {{QStringLiteral("status"), QStringLiteral("pending")}}));
        // Started before the view is made, because the hint shows the companion's pairing code.
        m_companion->startIfNeeded();
        LoginView view(new LoginViewModel(*m_auth, *m_config, m_companion.get()));
        // Connected before anything can happen, so no emission is missed.
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();

        auto *button = view.findChild<QPushButton *>(QStringLiteral("login-browser"));
        QCOMPARE(button->text(), t(u"login.signInBrowser"));
        auto *hint = view.findChild<QLabel *>(QStringLiteral("login-pairing-hint"));
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(m_companion->pairingCode()));
        // Return is the window's default action.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTest::keyClick(view.findChild<QLineEdit *>(QStringLiteral("login-email")), Qt::Key_Return);
        auto *box = view.findChild<QFrame *>(QStringLiteral("login-browser-waiting"));
        QTRY_VERIFY(box->isVisible());
        // While one browser sign-in is waiting, the button must not be able to start another.
        QVERIFY(!button->isEnabled());
        QCOMPARE(
            view.findChild<QLabel *>(QStringLiteral("login-browser-code"))->text(), QStringLiteral("Code: ABCD-EFGH"));
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("login-browser-ttl"))->text().contains(QLatin1String("s")));
        QCOMPARE(m_opened.value(0), QUrl(QStringLiteral("https://hub.example.org/d")));
        // A code whose lifetime has passed shows 0 s left, never less.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(500);
        // The code lives 120 seconds and this moment is 500 seconds ahead, so a plain difference
        // would be about -380.
        QCOMPARE(view.model()->secondsLeft(later), std::optional<qint64>(0));
        QVERIFY(*view.model()->secondsLeft() <= 120);

        // Queued while the view is already polling, so a later poll picks it up. It has no refresh
        // token, and the sign-in must complete without one.
        m_service->addRoute("POST", QStringLiteral("/v1/auth/device/poll"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("status"), QStringLiteral("approved")},
                    {QStringLiteral("access_token"), QStringLiteral("acc")},
                    {QStringLiteral("email"), QStringLiteral("me@x.org")}}));
        QTRY_COMPARE(signedIn.size(), 1);
        QVERIFY(m_auth->isLoggedIn());
        // Once somebody is signed in, the companion has no reason to wait for an offer.
        QVERIFY(!m_companion->isListening());
        QTRY_VERIFY(!box->isVisible());
        QVERIFY(button->isEnabled());
    }

    void emailSignInAndItsError()
    {
        // Two answers for one route: the first attempt is refused and the second accepted, with
        // the same typed fields.
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"),
            FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("Invalid credentials")}}));
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), tokens());
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();
        auto *submit = view.findChild<QPushButton *>(QStringLiteral("login-submit"));
        QVERIFY(!submit->isEnabled());
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("me@x.org"));
        // The email alone is not enough; the button needs both fields.
        QVERIFY(!submit->isEnabled());
        // A password of spaces counts: only emptiness is tested.
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral(" "));
        QVERIFY(submit->isEnabled());
        QVERIFY(!view.findChild<QLineEdit *>(QStringLiteral("login-name"))->isVisible());

        submit->click();
        auto *error = view.findChild<QLabel *>(QStringLiteral("login-error"));
        QTRY_VERIFY(error->isVisible());
        // The label shows the app's own translated sentence and not the text from the service.
        QCOMPARE(error->text(), t(u"login.invalidCredentials"));
        QCOMPARE(signedIn.size(), 0);

        submit->click();
        QTRY_COMPARE(signedIn.size(), 1);
        // A later success must also clear the error of the attempt before.
        QVERIFY(!error->isVisible());
        // Index 1 is the second attempt. The single space must arrive as typed, so the password
        // may not be trimmed on the way.
        QCOMPARE(m_service->requests("POST", QStringLiteral("/v1/auth/login"))
                     .value(1)
                     .jsonBody()
                     .value(QStringLiteral("password")),
            QJsonValue(QStringLiteral(" ")));
    }

    void registrationKeepsTypedFieldsAndSendsEmptyName()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/register"), tokens());
        // With the companion running the pairing hint would be shown for signing in, so its
        // absence further down is due to the change of mode.
        m_companion->startIfNeeded();
        LoginView view(new LoginViewModel(*m_auth, *m_config, m_companion.get()));
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("new@x.org"));
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral("pw"));
        auto *mode = view.findChild<QPushButton *>(QStringLiteral("login-mode"));
        QCOMPARE(mode->text(), t(u"login.createAccountLink"));
        mode->click();
        QCOMPARE(mode->text(), t(u"login.haveAccount"));
        QVERIFY(view.findChild<QLineEdit *>(QStringLiteral("login-name"))->isVisible());
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("login-browser"))->isVisible());
        QVERIFY(!view.findChild<QLabel *>(QStringLiteral("login-pairing-hint"))->isVisible());
        // Changing the mode must not empty what was typed before.
        QCOMPARE(view.findChild<QLineEdit *>(QStringLiteral("login-email"))->text(), QStringLiteral("new@x.org"));
        auto *submit = view.findChild<QPushButton *>(QStringLiteral("login-submit"));
        QCOMPARE(submit->text(), t(u"login.register"));
        submit->click();
        QTRY_COMPARE(signedIn.size(), 1);
        // The name was left blank and must still be sent, as an empty text. Comparing whole
        // objects would catch a missing key.
        QCOMPARE(m_service->requests("POST", QStringLiteral("/v1/auth/register")).value(0).jsonBody(),
            (QJsonObject {{QStringLiteral("email"), QStringLiteral("new@x.org")},
                {QStringLiteral("password"), QStringLiteral("pw")}, {QStringLiteral("name"), QString()}}));
    }

    // Fields set through accessibility, as a screen reader sets them, are what the submit sends.
    void fieldsSetThroughAccessibilityAreSent_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // A sign-in body has no name at all; only registering adds one.
        QTest::newRow("sign in") << false << u"/v1/auth/login"_s
                                 << QJsonObject {{u"email"_s, u"me@x.org"_s}, {u"password"_s, u"pw"_s}};
        QTest::newRow("register") << true << u"/v1/auth/register"_s
                                  << QJsonObject {
                                         {u"email"_s, u"me@x.org"_s}, {u"password"_s, u"pw"_s}, {u"name"_s, u"Ada"_s}};
    }

    void fieldsSetThroughAccessibilityAreSent()
    {
        QFETCH(bool, registering);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        m_service->addRoute("POST", path, tokens());
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();
        // The mode is changed first, because the name field belongs to registering.
        if (registering)
            view.findChild<QPushButton *>(u"login-mode"_s)->click();
        // Sets the text without key events. QLineEdit emits textEdited for typing but not for text
        // set by a program, so a view that listened to that signal alone would miss these values
        // and leave the button disabled.
        const auto setText = [&view](const QString &name, const QString &text) {
            QAccessible::queryAccessibleInterface(view.findChild<QLineEdit *>(name))->setText(QAccessible::Value, text);
        };
        setText(u"login-email"_s, u"me@x.org"_s);
        setText(u"login-password"_s, u"pw"_s);
        if (registering)
            setText(u"login-name"_s, u"Ada"_s);
        auto *submit = view.findChild<QPushButton *>(u"login-submit"_s);
        QVERIFY(submit->isEnabled());
        submit->click();
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(m_service->requests("POST", path).value(0).jsonBody(), body);
    }

    void advancedAddress()
    {
        // The configured address is read afresh when the window appears.
        const QString configured = QStringLiteral("http://localhost:%1/v1").arg(m_service->port());
        // A second store writes the settings without m_config knowing, so the new address can show
        // up only if the view has them read again.
        ConfigStore other;
        other.config().apiBaseURL = configured;
        other.persist();
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), FakeResponse::json(500, QJsonObject {}));
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        view.show();
        auto *field = view.findChild<QLineEdit *>(QStringLiteral("login-api-field"));
        // With this address the field is open from the start, so the click on the advanced button
        // at the end closes it.
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), configured);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("login-api-caption"))->text(),
            t(u"login.apiUrl") + QStringLiteral(": localhost:%1").arg(m_service->port()));

        LoginViewModel &model = *view.model();
        // A field holding only spaces counts as empty, and the configured address applies.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("   "));
        QCOMPARE(model.apiURL(), configured);
        field->clear();
        // Spaces around an address are dropped. The caption shows just the host, with a port where
        // the address has one: other.example.org here, localhost and its port above.
        QTest::keyClicks(field, QStringLiteral(" https://other.example.org/v1 "));
        QCOMPARE(model.apiURL(), QStringLiteral("https://other.example.org/v1"));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("login-api-caption"))->text(),
            t(u"login.apiUrl") + QStringLiteral(": other.example.org"));
        view.findChild<QPushButton *>(QStringLiteral("login-advanced"))->click();
        QVERIFY(!field->isVisible());
        // Closing the section gives up the typed address, and the configured one is used again.
        QCOMPARE(model.apiURL(), configured);
    }

    // An address that is neither https nor http on this computer is refused before anything is
    // sent, with the reason; the fields keep what was typed.
    void anInsecureAddressIsRefusedWithTheReason()
    {
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();
        view.findChild<QPushButton *>(QStringLiteral("login-advanced"))->click();
        auto *field = view.findChild<QLineEdit *>(QStringLiteral("login-api-field"));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("http://api.example.org/v1"));
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("me@x.org"));
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral("pw"));
        view.findChild<QPushButton *>(QStringLiteral("login-submit"))->click();
        auto *error = view.findChild<QLabel *>(QStringLiteral("login-error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), t(u"login.insecureAddress"));
        QCOMPARE(signedIn.size(), 0);
        // The refused address names another host, so this count shows that the credentials were
        // not sent to the configured service instead.
        QCOMPARE(m_service->requests("POST", QStringLiteral("/v1/auth/login")).size(), 0);
        QCOMPARE(view.findChild<QLineEdit *>(QStringLiteral("login-email"))->text(), QStringLiteral("me@x.org"));
        QVERIFY(!m_auth->isLoggedIn());
    }

    // Each row gives the answer to the start request, the error expected and the address expected
    // in the browser. A 403 has a sentence of its own, while the message sent with the 500 is
    // replaced by a general one. An address that is not a web address is dropped silently: nothing
    // opens and no error shows.
    void singleSignOn_data()
    {
        QTest::addColumn<FakeResponse>("startAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("opened");
        QTest::newRow("opens the provider") << FakeResponse::json(
            200, QJsonObject {{QStringLiteral("authorize_url"), QStringLiteral("https://idp.example.org/go")}})
                                            << QString() << QStringLiteral("https://idp.example.org/go");
        QTest::newRow("region denied") << FakeResponse::json(403, QJsonObject {}) << t(u"login.ssoRegionDenied")
                                       << QString();
        QTest::newRow("service message") << FakeResponse::json(
            500, QJsonObject {{QStringLiteral("message"), QStringLiteral("Try later")}})
                                         << t(u"login.error.unavailable") << QString();
        QTest::newRow("not http") << FakeResponse::json(
            200, QJsonObject {{QStringLiteral("authorize_url"), QStringLiteral("file:///etc/passwd")}})
                                  << QString() << QString();
    }

    void singleSignOn()
    {
        QFETCH(FakeResponse, startAnswer);
        QFETCH(QString, error);
        QFETCH(QString, opened);
        // Two providers, of which only the first is ready and may get a button.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/sso/providers"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("providers"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("acme")},
                                    {QStringLiteral("name"), QStringLiteral("Acme")}, {QStringLiteral("ready"), true}},
                        QJsonObject {{QStringLiteral("id"), QStringLiteral("later")},
                            {QStringLiteral("name"), QStringLiteral("Later")}, {QStringLiteral("ready"), false}}}}}));
        m_service->addRoute("GET", QStringLiteral("/v1/auth/sso/start"), startAnswer);
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        QSignalSpy signedIn(view.model(), &LoginViewModel::signedIn);
        view.show();
        QPushButton *acme = nullptr;
        // The list of providers is loaded after the view shows, so the button appears late. The
        // assignment is repeated at each retry, and its name ends in the provider's id.
        QTRY_VERIFY((acme = view.findChild<QPushButton *>(QStringLiteral("login-sso-acme"))));
        QCOMPARE(acme->text(), QStringLiteral("Continue with Acme"));
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("login-sso-later")));
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("login-sso-hint"))->isVisible());
        acme->click();
        // The end of loading is common to all rows, whether or not an error follows, so it is the
        // moment to wait for.
        QTRY_VERIFY(!view.model()->isLoading());
        // The absence of an error is turned into an empty text to match the rows.
        QCOMPARE(view.model()->errorText().value_or(QString()), error);
        QCOMPARE(m_opened.value(0).toString(), opened);
        QCOMPARE(m_service->requests("GET", QStringLiteral("/v1/auth/sso/start"))
                     .value(0)
                     .query.queryItemValue(QStringLiteral("provider")),
            QStringLiteral("acme"));
        // Starting single sign-on only hands over to the browser; nobody is signed in by it yet.
        QCOMPARE(signedIn.size(), 0);
    }

    void onlyUnreadyProvidersShowTheHintAlone()
    {
        m_service->addRoute("GET", QStringLiteral("/v1/auth/sso/providers"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("providers"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("x")},
                        {QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("ready"), false}}}}}));
        LoginView view(new LoginViewModel(*m_auth, *m_config, nullptr));
        view.show();
        auto *hint = view.findChild<QLabel *>(QStringLiteral("login-sso-hint"));
        QTRY_VERIFY(hint->isVisible());
        // The hint's name fits the pattern too, but it is a label, and only push buttons are
        // searched.
        QVERIFY(view.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^login-sso-"))).isEmpty());
    }

    // A refusal of 100 KB with an override and control characters shows as our own sentence:
    // the window keeps its size and place, and Escape closes it.
    void aHostileRefusalKeepsTheWindow()
    {
        // Every repeat ends in a line break, so shown as it came this text would need ten thousand
        // lines and push the window out of shape.
        const QString hostile = QStringLiteral("\u202Egnorw\a\x1b[2J\n").repeated(10000);
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"),
            FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), hostile}}));
        LoginWindow window(*m_auth, *m_config, nullptr);
        window.showLogin();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Taken once the window is active, so that its first placement is not mistaken for a
        // change.
        const QRect frame = window.geometry();
        QTest::keyClicks(
            window.view()->findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("a@x.org"));
        QTest::keyClicks(window.view()->findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral("pw"));
        window.view()->findChild<QPushButton *>(QStringLiteral("login-submit"))->click();
        auto *error = window.view()->findChild<QLabel *>(QStringLiteral("login-error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), t(u"login.invalidCredentials"));
        // Lets a pending layout take effect before the comparison; otherwise a window about to
        // grow could still pass.
        QCoreApplication::processEvents();
        QCOMPARE(window.geometry(), frame);
        // The key goes to a text field that has just been used, and must still close the window
        // from there.
        QTest::keyClick(window.view()->findChild<QLineEdit *>(QStringLiteral("login-password")), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // At its opening size, in every language, each wrapped line of the window has the height its
    // width needs: the window grows for a language that takes more lines, and nothing is cut.
    void everyLineIsWholeInEveryLanguage_data()
    {
        // The rows are named by the raw value of the language, so a failure tells which
        // translation does not fit.
        QTest::addColumn<AppLanguage>("language");
        for (const AppLanguage language :
            {AppLanguage::En, AppLanguage::Ru, AppLanguage::ZhHans, AppLanguage::Es, AppLanguage::De, AppLanguage::Fr,
                AppLanguage::Ja, AppLanguage::PtBR, AppLanguage::Ko, AppLanguage::It})
            QTest::newRow(qPrintable(toRaw(language))) << language;
    }
    // Compares the real height of each visible wrapped label with the height Qt computes for its
    // text at that width. A smaller real height means that part of the text is cut off.
    void everyLineIsWholeInEveryLanguage()
    {
        QFETCH(AppLanguage, language);
        // Set before the window is built, so the first layout already uses the texts of this
        // language.
        AppLanguageStore::shared().setLanguage(language, false);
        // With a single sign-on provider: its button and hint come once the window shows.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/sso/providers"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("providers"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("acme")},
                        {QStringLiteral("name"), QStringLiteral("Acme Corp")}, {QStringLiteral("ready"), true}}}}}));
        LoginWindow window(*m_auth, *m_config, nullptr);
        window.showLogin();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The button and hint of the provider add to the height, so measuring has to wait until
        // they are there.
        QTRY_VERIFY(window.view()->findChild<QPushButton *>(QStringLiteral("login-sso-acme")));
        QCoreApplication::processEvents();
        // The width is fixed and only the height may grow, from 400 upwards.
        QCOMPARE(window.width(), 380);
        QVERIFY(window.height() >= 400);
        int shown = 0;
        for (QLabel *label : window.view()->findChildren<QLabel *>()) {
            // Hidden or empty labels have nothing to cut, and a label without wrapping has no
            // height that depends on its width.
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            ++shown;
            const int needed = label->heightForWidth(label->width());
            QVERIFY2(label->height() >= needed,
                qPrintable(QStringLiteral("%1: %2 < %3").arg(label->text()).arg(label->height()).arg(needed)));
        }
        // Keeps the loop from passing without having checked anything, for instance if the labels
        // were no longer wrapped or visible.
        QVERIFY(shown >= 3);
    }

    void windowHostsAFreshViewEachTime()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), tokens());
        LoginWindow window(*m_auth, *m_config, nullptr);
        // Listens to the window, which passes on the success of the view inside it.
        QSignalSpy signedIn(&window, &LoginWindow::signedIn);
        window.showLogin();
        QCOMPARE(window.windowTitle(), t(u"window.login"));
        // The opening size for English with no provider listed; the language test above allows for
        // a taller window.
        QCOMPARE(window.size(), QSize(380, 400));
        QTest::keyClicks(
            window.view()->findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("a@x.org"));
        window.close();
        window.showLogin();
        // Closing discards the draft: the address typed before must not come back in the next
        // view.
        QVERIFY(window.view()->findChild<QLineEdit *>(QStringLiteral("login-email"))->text().isEmpty());
        QTest::keyClicks(
            window.view()->findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("a@x.org"));
        QTest::keyClicks(window.view()->findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral("pw"));
        window.view()->findChild<QPushButton *>(QStringLiteral("login-submit"))->click();
        QTRY_COMPARE(signedIn.size(), 1);
        // After a successful sign-in the window closes by itself.
        QVERIFY(!window.isVisible());
    }

    // Asked for again while open (the tray, a link, the settings), the window keeps what is
    // typed in it; with nothing typed it starts afresh, as after a close.
    void windowAskedForAgainKeepsTheDraft()
    {
        LoginWindow window(*m_auth, *m_config, nullptr);
        window.showLogin();
        // A QPointer turns null when its object is destroyed, so the test can see the old view go
        // without using a dangling pointer.
        const QPointer<LoginView> first = window.view();
        QTest::keyClicks(first->findChild<QLineEdit *>(QStringLiteral("login-email")), QStringLiteral("a@x.org"));
        QTest::keyClicks(first->findChild<QLineEdit *>(QStringLiteral("login-password")), QStringLiteral("pw"));
        QVERIFY(first->holdsUnsavedInput());

        window.showLogin();
        // The very same view must still be there, not a new one filled with the same text.
        QCOMPARE(window.view(), first.data());
        QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("login-email"))->text(), QStringLiteral("a@x.org"));
        QCOMPARE(first->findChild<QLineEdit *>(QStringLiteral("login-password"))->text(), QStringLiteral("pw"));
        QVERIFY(window.isVisible());

        // The draft is emptied both in the fields and in the model behind them, so nothing is left
        // that could count as unsaved.
        first->findChild<QLineEdit *>(QStringLiteral("login-email"))->clear();
        first->findChild<QLineEdit *>(QStringLiteral("login-password"))->clear();
        first->model()->email.clear();
        first->model()->password.clear();
        QVERIFY(!first->holdsUnsavedInput());
        window.showLogin();
        // Waits, because the old view may be deleted only once the event loop runs. After that the
        // window must hold a new one.
        QTRY_VERIFY(!first);
        QVERIFY(window.view());
    }

    // An address typed in the advanced field and not saved is a draft too.
    void typedAdvancedAddressIsUnsavedInput()
    {
        // Tests the model by itself, with no view. Neither appearing nor opening the advanced
        // section counts as a draft; changing the address does.
        LoginViewModel model(*m_auth, *m_config, nullptr);
        model.appear();
        QVERIFY(!model.holdsUnsavedInput());
        model.toggleAdvancedAPI();
        QVERIFY(!model.holdsUnsavedInput());
        model.apiBase = QStringLiteral("http://localhost:9999/v1");
        QVERIFY(model.holdsUnsavedInput());
    }

    // An offer on screen when the user signs in another way is taken back: the alert closes
    // and nothing is accepted.
    void consentIsWithdrawnWhenSignedInAnotherWay()
    {
        // init() has already queued an answer without an offer for this path, so the offer arrives
        // with the second request. The service made below uses 10 ms, so that the wait is short.
        m_service->addRoute("GET", QStringLiteral("/v1/auth/companion/pending"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("pending"), true}, {QStringLiteral("offer_id"), QStringLiteral("o1")},
                    {QStringLiteral("email"), QStringLiteral("owner@x.org")}}));
        AccountCompanionService companion(*m_config, *m_auth, *m_defaults, *m_consent, 10ms);
        companion.startIfNeeded();
        QTRY_VERIFY(m_consent->currentBox() && m_consent->currentBox()->isVisible());
        // Signs in directly through the store while the alert is still open, with a token that can
        // be recognised later.
        murmela::test::runTask(m_auth->completeSignIn(m_config->config().apiBaseURL, QStringLiteral("mine"),
            QStringLiteral("r"), QStringLiteral("me@x.org"), QStringLiteral("test")));
        QTRY_VERIFY(!m_consent->currentBox());
        QVERIFY(!companion.isListening());
        // Gives an acceptance that might still be on its way the chance to be sent before the
        // count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/companion/accept")), 0);
        // The token of the user's own sign-in must survive and not be replaced by that of the
        // offer.
        QCOMPARE(m_auth->accessToken(), std::optional(QStringLiteral("mine")));
    }

    void consentDialogAnswers_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("deny") << false;
    }

    // Asks in a coroutine, answers by clicking the button and checks the value that the coroutine
    // receives.
    void consentDialogAnswers()
    {
        QFETCH(bool, accept);
        CompanionConsentDialog dialog;
        std::optional<bool> answer;
        // Captures of a lambda live in the lambda object and not in the coroutine's frame, so it
        // is kept in a variable that outlives the waiting task.
        auto ask = [&]() -> QCoro::Task<void> { answer = co_await dialog.askToAccept(QStringLiteral("owner@x.org")); };
        // A QCoro task starts running when it is called, so the box is already open on the next
        // line. The task is kept until the answer has come.
        QCoro::Task<void> asking = ask();
        QMessageBox *box = dialog.currentBox();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), t(u"companion.confirmTitle"));
        QVERIFY(box->informativeText().contains(QLatin1String("owner@x.org")));
        // Accepting is the default, so pressing Return answers yes.
        QCOMPARE(box->defaultButton()->text(), t(u"companion.confirmAccept"));
        const QString label = t(accept ? u"companion.confirmAccept" : u"companion.confirmDeny");
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == label)
                button->click();
        }
        // The click only lets the coroutine go on; the answer is set when it resumes, which may be
        // later.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, accept);
    }

private:
    // Writes the address to disk as well as to memory, because the view reads the settings afresh
    // when it appears.
    void setConfiguredBase(const QString &base)
    {
        m_config->config().apiBaseURL = base;
        m_config->persist();
    }

    // Declared in the order in which init() creates them, each needing some of those above it.
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CompanionConsentDialog> m_consent;
    std::unique_ptr<AccountCompanionService> m_companion;
    // Addresses passed to the browser opener during the current test, oldest first.
    QList<QUrl> m_opened;
};

// Widgets need a full QApplication, so this test uses the main function with a user interface,
// unlike the tests of the clients.
MURMELA_TEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
