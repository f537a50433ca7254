/*
 * Checks which argument strings count as a login link, and that such a link among the program's
 * arguments brings up the sign-in window. The window test works on a database in a temporary home,
 * which becomes the shared one before the stores are built and is given up after they are
 * destroyed.
 */
#include <QtTest>

#include "account/AuthStore.h"
#include "account/ui/LoginWindow.h"
#include "app/account/SignInShell.h"
#include "base/NotificationCenter.h"
#include "foundation/SingleInstance.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;

class TestSignInShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLogin");
        QTest::newRow("login") << QStringLiteral("murmela://login") << true;
        // Scheme and host match in either case, and a path or query behind the host changes
        // nothing.
        QTest::newRow("upper case, path") << QStringLiteral("MURMELA://LOGIN/anything?x=1") << true;
        QTest::newRow("other host") << QStringLiteral("murmela://notes/1") << false;
        QTest::newRow("other scheme") << QStringLiteral("https://login") << false;
        QTest::newRow("switch") << QStringLiteral("--self-test-hud") << false;
    }

    void loginLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLogin);
        QCOMPARE(SignInShell::isLoginLink(text), isLogin);
    }

    // A login link among the arguments opens the sign-in window.
    void linkOpensTheWindow()
    {
        test::TempHome home;
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        {
            ConfigStore configStore;
            AuthStore authStore(AuthTokenStorage(AuthTokenStorage::Backend::File));
            test::runTask(authStore.restored());
            SignInShell shell(configStore, authStore);
            // The right scheme is not enough: a list whose one link names another host gives
            // false.
            QVERIFY(!shell.openLinks({QStringLiteral("murmela"), QStringLiteral("murmela://notes")}));
            QVERIFY(shell.openLinks({QStringLiteral("murmela"), QStringLiteral("MURMELA://Login/done")}));
            const auto windows = QApplication::topLevelWidgets();
            const auto found = std::find_if(windows.begin(), windows.end(),
                [](QWidget *widget) { return qobject_cast<LoginWindow *>(widget) && widget->isVisible(); });
            QVERIFY(found != windows.end());
        }
        // The block above has closed, so the shell and both stores are already destroyed when the
        // shared database goes away.
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestSignInShell)
#include "tst_signinshell.moc"
