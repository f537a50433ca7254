#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QtTest>
#include <memory>
#include <vector>

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/InsertionPlatform.h"
#include "platform/linux/X11Workspace.h"
#include "support/DBusSession.h"
#include "support/DesktopSession.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// What each field of the test application holds in these tests.
QString textFor(const QString &which)
{
    if (which == QLatin1String("line"))
        return QStringLiteral("second field");
    if (which == QLatin1String("terminal"))
        return QStringLiteral("$ make");
    if (which == QLatin1String("password"))
        return QStringLiteral("hunter2");
    if (which == QLatin1String("crowd"))
        return QStringLiteral("amid the crowd");
    return QStringLiteral("first field");
}

qint64 pidOf(const QSignalSpy &activated)
{
    return activated.isEmpty() ? 0 : activated.constLast().first().value<RunningApplication>().pid;
}

// What a failure saw: the activations in order, each with its process.
QByteArray activations(const QSignalSpy &activated, qint64 expected)
{
    QStringList seen;
    for (const QList<QVariant> &signal : activated) {
        const auto app = signal.first().value<RunningApplication>();
        seen.append(QStringLiteral("%1 (pid %2)").arg(app.name).arg(app.pid));
    }
    return QStringLiteral("expected pid %1 last; activations: %2")
        .arg(expected)
        .arg(seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", ")))
        .toUtf8();
}

// The launcher's switch, on, for an application that asks before it looks for the accessibility bus.
class LauncherStatus final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ isEnabled)

public:
    explicit LauncherStatus(QObject *launcher)
        : QDBusAbstractAdaptor(launcher)
    {
    }
    bool isEnabled() const { return true; }
};

// The accessibility launcher on a bus of its own, holding back the accessibility bus's address
// an application asks for until answer().
class SlowLauncher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    SlowLauncher(const QDBusConnection &bus, const QString &address)
        : m_bus(bus)
        , m_address(address)
    {
        new LauncherStatus(this);
    }

    int asked() const { return int(m_asked.size()); }
    void answer()
    {
        for (const QDBusMessage &question : std::as_const(m_asked))
            m_bus.send(question.createReply(m_address));
        m_asked.clear();
    }

public Q_SLOTS:
    Q_SCRIPTABLE QString GetAddress(const QDBusMessage &question)
    {
        question.setDelayedReply(true);
        m_asked.append(question);
        return {};
    }

private:
    QDBusConnection m_bus;
    QString m_address;
    QList<QDBusMessage> m_asked;
};

} // namespace

// The focused field of another process, followed over a real AT-SPI bus by the focus and window
// events: between fields, windows and applications, and in a window of thousands of widgets,
// without searching the accessible tree unless no event told where the focus is. On a desktop of the test's own
// (DesktopSession).
class TestAtspiAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_accessibility.enable(), "org.a11y.Status.IsEnabled could not be set");
        QVERIFY(m_accessibility.isTrusted());
        m_field = std::make_unique<TestField>();
        QVERIFY2(m_field->isRunning(), "the test field application did not start");
        show(QStringLiteral("field"));
        QTRY_VERIFY_WITH_TIMEOUT(readsTheField(m_accessibility, QStringLiteral("field")), 10000);
        // From here on the focus is known from events; no search of the tree may start again.
        m_searched = m_accessibility.searchedNodes();
    }

    void followsTheFocus_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("to the other field of the window") << u"field"_s << u"line"_s;
        QTest::newRow("back to the first field") << u"line"_s << u"field"_s;
        QTest::newRow("to another window") << u"field"_s << u"terminal"_s;
        QTest::newRow("back from the other window") << u"terminal"_s << u"line"_s;
        QTest::newRow("to a password field") << u"field"_s << u"password"_s;
    }

    void followsTheFocus()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        show(from);
        QTRY_VERIFY(readsTheField(m_accessibility, from));
        show(to);
        QTRY_VERIFY(readsTheField(m_accessibility, to));
        QCOMPARE(m_accessibility.focusedApplication()->pid, m_field->pid());
        QCOMPARE(m_accessibility.searchedNodes(), m_searched);
    }

    // A browser or an IDE: the field is answered from the focus events, not found among 3,000
    // other widgets.
    void crowdedWindowWithoutSearch()
    {
        show(QStringLiteral("crowd"));
        QTRY_VERIFY_WITH_TIMEOUT(readsTheField(m_accessibility, QStringLiteral("crowd")), 10000);
        QCOMPARE(m_accessibility.searchedNodes(), m_searched);
    }

    // Focus placed before we connected sends no event: the search finds it, and the first read
    // waits for the search instead of answering that nothing is focused (the field sits behind
    // 1,500 labels in the crowded window). Here the application may take all the time it needs
    // to answer: in a loaded suite the crowded window's first answer alone took 1.5 s.
    void focusPlacedBeforeStartIsFoundAtTheFirstRead_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("in a small window") << u"line"_s;
        QTest::newRow("amid 3,000 widgets") << u"crowd"_s;
    }

    void focusPlacedBeforeStartIsFoundAtTheFirstRead()
    {
        QFETCH(QString, which);
        show(which);
        QTRY_VERIFY_WITH_TIMEOUT(readsTheField(m_accessibility, which), 10000);
        AtspiAccessibility late(QDBusConnection::sessionBus(), {std::chrono::minutes(1), std::chrono::minutes(2)});
        QVERIFY(readsTheField(late, which));
        QVERIFY(late.searchedNodes() > 0);
    }

    // A read of the followed field asks for its state, role and interfaces together, then for its
    // text, caret and selection together: two waits on the bus, not one a question. An insertion
    // adds one wait, for the insertion itself.
    void readsAskTogether()
    {
        const QString which = QStringLiteral("field");
        show(which);
        QTRY_VERIFY(readsTheField(m_accessibility, which));
        QVERIFY(readsTheField(m_accessibility, which));
        QCOMPARE(m_accessibility.lastCallBusWaits(), 2);
        QVERIFY(m_accessibility.insertText(QStringLiteral(" more")));
        QCOMPARE(m_accessibility.lastCallBusWaits(), 3);
        const QString grown = textFor(which) + QStringLiteral(" more");
        QTRY_VERIFY([&] {
            const auto read = m_accessibility.focusedText();
            return read && read->value == grown && read->caret == grown.size();
        }());
    }

    // Where no X11 workspace exists (Wayland), the frontmost application comes from the same
    // events. Each comes forward as a new window (the window manager does not let a background
    // application raise its old one).
    void workspaceFollowsApplications()
    {
        const InsertionPlatform platform = createInsertionPlatform(QStringLiteral("wayland"));
        QSignalSpy activated(platform.workspace.get(), &ApplicationWorkspace::applicationActivated);
        // Each application stays open to the end: one that quits hands the focus back to an
        // older window, and that late activation would race the next one.
        std::vector<std::unique_ptr<TestField>> fields;
        qInfo("the test field in front so far: pid %lld", m_field->pid());
        for (const QString &windowClass : {QStringLiteral("MurmelaSecondField"), QStringLiteral("MurmelaThirdField")}) {
            TestField &next = *fields.emplace_back(std::make_unique<TestField>(windowClass));
            QVERIFY(next.isRunning());
            qInfo("%s: pid %lld", qPrintable(windowClass), next.pid());
            QVERIFY(next.show(QStringLiteral("field")));
            QTRY_VERIFY2_WITH_TIMEOUT(pidOf(activated) == next.pid(), activations(activated, next.pid()), 10000);
            QCOMPARE(platform.workspace->frontmost()->pid, next.pid());
        }
    }

    // An application that took the focus before its accessibility came up (it started faster
    // than its bridge) never sends an event of that focus: the registry taking it in is what
    // tells it came forward. Its session bus here is one of its own, whose launcher holds back
    // the accessibility bus's address until the window is in front.
    void workspaceFollowsAnApplicationAccessibleAfterItsFocus()
    {
        const InsertionPlatform platform = createInsertionPlatform(QStringLiteral("wayland"));
        QSignalSpy activated(platform.workspace.get(), &ApplicationWorkspace::applicationActivated);
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        QVERIFY(address.isValid());
        DBusSession lateBus;
        QVERIFY2(lateBus.isValid(), qPrintable(lateBus.errorString()));
        QDBusConnection launcherBus = lateBus.connect(u"slow-launcher"_s);
        SlowLauncher launcher(launcherBus, address.value());
        QVERIFY(launcherBus.registerObject(
            u"/org/a11y/bus"_s, &launcher, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors));
        QVERIFY(launcherBus.registerService(u"org.a11y.Bus"_s));
        const auto late = std::make_unique<TestField>(QStringLiteral("MurmelaLateField"));
        QVERIFY(late->isRunning());
        QVERIFY(late->show(QStringLiteral("field")));
        X11Workspace windows;
        QTRY_COMPARE_WITH_TIMEOUT(windows.frontmostProcessId().value_or(0), late->pid(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(launcher.asked() > 0, 10000);
        launcher.answer();
        QTRY_VERIFY2_WITH_TIMEOUT(pidOf(activated) == late->pid(), activations(activated, late->pid()), 10000);
        QCOMPARE(platform.workspace->frontmost()->pid, late->pid());
    }

    // Whether accessibility is on is kept between reads and follows the session's switch as the
    // launcher announces it, without a read per question. Last: it turns accessibility off.
    void trustFollowsTheSessionsSwitch()
    {
        QVERIFY(m_accessibility.isTrusted());
        QDBusMessage off = QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        off << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(false));
        QCOMPARE(QDBusConnection::sessionBus().call(off).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(!m_accessibility.isTrusted());
        QVERIFY(m_accessibility.enable());
        QTRY_VERIFY(m_accessibility.isTrusted());
    }

private:
    void show(const QString &which)
    {
        QVERIFY(m_field->show(which));
        const QString text = textFor(which);
        QVERIFY(m_field->set(text, text.size(), 0));
    }

    bool readsTheField(AtspiAccessibility &accessibility, const QString &which)
    {
        const auto read = accessibility.focusedText();
        if (!read || read->pid != m_field->pid())
            return false;
        if (which == QLatin1String("password"))
            return read->isPassword && read->value.isEmpty();
        return read->value == textFor(which) && read->caret == textFor(which).size();
    }

    AtspiAccessibility m_accessibility;
    std::unique_ptr<TestField> m_field;
    int m_searched = 0;
};

MURMELA_DESKTOP_TEST_MAIN(TestAtspiAccessibility)

#include "tst_atspiaccessibility.moc"
