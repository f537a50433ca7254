#include <QtTest>

#include "base/UserDefaults.h"
#include "platform/linux/X11Workspace.h"
#include "self/context/SelfAppFocusTracker.h"
#include "support/DesktopSession.h"
#include "support/FakeClock.h"
#include "support/FakeService.h"
#include "support/TempHome.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Two application windows on a bare display, made active the way a window manager says so: by
// _NET_ACTIVE_WINDOW on the root window.
class Windows final
{
public:
    Windows()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Windows()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isValid() const { return m_display; }

    // A window of WM_CLASS `appClass`, with a GTK application id when given.
    Window make(const char *appClass, const char *gtkId = nullptr)
    {
        const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        XClassHint hint {const_cast<char *>(appClass), const_cast<char *>(appClass)};
        XSetClassHint(m_display, window, &hint);
        XStoreName(m_display, window, "Draft of the user's letter");
        if (gtkId) {
            XChangeProperty(m_display, window, XInternAtom(m_display, "_GTK_APPLICATION_ID", False),
                XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                reinterpret_cast<const unsigned char *>(gtkId), int(strlen(gtkId)));
        }
        XFlush(m_display);
        return window;
    }

    void activate(Window window)
    {
        const unsigned long value = window;
        XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False),
            XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
        XFlush(m_display);
    }

private:
    Display *m_display;
};

} // namespace

// The tracker over the real EWMH workspace of an X display: the application is named by the
// desktop-file id its window gives, else by its WM_CLASS, never by its title.
class TestSelfAppFocusX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchesOnTheDisplayArePosted()
    {
        TempHome home;
        UserDefaults::shared().setValue(QString::fromLatin1(SelfAppFocusTracker::kOptInKey), true);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/episodes"),
            FakeResponse::raw(200, R"({"id":"e","kind":"app_focus","title":"t","snippet":"s","occurred_at":"o"})",
                "application/json"));
        Windows windows;
        QVERIFY(windows.isValid());
        const Window editor = windows.make("Gnome-text-editor", "org.gnome.TextEditor");
        const Window terminal = windows.make("XTerm");
        windows.activate(editor);

        X11Workspace workspace;
        QVERIFY(workspace.isValid());
        FakeClock clock(QDateTime(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC));
        const QString base = service.baseUrl().toString();
        SelfAppFocusTracker tracker(workspace, clock, [base]() -> QCoro::Task<std::optional<SelfSession>> {
            co_return SelfSession {base, QStringLiteral("tok")};
        });
        tracker.start();
        QSignalSpy ended(&tracker, &SelfAppFocusTracker::postEnded);

        clock.advance(180);
        windows.activate(terminal);
        QVERIFY(ended.wait());
        clock.advance(300);
        windows.activate(editor);
        QVERIFY(ended.wait());

        const QList<RecordedRequest> posts = service.requests("POST", QStringLiteral("/self/episodes"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].jsonBody().value(QStringLiteral("snippet")).toString(),
            QStringLiteral("3 min \u00B7 org.gnome.TextEditor"));
        QCOMPARE(posts[1].jsonBody().value(QStringLiteral("snippet")).toString(), QStringLiteral("5 min \u00B7 XTerm"));
        QCOMPARE(posts[1].jsonBody().value(QStringLiteral("title")).toString(), QStringLiteral("Focused on XTerm"));
    }
};

int main(int argc, char **argv)
{
    // A bare display of its own: the test sets the root window's active window.
    DesktopSession desktop(DesktopSession::Parts::displayOnly);
    if (!desktop.isValid()) {
        qCritical("FAIL: the test desktop did not start: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestSelfAppFocusX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selfappfocusx11.moc"
