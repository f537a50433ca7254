/*
 * Drives MindNotebookPasswordView through its widgets, found by object name, against a fake server
 * and a fake secret store. Each test registers the answers it needs on the rig's server and then
 * builds the view, because view() asks for the lock state straight away. Results are read back
 * from three places: the view's state, the requests the server counted and the items left in the
 * secret store. Qt Test runs init() and cleanup() around each test and each data row, on one
 * object, so members keep their values unless init() resets them.
 */
#include <QtTest>

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/library/MindNotebookPasswordView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/FakeSecretBackend.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

const QString kService = u"io.murmela.mind.notebook-unlock"_s;
const QString kLock = u"/v1/mind/notebooks/n1/lock"_s;
const QString kPassword = u"/v1/mind/notebooks/n1/password"_s;
const QString kVerify = u"/v1/mind/notebooks/n1/password/verify"_s;

// Body shared by the status, password change and removal answers; the flag is the lock state the
// view should take over.
FakeResponse lockState(bool locked)
{
    return FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"n1"_s}, {u"locked"_s, locked}});
}

} // namespace

class TestMindPasswordView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;
    // Declared before m_keychain, which is given its address, so on destruction the keychain goes
    // first.
    FakeSecretBackend m_backend;
    std::unique_ptr<MindNotebookKeychain> m_keychain;
    // Counts calls of the unlock callback that view() hands over, so a test can tell one unlock
    // from none or two.
    int m_unlocked = 0;

    // Builds the view for notebook n1 and runs its status request to the end, so callers can check
    // mode and lock state without waiting. The GET route for the lock must be registered before
    // this call.
    std::unique_ptr<MindNotebookPasswordView> view()
    {
        auto made = std::make_unique<MindNotebookPasswordView>(
            u"n1"_s, u"Plans"_s, [this] { ++m_unlocked; }, m_keychain.get());
        runTask(made->refreshLockState());
        return made;
    }

    template <typename T> static T *child(QWidget *parent, const QString &name) { return parent->findChild<T *>(name); }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        // The backend lives as long as the test object, so a token left by an earlier test would
        // unlock the next view at once.
        m_backend.items.clear();
        m_keychain = std::make_unique<MindNotebookKeychain>(&m_backend);
        m_unlocked = 0;
    }

    void cleanup() { m_rig.reset(); }

    void stateOnShow_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("tokenStored");
        QTest::addColumn<MindNotebookPasswordView::Mode>("mode");
        QTest::addColumn<int>("unlocked");
        QTest::newRow("no password: set screen") << false << false << MindNotebookPasswordView::Mode::Set << 0;
        QTest::newRow("locked, no token: verify") << true << false << MindNotebookPasswordView::Mode::Verify << 0;
        // A stored token fires the callback while the mode stays Verify, so the mode alone doesn't
        // tell whether the notebook was opened.
        QTest::newRow("locked, token: unlocked at once") << true << true << MindNotebookPasswordView::Mode::Verify << 1;
    }

    void stateOnShow()
    {
        QFETCH(bool, locked);
        QFETCH(bool, tokenStored);
        m_rig->fake.addRoute("GET", kLock, lockState(locked));
        // The same service and account pair that the verify test later finds its token under;
        // another key would leave the view locked.
        if (tokenStored)
            m_backend.items.insert({kService, u"mind-notebook-n1"_s}, "tok");
        auto shown = view();
        QCOMPARE(shown->locked(), locked);
        QTEST(shown->mode(), "mode");
        QTEST(m_unlocked, "unlocked");
        // Holds for the stored token too: it unlocks without a verify request.
        QCOMPARE(m_rig->fake.count("POST", kVerify), 0);
    }

    // Seven characters are too few; eight grapheme clusters of many bytes are enough.
    void minimumLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("7 letters") << u"abcdefg"_s << false;
        QTest::newRow("8 letters") << u"abcdefgh"_s << true;
        // Each flag is two code points and four UTF-16 units but one cluster, so seven flags have
        // a QString size of 28 and are still too short.
        QTest::newRow("7 flags") << QString(u"\U0001F1E9\U0001F1EA"_s).repeated(7) << false;
        // Eight times a letter plus a combining accent: 16 code points, 8 clusters, just enough.
        QTest::newRow("8 accented clusters") << QString(u"e\u0301"_s).repeated(8) << true;
    }

    void minimumLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        m_rig->fake.addRoute("GET", kLock, lockState(true));
        auto shown = view();
        child<QLineEdit>(shown.get(), u"mindPasswordVerifyField"_s)->setText(password);
        QCOMPARE(child<QPushButton>(shown.get(), u"mindPasswordUnlock"_s)->isEnabled(), enabled);
        // The set screen of a notebook without a password counts the same way.
        m_rig->fake.addRoute("GET", kLock, lockState(false));
        // A second view, since the first one has already read the locked state.
        auto fresh = view();
        child<QLineEdit>(fresh.get(), u"mindPasswordNewField"_s)->setText(password);
        // Both fields get the same text, so only the length can decide whether saving is enabled.
        child<QLineEdit>(fresh.get(), u"mindPasswordConfirmField"_s)->setText(password);
        QCOMPARE(child<QPushButton>(fresh.get(), u"mindPasswordSave"_s)->isEnabled(), enabled);
    }

    // Change used to be offered on the verify screen and sent only the new password.
    void changeIsOfferedOnlyAfterAVerifyHere()
    {
        m_rig->fake.addRoute("GET", kLock, lockState(true));
        m_rig->fake.addRoute("POST", kVerify,
            FakeResponse::json(200, QJsonObject {{u"locked"_s, true}, {u"ok"_s, true}, {u"unlock_token"_s, u"tok"_s}}));
        m_rig->fake.addRoute("PUT", kPassword, lockState(true));
        auto shown = view();
        // isVisible() is false for any child of a hidden parent, so without this the later check
        // that the button appears could not pass.
        shown->show();
        auto *change = child<QPushButton>(shown.get(), u"mindPasswordChange"_s);
        QVERIFY(!change->isVisible());
        child<QLineEdit>(shown.get(), u"mindPasswordVerifyField"_s)->setText(u"correct horse"_s);
        child<QPushButton>(shown.get(), u"mindPasswordUnlock"_s)->click();
        // The click only starts the request; the callback comes once the answer has been handled.
        QTRY_COMPARE(m_unlocked, 1);
        QCOMPARE(m_backend.items.value({kService, u"mind-notebook-n1"_s}), QByteArray("tok"));
        QVERIFY(change->isVisible());
        change->click();
        QCOMPARE(shown->mode(), MindNotebookPasswordView::Mode::Set);
        child<QLineEdit>(shown.get(), u"mindPasswordNewField"_s)->setText(u"new password"_s);
        child<QLineEdit>(shown.get(), u"mindPasswordConfirmField"_s)->setText(u"new password"_s);
        child<QPushButton>(shown.get(), u"mindPasswordSave"_s)->click();
        QTRY_COMPARE(m_rig->fake.count("PUT", kPassword), 1);
        // The server counts the PUT before the view has handled its answer, so wait for the view
        // to finish before checking what it did.
        QTRY_VERIFY(!shown->busy());
        // The old token is gone: the new password unlocks like any other.
        QVERIFY(!m_backend.items.contains({kService, u"mind-notebook-n1"_s}));
        // The answer says the notebook is still locked, so the view goes back to asking for a
        // password and forgets the earlier verify, which hides the change button again.
        QCOMPARE(shown->mode(), MindNotebookPasswordView::Mode::Verify);
        QVERIFY(!shown->verified());
        QVERIFY(!change->isVisible());
    }

    void removeDeletesTheToken()
    {
        m_rig->fake.addRoute("GET", kLock, lockState(true));
        m_rig->fake.addRoute("POST", kVerify,
            FakeResponse::json(200, QJsonObject {{u"locked"_s, true}, {u"ok"_s, true}, {u"unlock_token"_s, u"tok"_s}}));
        m_rig->fake.addRoute("DELETE", kPassword, lockState(false));
        auto shown = view();
        shown->show();
        child<QLineEdit>(shown.get(), u"mindPasswordVerifyField"_s)->setText(u"correct horse"_s);
        child<QPushButton>(shown.get(), u"mindPasswordUnlock"_s)->click();
        // The remove button is reached only after a successful verify here, the same path as for a
        // change.
        QTRY_VERIFY(shown->verified());
        child<QPushButton>(shown.get(), u"mindPasswordToRemove"_s)->click();
        auto *remove = child<QPushButton>(shown.get(), u"mindPasswordRemove"_s);
        QVERIFY(!remove->isEnabled());
        // One character is enough: the minimum of eight isn't applied to this field.
        child<QLineEdit>(shown.get(), u"mindPasswordRemoveField"_s)->setText(u"c"_s);
        QVERIFY(remove->isEnabled());
        remove->click();
        QTRY_COMPARE(m_rig->fake.count("DELETE", kPassword), 1);
        QTRY_VERIFY(!shown->busy());
        // Lock state and mode follow the DELETE answer, which reports the notebook as unlocked;
        // the view then offers to set a new password.
        QVERIFY(!shown->locked());
        QCOMPARE(shown->mode(), MindNotebookPasswordView::Mode::Set);
        QVERIFY(!m_backend.items.contains({kService, u"mind-notebook-n1"_s}));
    }

    void aFailedStatusShowsItsError()
    {
        m_rig->fake.addRoute("GET", kLock, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        auto shown = view();
        QVERIFY(!shown->locked());
        // The message is the app's own text for a service error, not the "down" from the answer's
        // body.
        QCOMPARE(shown->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
    }
};

MURMELA_TEST_MAIN(TestMindPasswordView)
#include "tst_mindpasswordview.moc"
