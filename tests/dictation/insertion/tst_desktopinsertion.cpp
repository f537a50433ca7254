/*
 * Runs text insertion end to end on a live X11 desktop, with a separate field process as the
 * application written to. Each test starts that process through startField, which waits until both
 * the workspace and AT-SPI report it. The insertion tests then set a known text and caret, call
 * the service on a worker thread through offMain, and read the result back from the process
 * itself. The accessibility, workspace, keyboard, tracker and pasteboard objects live through the
 * whole run, while the field and the temporary home are replaced for each test.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtConcurrent>
#include <QtTest>

#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestKeyboard.h"
#include "support/DesktopSession.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// A keyboard that cannot send the paste chord, so that insertion falls back to typing.
class TypingOnlyKeyboard final : public SyntheticKeyboard
{
public:
    // Holds a reference and owns nothing, so the wrapped keyboard has to outlive this object.
    explicit TypingOnlyKeyboard(SyntheticKeyboard &inner)
        : m_inner(inner)
    {
    }
    QString name() const override { return QStringLiteral("typing-only"); }
    bool releaseModifiers() override { return m_inner.releaseModifiers(); }
    // Reports failure without passing the chord on, so the field never sees a key from it and
    // whatever arrives there was typed.
    bool paste(PasteChord) override { return false; }
    bool typeText(const QString &text) override { return m_inner.typeText(text); }

private:
    SyntheticKeyboard &m_inner;
};

// Runs a blocking insertion off the main thread, which meanwhile serves the clipboard.
template <typename F> bool offMain(F body)
{
    // The wait handles events for up to 20 seconds, which lets this thread answer clipboard
    // requests from the other process. The result is asked for only once the future has finished,
    // since result() would otherwise block. False therefore means either a timeout or a false from
    // the body.
    QFuture<bool> future = QtConcurrent::run(body);
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000) && future.result();
}

} // namespace

// Text into another process's Qt field by AT-SPI, by paste and by typing, each read back; the
// frontmost application through EWMH. On a desktop of the test's own (DesktopSession).
class TestDesktopInsertion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test functions. The tracker is installed last,
    // once the display is known to work, and frontmostThroughEwmh later relies on what it has
    // recorded.
    void initTestCase()
    {
        QVERIFY2(m_accessibility.enable(), "org.a11y.Status.IsEnabled could not be set");
        QVERIFY(m_accessibility.isTrusted());
        QVERIFY2(m_workspace.isValid(), "no X display");
        QVERIFY2(m_keyboard.isValid(), "no XTEST on the display");
        m_tracker.install();
    }

    void init() { m_home = std::make_unique<TempHome>(); }

    // Qt Test calls this after a failed test as well, so a field left over from one test cannot
    // hold the focus in the next.
    void cleanup() { m_field.reset(); }

    void contextOfTheField()
    {
        startField(QStringLiteral("field"));
        // "Hello " is 6 characters long, so start 6 with length 5 selects "brave" and leaves " new
        // world" behind it.
        QVERIFY(m_field->set(QStringLiteral("Hello brave new world"), 6, 5));
        ContextCollector collector(m_accessibility, m_workspace);
        ContextCollector::TextboxReadResult read;
        // The field's state reaches AT-SPI with a delay, so the read is repeated until the
        // selection shows. The assignment inside the macro keeps the latest read for the checks
        // below.
        QTRY_COMPARE((read = collector.readTextboxContext()).selected, QStringLiteral("brave"));
        QCOMPARE(read.before, QStringLiteral("Hello "));
        QCOMPARE(read.after, QStringLiteral(" new world"));
        QCOMPARE(read.selectionSnapshot, (TextSelectionSnapshot {QStringLiteral("brave"), 6, 5}));
        const DictationContextPayload payload = collector.buildPayload(AppConfig {}, {});
        QCOMPARE(payload.app.bundleId, QStringLiteral("MurmelaTestField"));
        QCOMPARE(payload.textbox.selected, QStringLiteral("brave"));
    }

    void passwordFieldGivesNothing()
    {
        startField(QStringLiteral("password"));
        // The whole password is selected, so a leak would show in the selected part and not just
        // in the text around a caret.
        QVERIFY(m_field->set(QStringLiteral("hunter2"), 0, 7));
        // Waits for the password flag first; an empty value seen before that would prove nothing
        // about how passwords are treated.
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->isPassword);
        QVERIFY(m_accessibility.focusedText()->value.isEmpty());
        ContextCollector collector(m_accessibility, m_workspace);
        const auto read = collector.readTextboxContext();
        QVERIFY(read.before.isEmpty() && read.selected.isEmpty() && read.after.isEmpty());
        // Writing is refused as well as reading: insertText returns false for a focused password
        // field.
        QVERIFY(!m_accessibility.insertText(QStringLiteral("x")));
    }

    // In through AT-SPI, verified, and the user's clipboard untouched.
    void insertByAccessibility()
    {
        startField(QStringLiteral("field"));
        QVERIFY(m_field->set(QStringLiteral("Dear Anna, "), 11, 0));
        // "Dear Anna, " has 11 characters, so the caret stands at the end. The insertion goes by
        // what AT-SPI reports, so it must not start before the new caret is visible there.
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->caret == 11);
        copyAsTheUser();
        // The emoji is one code point but two UTF-16 units, so a mix-up of the two ways of
        // counting would show in the read-back.
        const QString text = QStringLiteral("привет 😀 naïve");
        QVERIFY(offMain([&] {
            return service().insertText(text, PasteMethod::Accessibility, QStringLiteral("MurmelaTestField"), {})
                == InsertionResult::Verified;
        }));
        // The field's text already ends in a space, so the service adds none and the two strings
        // simply join.
        QCOMPARE(m_field->text(), QStringLiteral("Dear Anna, ") + text);
        verifyTheUsersClipboard();
        QVERIFY(loggedText().contains(QStringLiteral("Inserted via AX (verified)")));
    }

    // A browser pastes only: the clipboard and Ctrl+V, never the accessibility interface; once
    // the field shows the text the user's clipboard is back, every format of it.
    void pasteByClipboard()
    {
        // The window class is what makes the test field pass for a browser; the field itself is
        // the same as in the other tests.
        startField(QStringLiteral("field"), QStringLiteral("Google-chrome"));
        QVERIFY(m_field->set(QStringLiteral("Start"), 5, 0));
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->caret == 5);
        copyAsTheUser();
        QVERIFY(offMain([&] {
            return service().insertText(
                       QStringLiteral("pasted words"), PasteMethod::Auto, QStringLiteral("Google-chrome"), {})
                == InsertionResult::Verified;
        }));
        QCOMPARE(m_field->text(), QStringLiteral("Start pasted words"));
        verifyTheUsersClipboard();
        // "Start" ends in a letter, so a space goes before the text: 5 characters plus the 13 of "
        // pasted words" give 18.
        QVERIFY(loggedText().contains(QStringLiteral("Pasted via Ctrl+V (single attempt, verified=true, len 5→18)")));
    }

    // Terminals paste on Ctrl+Shift+V; Ctrl+V would put "^V" there.
    void pasteInTerminal()
    {
        // The second argument is the class of the field window and the third that of the terminal
        // window. The terminal is the one shown, so the frontmost application is Gnome-terminal.
        startField(QStringLiteral("terminal"), QStringLiteral("MurmelaTestField"), QStringLiteral("Gnome-terminal"));
        QVERIFY(m_field->set(QStringLiteral("$ "), 2, 0));
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->caret == 2);
        QVERIFY(offMain([&] {
            return service().insertText(
                       QStringLiteral("ls -la"), PasteMethod::Auto, QStringLiteral("Gnome-terminal"), {})
                == InsertionResult::Verified;
        }));
        // The prompt "$ " ends in a space, so the command follows it without another one.
        QCOMPARE(m_field->text(), QStringLiteral("$ ls -la"));
        QVERIFY(loggedText().contains(QStringLiteral("Pasted via Ctrl+Shift+V")));
    }

    // xterm binds no paste chord: the text is typed (a paste would have left "^V").
    void xtermGetsTheTextTyped()
    {
        startField(QStringLiteral("terminal"));
        QVERIFY(m_field->set(QStringLiteral("$ "), 2, 0));
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->caret == 2);
        QVERIFY(offMain([&] {
            // The expected result is Typed and not Verified: the keys were sent, but the service
            // does not claim to have seen the text arrive. That is why the field is polled below
            // instead of being compared once.
            return service().insertText(QStringLiteral("ls -la"), PasteMethod::Auto, QStringLiteral("XTerm"), {})
                == InsertionResult::Typed;
        }));
        QTRY_COMPARE(m_field->text(), QStringLiteral("$ ls -la"));
        QVERIFY(loggedText().contains(QStringLiteral("Typed into XTerm")));
    }

    void typing()
    {
        startField(QStringLiteral("field"), QStringLiteral("Code"));
        QVERIFY(m_field->set(QString(), 0, 0));
        // Declared before the service that receives its address, so it is destroyed after it.
        TypingOnlyKeyboard keyboard(m_keyboard);
        // A separate service, because the shared one is bound to the real keyboard, which can
        // paste. The other parts are the shared ones.
        TextInsertionService typingService(m_accessibility, m_tracker, *m_pasteboard, m_monitor, &keyboard);
        const QString text = QStringLiteral("Привет, naïve 😀");
        QVERIFY(offMain(
            [&] { return typingService.pasteAtCaret(text, QStringLiteral("Code")) == InsertionResult::Verified; }));
        QTRY_COMPARE(m_field->text(), text);
        // Typing can end in Verified too: here the change in the field is compared with the text
        // that was sent.
        QVERIFY(loggedText().contains(QStringLiteral("Inserted via Unicode events (delta verified)")));
    }

    // The selection is gone; the text is replaced where the user had selected it, not at its
    // first occurrence.
    void replaceAtTheSnapshotRange()
    {
        startField(QStringLiteral("field"));
        QVERIFY(m_field->set(QStringLiteral("word one word"), 13, 0));
        QTRY_VERIFY(m_accessibility.focusedText() && m_accessibility.focusedText()->caret == 13);
        // In "word one word" the second "word" starts at 9 and is 4 long. Replacing the first
        // occurrence instead would give "two one word".
        const TextSelectionSnapshot snapshot {QStringLiteral("word"), 9, 4};
        QVERIFY(offMain([&] {
            return service().pasteReplacingSelection(
                       QStringLiteral("two"), QStringLiteral("MurmelaTestField"), snapshot)
                == InsertionResult::Verified;
        }));
        QTRY_COMPARE(m_field->text(), QStringLiteral("word one two"));
    }

    void frontmostThroughEwmh()
    {
        // The spy is set up before the field starts, so the activation that startField causes
        // cannot be missed.
        QSignalSpy activated(&m_workspace, &ApplicationWorkspace::applicationActivated);
        startField(QStringLiteral("terminal"));
        // Looks at the last activation, since others may come before it while the windows appear.
        QTRY_VERIFY(!activated.isEmpty()
            && activated.constLast().first().value<RunningApplication>().appId == QLatin1String("XTerm"));
        const auto front = m_workspace.frontmost();
        QVERIFY(front);
        QCOMPARE(front->pid, m_field->pid());
        QVERIFY(front->windowId);
        // The tracker was installed in initTestCase and has followed the same activation on its
        // own.
        QCOMPARE(m_tracker.lastExternalBundleId(), QStringLiteral("XTerm"));

        // Both windows belong to one process, so the pid cannot tell them apart; the application
        // id comes from the class of the window in front.
        QVERIFY(m_field->show(QStringLiteral("field")));
        QTRY_COMPARE(m_workspace.frontmost()->appId, QStringLiteral("MurmelaTestField"));
        // The window id saved from the terminal is used to bring it back while the field window is
        // in front.
        QVERIFY(service().activateTarget(QStringLiteral("XTerm"), front->windowId));
        QTRY_COMPARE(m_workspace.frontmost()->appId, QStringLiteral("XTerm"));
        // An application that is not running cannot be raised, and the call reports that with
        // false.
        QVERIFY(!service().activateTarget(QStringLiteral("NotRunning"), std::nullopt));
    }

    // Capture rules match the desktop-file id the window names, where it names one.
    void desktopFileIdOfTheWindow()
    {
        startField(QStringLiteral("field"));
        const auto front = m_workspace.frontmost();
        QVERIFY(front && front->windowId);
        // A window that carries neither property yields an empty id, not its window class.
        QCOMPARE(m_workspace.desktopFileId(*front), QString());
        // The properties are written over a connection of the test's own, onto a window that
        // belongs to the other process.
        X11Display::Pointer display(X11Display::open());
        QVERIFY(display);
        const auto name = [&](const char *atom) { return XInternAtom(display.get(), atom, False); };
        const QByteArray kde = "org.example.Writer.desktop";
        XChangeProperty(display.get(), Window(*front->windowId), name("_KDE_NET_WM_DESKTOP_FILE"), name("UTF8_STRING"),
            8, PropModeReplace, reinterpret_cast<const unsigned char *>(kde.constData()), int(kde.size()));
        // XSync waits until the server has handled the change; without it the workspace, which
        // does not share this connection, could read the window too early.
        XSync(display.get(), False);
        // The ".desktop" ending is cut off, so this id has the same form as one that is set
        // without it.
        QCOMPARE(m_workspace.desktopFileId(*front), QStringLiteral("org.example.Writer"));
        const QByteArray gtk = "org.gnome.TextEditor";
        // The first property is still on the window, so the check below also shows that the GTK id
        // wins when both are present.
        XChangeProperty(display.get(), Window(*front->windowId), name("_GTK_APPLICATION_ID"), name("UTF8_STRING"), 8,
            PropModeReplace, reinterpret_cast<const unsigned char *>(gtk.constData()), int(gtk.size()));
        XSync(display.get(), False);
        QCOMPARE(m_workspace.desktopFileId(*front), QStringLiteral("org.gnome.TextEditor"));
    }

private:
    void startField(const QString &which, const QString &windowClass = QStringLiteral("MurmelaTestField"),
        const QString &terminalClass = QStringLiteral("XTerm"))
    {
        m_field = std::make_unique<TestField>(windowClass, terminalClass);
        QVERIFY2(m_field->isRunning(), "the test field application did not start");
        QVERIFY(m_field->show(which));
        // The frontmost window and the focused text come from different sources and need not
        // change at the same moment, so each is awaited. Comparing the pid rules out a window or
        // field of some other process.
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace.frontmost() && m_workspace.frontmost()->pid == m_field->pid(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_accessibility.focusedText() && m_accessibility.focusedText()->pid == m_field->pid(), 10000);
    }

    // What the user had copied, in two formats.
    void copyAsTheUser()
    {
        auto *copied = new QMimeData;
        // Two formats, so that a restore which brought back plain text alone would be noticed.
        copied->setText(QStringLiteral("copied by the user"));
        copied->setHtml(QStringLiteral("<i>copied by the user</i>"));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(copied);
    }

    void verifyTheUsersClipboard()
    {
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        QVERIFY(now);
        QCOMPARE(now->text(), QStringLiteral("copied by the user"));
        QCOMPARE(now->html(), QStringLiteral("<i>copied by the user</i>"));
    }

    // Built on first use and then kept for the later tests. It works with the members by reference
    // or pointer, so they have to stay in place as long as it does.
    TextInsertionService &service()
    {
        if (!m_service)
            m_service = std::make_unique<TextInsertionService>(
                m_accessibility, m_tracker, *m_pasteboard, m_monitor, &m_keyboard);
        return *m_service;
    }

    AtspiAccessibility m_accessibility;
    X11Workspace m_workspace;
    XTestKeyboard m_keyboard;
    // Takes the workspace by reference and must stay declared after it. The id is the
    // application's own, which does not count as an external paste target.
    PasteTargetTracker m_tracker {m_workspace, QStringLiteral("murmela")};
    ClipboardMonitor m_monitor;
    std::unique_ptr<QtPasteboard> m_pasteboard = std::make_unique<QtPasteboard>();
    // Declared after the objects it was built from, so it is destroyed before them.
    std::unique_ptr<TextInsertionService> m_service;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestField> m_field;
};

MURMELA_DESKTOP_TEST_MAIN(TestDesktopInsertion)
#include "tst_desktopinsertion.moc"
