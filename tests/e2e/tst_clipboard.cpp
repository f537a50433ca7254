#include <QtTest>

#include "base/Paths.h"
#include "storage/SQLiteConnection.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/UserSteps.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Bound of the waits on the accessibility tree; reached only when something broke.
constexpr int kTreeMs = 30000;

// The stored clipboard texts, newest first, read without writing to the file.
QStringList storedCopies()
{
    QStringList texts;
    SQLiteConnection database(QStringLiteral("rig clipboard reader"));
    if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
        return texts;
    database.query("SELECT text FROM clipboard_entries ORDER BY copied_at DESC, rowid DESC", {},
        [&](const SQLiteRow &row) { texts.append(row.text(0)); });
    return texts;
}

} // namespace

// The clipboard history of the real murmela: copies made in the GTK target application.
class TestClipboard : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestClipboard(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    // A plain copy is kept; one the application marks as a password is not. The plain copy made
    // after the secret one is the sign that the monitor has looked past it.
    void gtkCopiesAreCapturedButNotSecrets()
    {
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString focused = m_rig.focus(DictationRig::Target::GtkEntry);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));

        const QString plain = QStringLiteral("Quarterly numbers for the Lisbon office");
        QVERIFY(m_rig.copyInTarget(plain));
        QTRY_VERIFY2_WITH_TIMEOUT(storedCopies().contains(plain) || !m_rig.isRunning(),
            qPrintable(QStringLiteral("not captured; log:\n") + m_rig.log()), 20000);

        const QString secret = QStringLiteral("correct horse battery staple");
        QVERIFY(m_rig.copyInTarget(secret, true));
        // The monitor says when it left a copy out (never what it was): then the next copy.
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.log().contains(QStringLiteral("password manager's copy was left out")),
            qPrintable(QStringLiteral("the secret copy was not seen; log:\n") + m_rig.log()), 20000);
        const QString after = QStringLiteral("Train times back from Porto on Sunday");
        QVERIFY(m_rig.copyInTarget(after));
        QTRY_VERIFY2_WITH_TIMEOUT(storedCopies().contains(after) || !m_rig.isRunning(),
            qPrintable(QStringLiteral("not captured; log:\n") + m_rig.log()), 20000);
        const QStringList stored = storedCopies();
        QVERIFY2(!stored.contains(secret), qPrintable(stored.join(u'\n')));
        QVERIFY(!m_rig.log().contains(secret));
    }

    // With the default settings (the menu closes after an action) the idle HUD's clipboard orb,
    // clicked with the pointer, opens the clipboard popover.
    void theIdleBarsClipboardOrbOpensThePopover()
    {
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const auto named = [](const QString &name) { return [name](const Element &e) { return e.name == name; }; };
        const auto micOrb = named(QStringLiteral("Dictation microphone"));
        QTRY_VERIFY2_WITH_TIMEOUT(find(micOrb), qPrintable(describe(elements())), kTreeMs);
        // A right click opens the menu (a left one starts a dictation).
        QVERIFY(click(find(micOrb)->frame, 3));
        const auto clipboardOrb = named(QStringLiteral("Clipboard"));
        if (!QTest::qWaitFor([&] { return bool(find(clipboardOrb)); }, kTreeMs)) {
            qWarning().noquote() << describe(elements()) << "\nlog:\n" << m_rig.log();
            QFAIL("the idle bar did not open");
        }
        const qsizetype clicked = m_rig.log().size();
        QVERIFY(click(find(clipboardOrb)->frame));
        // Qt leaves popups out of the accessibility tree: the popover says in the log when it
        // opens and when it goes. It opens, and the menu's close that follows leaves it standing.
        const auto since = [&] { return m_rig.log().mid(clicked); };
        QTRY_VERIFY2_WITH_TIMEOUT(since().contains(QLatin1String("] HUD clipboard popover shown"))
                && since().contains(QLatin1String("] HUD hover menu closed")),
            qPrintable(since()), kTreeMs);
        QVERIFY2(!since().contains(QLatin1String("] HUD clipboard popover closed")), qPrintable(since()));
    }

private:
    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestClipboard)
#include "tst_clipboard.moc"
