#include "support/DictationRig.h"

#include <limits>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "dictation/audio/PermissionsStore.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/X11Workspace.h"
#include "storage/SQLiteConnection.h"
#include "support/AccessibleTree.h"
#include "support/ChildProcess.h"
#include "support/FakeInputKeyboard.h"
#include "support/TrayMenu.h"
#include "support/XTestKeyboard.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

namespace murmela::test {

namespace {

// The build's murmela; MURMELA_RIG_EXECUTABLE names another, e.g. a copy of an earlier build
// beside it for a benchmark's figures before a change.
QString murmelaExecutable()
{
    // The default holds while the variable is unset; one set to an empty string is taken as it is
    // and names no program.
    return qEnvironmentVariable("MURMELA_RIG_EXECUTABLE", QStringLiteral(MURMELA_EXECUTABLE));
}

// Bounds of each wait; generous for a loaded two-core machine, reached only when something broke.
constexpr int kLaunchMs = 60000;
// Also bounds the start of the helper programs, not just the wait for their focus.
constexpr int kFocusMs = 15000;
// Doubles as the slack play() grants on top of the speech's own length.
constexpr int kRecordingStartMs = 15000;
// How long a hands-free tap may go unanswered before the rig looks for a capture restart.
constexpr int kRetapMs = 3000;
// Spans murmela's whole way from release to inserted text, so it is far longer than the waits for
// windows and keys.
constexpr int kOutcomeMs = 90000;
// quit() may spend this twice on one process: once after asking it to end, once after killing it.
constexpr int kQuitMs = 15000;
constexpr int kTrayWindowMs = 30000;

// Silence around the speech, as a person pauses after pressing and before letting go.
constexpr int kLeadInMs = 300;

const QString kFieldClass = QStringLiteral("MurmelaTestField");

QByteArray silence(int ms)
{
    // Two bytes for each sample of a single channel. At a rate of 16000, 300 ms would be 16000 * 2
    // * 300 / 1000 = 9600 bytes. The cast comes first so that the product is not computed in int,
    // which at that rate would overflow past about 67 seconds.
    return QByteArray(qsizetype(DictationRig::kRate) * 2 * ms / 1000, '\0');
}

// The PCM of a WAV file: the bytes of its "data" chunk.
QByteArray wavData(const QByteArray &file)
{
    // The chunks begin after the 12 bytes of "RIFF", the file's size and "WAVE"; these are skipped
    // without being checked.
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        // After the four letters of its id a chunk has its size in four little-endian bytes. Where
        // that size runs past the file's end, mid() returns the bytes that are there.
        const auto size = qsizetype(qFromLittleEndian<quint32>(file.constData() + at + 4));
        if (id == "data")
            return file.mid(at + 8, size);
        // A chunk of odd size is followed by one padding byte that its size leaves out. A chunk at
        // 12 with 5 bytes of content puts the next at 12 + 8 + 5 + 1 = 26; without the padding the
        // next id would be read one byte off.
        at += 8 + size + (size & 1);
    }
    // A file without a "data" chunk gives no samples, the same result as a file that cannot be
    // opened.
    return {};
}

} // namespace

// The recording and the words spoken in it belong together: a test that compares murmela's text
// with the transcript needs both changed at once.
Speech Speech::goForward()
{
    return {QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"), QStringLiteral("go forward ten meters")};
}

// Unlike the .raw sample this one has a header, which samples() takes off by the file's ending.
Speech Speech::amiable()
{
    return {QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0930.wav"),
        QStringLiteral("he might even have been made amiable himself")};
}

// Gives bare PCM for the virtual microphone. Nothing is converted and the format chunk of a WAV is
// passed over, so a file named here has to be 16-bit mono at the rig's rate already. An unreadable
// file gives an empty array, so a test should check for that before it dictates.
QByteArray Speech::samples() const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return path.endsWith(QLatin1String(".wav")) ? wavData(bytes) : bytes;
}

// Must run before the application object is made, since that connects to the display and bus found
// in the environment. A failure cannot be returned from here; it stays in m_error, and prepare()
// hands it out.
DictationRig::DictationRig(Desktop desktop)
    : m_wayland(desktop == Desktop::kwinWayland)
{
    // The sound server first: it sets the bus variable to "disabled:", which the desktop's bus replaces.
    if (const QString failure = m_pulse.start(); !failure.isEmpty()) {
        m_error = failure;
        // m_desktop is still null here. prepare() looks at m_error before it touches the desktop,
        // which is what makes the early return possible.
        return;
    }
    m_desktop = std::make_unique<DesktopSession>(
        m_wayland ? DesktopSession::Parts::kwinWayland : DesktopSession::Parts::everything);
    if (!m_desktop->isValid())
        m_error = m_desktop->errorString();
}

DictationRig::~DictationRig()
{
    // The order matters: murmela and the windows end while their display and bus still run, and
    // the home goes only after quit() has read the log inside it. The desktop is last because the
    // others were its clients.
    shutDown();
    m_home.reset();
    m_pulse.stopTone();
    m_desktop.reset();
}

void DictationRig::shutDown()
{
    // First, because ending murmela still needs the rest: the last lines of its log are read and
    // its exit is judged here. The helpers then go before the rig's other members, so that neither
    // the timer nor the notification listener, which both hold `this`, can call into a rig half
    // destroyed.
    quit();
    m_logWatch.reset();
    m_notices.reset();
    m_panel.reset();
    m_tree.reset();
    m_accessibility.reset();
    m_keyboard.reset();
}

// Needs the application object, for the session bus connection and the timer. It stops at the
// first failure and keeps it in m_error, so calling it again returns the same reason instead of
// going on with half a rig.
QString DictationRig::prepare()
{
    if (!m_error.isEmpty())
        return m_error;
    if (!m_desktop->waitForAccessibilityBus())
        return m_error = m_desktop->errorString();
    m_accessibility = std::make_unique<AtspiAccessibility>();
    // Toolkits publish their accessible trees when this flag is on. waitForFront() and fieldText()
    // read the focus from those trees, so without it they would wait in vain.
    if (!m_accessibility->enable())
        return m_error = QStringLiteral("org.a11y.Status.IsEnabled could not be set on the private bus");
    m_tree = std::make_unique<AccessibleTree>();
    if (!m_tree->isConnected())
        return m_error = QStringLiteral("the accessibility bus could not be read");
    m_panel = std::make_unique<FakeStatusNotifierWatcher>();
    // The panel is on the bus before murmela starts, because startInHome() counts the tray items
    // registered with it to tell that the new icon has appeared.
    if (!m_panel->registerOn(QDBusConnection::sessionBus()))
        return m_error = QStringLiteral("the stand-in panel could not take org.kde.StatusNotifierWatcher");
    m_notices = std::make_unique<FakeNotificationService>();
    if (!m_notices->registerOn(QDBusConnection::sessionBus()))
        return m_error = QStringLiteral("the stand-in notification server could not take its name");
    m_notices->setListener([this](const FakeNotificationService::Notification &notice) { m_quiet.noticed(notice); });
    // The log is read while the test waits, so that an error line fails the test it came in.
    m_logWatch = std::make_unique<QTimer>();
    m_logWatch->setInterval(200);
    // The timer fires while the event loop runs, as it does inside QTest::qWaitFor. The blocking
    // waits for a process do not run it, which is why kill() and quit() read the log themselves.
    QObject::connect(m_logWatch.get(), &QTimer::timeout, [this] { readLog(); });
    m_logWatch->start();
    if (m_wayland)
        m_keyboard = std::make_unique<FakeInputKeyboard>();
    else
        m_keyboard = std::make_unique<XTestKeyboard>();
    if (!m_keyboard->error().isEmpty())
        return m_error = m_keyboard->error() + QStringLiteral(" on the rig's display");
    // A microphone gives samples all the time, silence while nobody speaks.
    m_pulse.playSamples({});
    return {};
}

QString DictationRig::prepareHome(
    const QString &apiBase, const QJsonObject &config, const std::optional<StoredAuthTokens> &tokens, bool firstRun)
{
    // The old murmela ends before its home is taken away, and quit() reads that home's log a last
    // time.
    quit();
    // Destroys the old home before the new one is constructed. The assignment alone would do it
    // the other way round, and whatever the old one's destructor undoes would then undo the new
    // one's setup.
    m_home.reset();
    m_home = std::make_unique<TempHome>();
    if (!m_home->isValid())
        return QStringLiteral("no temporary home");
    const QString temporary = m_home->filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    Paths::ensureDir(Paths::dataDir());

    QJsonObject written {{QStringLiteral("api_base_url"), apiBase}, {QStringLiteral("config_schema_version"), 1}};
    // insert() replaces a key already present, so a test's config may also override the two
    // defaults above.
    for (auto it = config.begin(); it != config.end(); ++it)
        written.insert(it.key(), it.value());
    QFile file(Paths::dataDir() + QStringLiteral("/config.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(written).toJson()) < 0)
        return QStringLiteral("config.json could not be written: ") + file.errorString();
    file.close();
    if (tokens)
        AuthTokenStorage::saveToFile(*tokens);
    // Unless a first run is wanted, the home looks like that of somebody who has finished
    // onboarding; the start then opens the Mind section instead of the welcome, both of which
    // waitForStartWindow() accepts.
    if (!firstRun) {
        UserDefaults::shared().setValue(PermissionsStore::onboardingCompletedKey, true);
        UserDefaults::shared().setValue(PermissionsStore::micEverGrantedKey, true);
    }
    // murmela is another process and reads these values from the file, so they must be written out
    // before it starts.
    UserDefaults::shared().sync();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The recorder's WAV files go here, where keptRecordings() looks.
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    // Qt's X11 plugin is chosen on either desktop, so on the Wayland one murmela itself runs
    // through Xwayland. That lets openFromTray() and windowTitles() find its windows through
    // X11Workspace.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // With a fixed language the window titles the rig waits for, such as "Welcome to Murmela", do
    // not depend on the machine's locale.
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_murmela.setProcessEnvironment(environment);
    // Both channels arrive in one stream, which output() collects for the failure messages.
    m_murmela.setProcessChannelMode(QProcess::MergedChannels);
    endWithTest(m_murmela);
    m_output.clear();
    return {};
}

void DictationRig::startField()
{
    // One field serves until quit() drops it. A field whose program has ended is not replaced
    // here; showField() reports it.
    if (m_field)
        return;
    m_field = m_wayland ? TestField::onWayland(false)
                        : std::make_unique<TestField>(m_fieldClass.isEmpty() ? kFieldClass : m_fieldClass);
}

QString DictationRig::showField()
{
    startField();
    if (!m_field->isRunning())
        return QStringLiteral("the test field application did not start");
    return focus(Target::Field);
}

QString DictationRig::focus(Target target)
{
    // Set before the target is known to be in front, so after a failure targetField() and
    // fieldText() already refer to the new target, not to the one before.
    m_target = target;
    switch (target) {
    case Target::Field:
    case Target::CrowdedField:
        if (!m_field->show(target == Target::Field ? QStringLiteral("field") : QStringLiteral("crowd")))
            return QStringLiteral("the test field did not show");
        // The process id is kept as well as waited for: fieldText() later accepts focused text
        // from this process alone.
        return waitForFront(m_targetPid = m_field->pid(), QString(), true);
    case Target::GtkEntry:
    case Target::GtkTextView:
        if (!m_gtkField)
            m_gtkField = m_wayland ? TestField::onWayland(true) : TestField::gtk();
        if (!m_gtkField->isRunning())
            return QStringLiteral("the GTK test field did not start");
        if (!m_gtkField->show(target == Target::GtkEntry ? QStringLiteral("entry") : QStringLiteral("view")))
            return QStringLiteral("the GTK test field did not show");
        return waitForFront(m_targetPid = m_gtkField->pid(), QString(), true);
    case Target::XwaylandGtkEntry:
        if (!m_xwaylandGtkField)
            m_xwaylandGtkField = TestField::gtk();
        if (!m_xwaylandGtkField->isRunning())
            return QStringLiteral("the GTK test field did not start on Xwayland");
        if (!m_xwaylandGtkField->show(QStringLiteral("entry")))
            return QStringLiteral("the GTK test field did not show on Xwayland");
        // The last argument marks an X window. Without it waitForFront() would stop at the
        // accessible focus on the Wayland desktop and skip the check of the active X window, which
        // does work for an Xwayland client.
        return waitForFront(m_targetPid = m_xwaylandGtkField->pid(), QString(), true, true);
    case Target::Terminal: {
        // The program in the terminal keeps every byte it reads, unbuffered, where the rig reads it.
        const QString input = m_home->filePath(QStringLiteral("tmp/terminal-input"));
        // Without canonical mode the terminal passes bytes on at once instead of holding them
        // until Enter, and "min 1" lets a read return with a single byte. Echo is off as the
        // program is there to record, not to show. exec puts cat in the shell's place, and its
        // redirection empties the file at the start. The path stands in single quotes, so it must
        // not contain one.
        const QString shell = QStringLiteral("stty -icanon -echo min 1; exec cat > '%1'").arg(input);
        if (m_wayland)
            return startWaylandTerminal(shell);
        return startWindow(m_terminal, QStringLiteral("xterm"),
            {QStringLiteral("-geometry"), QStringLiteral("80x24+0+0"), QStringLiteral("-e"), QStringLiteral("sh"),
                QStringLiteral("-c"), shell},
            QStringLiteral("XTerm"));
    }
    case Target::NoText:
        return startWindow(m_noText, QStringLiteral("xlogo"),
            {QStringLiteral("-geometry"), QStringLiteral("300x300+0+0")}, QStringLiteral("XLogo"));
    }
    return {};
}

// Sakura, a VTE terminal on Wayland itself: its accessible role is terminal, and no table of
// murmela's names it.
QString DictationRig::startWaylandTerminal(const QString &shell)
{
    if (m_terminal.state() == QProcess::NotRunning) {
        // A script of its own: the terminal splits a command line by its own rules.
        const QString script = m_home->filePath(QStringLiteral("tmp/terminal-program"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + shell.toUtf8() + '\n') < 0)
            return QStringLiteral("the terminal's program could not be written");
        // Closing writes the buffered text out and is also needed for the start: Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes GTK connect to Wayland itself. On this desktop DISPLAY is set too, and through
        // Xwayland the terminal would be a different kind of target.
        environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        // When this variable is set, GTK leaves its accessibility bridge out; the terminal would
        // then never show the accessible focus that the wait below looks for.
        environment.remove(QStringLiteral("NO_AT_BRIDGE"));
        m_terminal.setProcessEnvironment(environment);
        endWithTest(m_terminal);
        m_terminal.start(QStringLiteral("sakura"), {QStringLiteral("-x"), script});
        if (!m_terminal.waitForStarted(kFocusMs))
            return QStringLiteral("sakura did not start (Debian: sakura): ") + m_terminal.errorString();
    }
    m_targetPid = m_terminal.processId();
    return waitForFront(m_targetPid, QString(), true);
}

QString DictationRig::startWindow(
    QProcess &process, const QString &program, const QStringList &arguments, const QString &appId)
{
    if (process.state() == QProcess::NotRunning) {
        endWithTest(process);
        process.start(program, arguments);
        if (!process.waitForStarted(kFocusMs))
            return program + QStringLiteral(" did not start: ") + process.errorString();
    } else {
        // A window already running is brought forward, not started a second time, so a test can
        // return to it after focusing something else. What its program has read so far is kept.
        X11Workspace workspace;
        const QList<RunningApplication> windows = workspace.runningApplications(appId);
        if (windows.isEmpty() || !workspace.activate(windows.first()))
            return program + QStringLiteral("'s window could not be activated");
    }
    m_targetPid = process.processId();
    // Process id 0 makes waitForFront() compare the window's class instead. The accessible check
    // is off because xterm and xlogo do not publish an accessible focus.
    return waitForFront(0, appId, false);
}

// The window manager may make the window active later than the toolkit gives its field the
// focus; a press before that finds no application in front.
QString DictationRig::waitForFront(qint64 pid, const QString &appId, bool accessible, bool onX)
{
    // Two signs are awaited, one after the other: the accessible focus inside the target's
    // process, then the active window as X reports it. Each has its own time limit, so a failing
    // call may take up to twice kFocusMs.
    if (accessible
        && !QTest::qWaitFor(
            [&] {
                const auto focused = m_accessibility->focusedText();
                return focused && focused->pid == pid;
            },
            kFocusMs))
        return QStringLiteral("the target never had the accessible focus");
    // A native Wayland window is no X window: the accessible focus is all there is to see.
    if (m_wayland && !onX)
        return {};
    X11Workspace workspace;
    if (!QTest::qWaitFor(
            [&] {
                const auto front = workspace.frontmost();
                // A process id that is not 0 decides alone. With 0 the class decides, ignoring
                // case, so "xterm" and "XTerm" count as the same.
                return front && (pid ? front->pid == pid : front->appId.compare(appId, Qt::CaseInsensitive) == 0);
            },
            kFocusMs))
        return QStringLiteral("the target's window never became the active one; in front: %1 \"%2\"")
            .arg(workspace.frontmost().value_or(RunningApplication {}).appId,
                workspace.frontmost().value_or(RunningApplication {}).name);
    return {};
}

QString DictationRig::launch(
    const QString &apiBase, const QJsonObject &config, const std::optional<StoredAuthTokens> &tokens, bool firstRun)
{
    if (const QString failure = prepareHome(apiBase, config, tokens, firstRun); !failure.isEmpty())
        return failure;
    return startInHome();
}

// Starts murmela in the home it had before, so its settings, history and log carry over, as does
// the environment prepareHome() or startOn() gave the process. quit() has closed the field as
// well; startInHome() opens a new one.
QString DictationRig::relaunch()
{
    if (!m_home)
        return QStringLiteral("no home to start murmela in again");
    quit();
    return startInHome();
}

QString DictationRig::relaunchAfterKill()
{
    if (!m_home)
        return QStringLiteral("no home to start murmela in again");
    // kill() marks this exit as judged, so the quit() after it does not count the forced end as a
    // crash. quit() is still needed, to close the field and the other windows.
    kill();
    quit();
    return startInHome();
}

void DictationRig::startMurmela()
{
    // The extra variables are laid over the environment for this one start and taken off again
    // below. A process gets its environment when it starts, so resetting it afterwards does not
    // reach the running murmela, and a variable a test removes from m_launchEnvironment does not
    // linger into the next start.
    const QProcessEnvironment plain = m_murmela.processEnvironment();
    QProcessEnvironment environment = plain;
    for (auto it = m_launchEnvironment.begin(); it != m_launchEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());
    m_murmela.setProcessEnvironment(environment);
    expectStartNotices();
    m_murmela.start(murmelaExecutable(), QStringList());
    // A new process has an exit yet to be judged. quit() does so once and sets this back, so
    // calling it twice does not report one exit twice.
    m_judged = false;
    m_murmela.setProcessEnvironment(plain);
}

QString DictationRig::startInHome()
{
    // The panel outlives each murmela: a new item is this launch's.
    const qsizetype itemsBefore = m_panel->registeredItems().size();
    // The field's program starts first, so that its window comes forward soon after murmela is ready.
    startField();
    startMurmela();
    if (!m_murmela.waitForStarted(kLaunchMs))
        return QStringLiteral("murmela did not start: ") + m_murmela.errorString();
    // Soon after its start murmela re-checks its permissions and restarts its key capture once; a
    // key held across that restart reads as let go, so the rig presses only after it.
    const auto hotkeyListens = [&] {
        const QString text = log();
        const qsizetype started = text.indexOf(QLatin1String("] Hotkey started: "));
        // The restart is searched for from the place of the first start, so the two lines must
        // come in that order. On Wayland the shortcuts must be bound through the portal too, or
        // the key press would reach nobody.
        return started >= 0 && text.indexOf(QLatin1String("] Hotkey restarted: "), started) >= 0
            && (!m_wayland || text.contains(QLatin1String("] Global shortcuts bound: ")));
    };
    const bool ready = QTest::qWaitFor(
        [&] {
            // A murmela that has ended stops the wait at once instead of after the full minute, so
            // the wait's success alone does not mean it is ready; the check for a running process
            // below has to come first. The tray icon counts only when a panel is there to take it.
            return !isRunning()
                || (hotkeyListens() && (!m_trayHost || m_panel->registeredItems().size() > itemsBefore));
        },
        kLaunchMs);
    if (!isRunning())
        return endedDuringLaunch();
    if (!ready)
        return QStringLiteral(
                   "murmela did not start its hotkey, restart it once and show its tray icon in time; log:\n")
            + log();
    if (const QString failure = waitForStartWindow(); !failure.isEmpty())
        return failure;
    return showField();
}

// What a murmela that ended while starting left: its output, the frames of any crash report it
// wrote and the end of its log, printed in full (a test's failure message is cut short), so that
// a crash seen once in CI can be read from its output.
QString DictationRig::endedDuringLaunch()
{
    const QString ended
        = QStringLiteral("murmela ended during launch (exit %1): %2").arg(m_murmela.exitCode()).arg(output());
    QString details;
    const QDir reports(Paths::logDir() + QStringLiteral("/DiagnosticReports"));
    for (const QFileInfo &report : reports.entryInfoList({QStringLiteral("*.ips")}, QDir::Files, QDir::Name)) {
        QFile file(report.filePath());
        if (file.open(QIODevice::ReadOnly))
            details += QStringLiteral("%1:\n%2\n").arg(report.fileName(), QString::fromUtf8(file.readAll()));
    }
    const QStringList lines = log().split(u'\n');
    details += QStringLiteral("log, last lines:\n") + lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(u'\n');
    qWarning().noquote() << ended << '\n' << details;
    // The short text is what the test reports; the details went to the program's output just
    // above.
    return ended;
}

// The start opens its window when the launch's turn comes, on a loaded machine after the rest is
// ready: a test that went on before would see it come up over the window the test opened.
QString DictationRig::waitForStartWindow()
{
    // The Mind section, or the welcome until onboarding is done; without a tray the dashboard
    // opens before it.
    static const QStringList titles {QStringLiteral("Mind"), QStringLiteral("Welcome to Murmela")};
    const qint64 pid = processId();
    QString active;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!isRunning())
                return true;
            // The first element is the window itself, so its name is the title. It is kept in
            // `active` for the failure message, which then says which window was in front instead.
            const QList<Element> window = m_tree->activeWindowElements(pid);
            active = window.isEmpty() ? QString() : window.first().name;
            return titles.contains(active);
        },
        kLaunchMs);
    if (!isRunning())
        return endedDuringLaunch();
    if (!shown)
        return QStringLiteral("the window the start opens did not become active; active: \"%1\", murmela's windows: %2")
            .arg(active, windowTitles().join(u','));
    // The accessibility bus has already named the window active; X must agree before the field is
    // brought forward over it, or the window manager could still raise murmela's window
    // afterwards.
    return m_wayland ? QString() : waitForFront(pid, QString(), false);
}

// Returns as soon as the process runs, without waiting for its hotkey or window and without a
// field, for tests that watch the start itself or plant a failure in it. The variables given here
// stay with m_murmela until the next prepareHome(), so startAgain(), relaunch() and runBeside()
// use them too, and quit() can recognise a planted kill among them.
QString DictationRig::startOn(const QMap<QString, QString> &environment, const QString &apiBase,
    const QJsonObject &config, const std::optional<StoredAuthTokens> &tokens)
{
    if (const QString failure = prepareHome(apiBase, config, tokens); !failure.isEmpty())
        return failure;
    QProcessEnvironment changed = m_murmela.processEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        changed.insert(it.key(), it.value());
    m_murmela.setProcessEnvironment(changed);
    expectStartNotices();
    m_murmela.start(murmelaExecutable(), QStringList());
    m_judged = false;
    return m_murmela.waitForStarted(kLaunchMs) ? QString()
                                               : QStringLiteral("murmela did not start: ") + m_murmela.errorString();
}

QString DictationRig::startAgain()
{
    if (!m_home)
        return QStringLiteral("no home to start murmela in again");
    quit();
    startMurmela();
    return m_murmela.waitForStarted(kLaunchMs) ? QString()
                                               : QStringLiteral("murmela did not start: ") + m_murmela.errorString();
}

std::optional<QDateTime> DictationRig::keyCaptureReadyAt() const
{
    // "2026-12-19T07:36:44.898Z [INFO] Hotkey restarted: …": the line's own time.
    static const QRegularExpression ready(QStringLiteral("(?:^|\n)(\\S+) \\[\\w+\\] Hotkey restarted: "));
    // Finds the first such line, hence the first restart in this log. The leading group ties the
    // time to the start of a line, since "^" alone matches just the start of the whole text.
    const QRegularExpressionMatch line = ready.match(log());
    if (!line.hasMatch())
        return std::nullopt;
    // For the line above this parses "2026-12-19T07:36:44.898Z", and the final Z makes it a UTC
    // time, comparable with m_releasedAt. A time that does not parse gives no value instead of an
    // invalid one.
    const QDateTime at = QDateTime::fromString(line.captured(1), Qt::ISODateWithMs);
    return at.isValid() ? std::optional(at) : std::nullopt;
}

QString DictationRig::waitForServiceHealth()
{
    static const QRegularExpression failed(QStringLiteral("\\] API health (?:failed|HTTP error|invalid URL) [^\n]*"));
    const auto healthy = [&] { return log().contains(QLatin1String("] API health ok: ")); };
    // The wait's limit is the largest int, nearly 25 days of milliseconds, so in practice it ends
    // with murmela's own verdict in the log or with its process. The last failing line is kept
    // here for the message.
    QRegularExpressionMatch failure;
    (void)QTest::qWaitFor([&] { return !isRunning() || healthy() || (failure = failed.match(log())).hasMatch(); },
        std::numeric_limits<int>::max());
    // Success is looked for first: a log with a failed probe and a later good one counts as
    // healthy.
    if (healthy())
        return {};
    if (failure.hasMatch())
        return QStringLiteral("murmela found its service unhealthy: ") + failure.captured(0);
    return QStringLiteral("murmela ended before it probed its service (exit %1): %2")
        .arg(m_murmela.exitCode())
        .arg(output());
}

bool DictationRig::setTrayHost(bool present)
{
    if (present == m_trayHost)
        return true;
    // The flag changes only after the panel really did, because startInHome() relies on it to
    // decide whether a tray icon must appear. Before prepare() there is no panel, and a change is
    // declined.
    if (!m_panel || !m_panel->setPresent(present))
        return false;
    m_trayHost = present;
    return true;
}

// Runs murmela with the given arguments until it ends by itself and returns its exit code, which
// may well be other than 0. No value means there is no code to speak of, and m_error then says
// why: it could not be set up or started, did not end in time, or crashed.
std::optional<int> DictationRig::runToExit(const QString &apiBase, const QStringList &arguments, bool withField,
    int timeoutMs, const QMap<QString, QString> &environment)
{
    m_error.clear();
    if (const QString failure = prepareHome(apiBase, {}, std::nullopt); !failure.isEmpty()) {
        m_error = failure;
        return std::nullopt;
    }
    QProcessEnvironment changed = m_murmela.processEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        changed.insert(it.key(), it.value());
    m_murmela.setProcessEnvironment(changed);
    if (withField) {
        if (const QString failure = showField(); !failure.isEmpty()) {
            m_error = failure;
            return std::nullopt;
        }
    }
    // m_judged stays true from the quit() inside prepareHome(), so the exit code is the test's to
    // judge, and a later quit() does not report a nonzero one as a fault.
    expectStartNotices();
    m_murmela.start(murmelaExecutable(), arguments);
    if (!m_murmela.waitForStarted(kLaunchMs)) {
        m_error = QStringLiteral("murmela did not start: ") + m_murmela.errorString();
        return std::nullopt;
    }
    const bool ended = QTest::qWaitFor([&] { return !isRunning(); }, timeoutMs);
    // Called for its effect: it moves what the process wrote into m_output.
    output();
    if (!ended) {
        m_error = QStringLiteral("murmela did not end in time");
        return std::nullopt;
    }
    if (m_murmela.exitStatus() != QProcess::NormalExit) {
        m_error = QStringLiteral("murmela crashed");
        return std::nullopt;
    }
    return m_murmela.exitCode();
}

// Starts a second murmela in the same home and environment while the first goes on. The waits here
// block, so objects served by this thread's event loop do not answer until the second process has
// ended or timed out.
std::optional<int> DictationRig::runBeside(const QStringList &arguments)
{
    QProcess second;
    second.setProcessEnvironment(m_murmela.processEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(murmelaExecutable(), arguments);
    if (!second.waitForStarted(kLaunchMs) || !second.waitForFinished(kLaunchMs)) {
        // A second process that hangs is ended here, before its QProcess goes out of scope.
        second.kill();
        second.waitForFinished(kQuitMs);
        return std::nullopt;
    }
    return second.exitStatus() == QProcess::NormalExit ? std::optional(second.exitCode()) : std::nullopt;
}

void DictationRig::kill()
{
    if (m_murmela.state() == QProcess::NotRunning)
        return;
    m_murmela.kill();
    m_murmela.waitForFinished(kQuitMs);
    // The test wanted this end, so quit() must not judge it as a crash.
    m_judged = true;
    readLog();
}

std::optional<int> DictationRig::exitCode() const
{
    if (m_murmela.state() != QProcess::NotRunning || m_murmela.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_murmela.exitCode();
}

void DictationRig::quit()
{
    // Asks first and kills after the time limit, so that murmela can close its files in the usual
    // case. The last wait takes in the killed process and returns at once if it is already gone.
    if (m_murmela.state() != QProcess::NotRunning) {
        m_murmela.terminate();
        if (!m_murmela.waitForFinished(kQuitMs))
            m_murmela.kill();
        m_murmela.waitForFinished(kQuitMs);
    }
    // Ended here, or by the user through its menu before; a kill the test planted
    // (MURMELA_KILL_AT) is no crash of murmela's.
    if (!m_judged && m_murmela.exitStatus() == QProcess::CrashExit
        && m_murmela.processEnvironment().contains(QStringLiteral("MURMELA_KILL_AT")))
        m_judged = true;
    // Covers an exit nobody has looked at yet, whether murmela was ended just above or earlier by
    // itself. The flag is set before judging, so later calls pass over it.
    if (!m_judged) {
        m_judged = true;
        m_quiet.ended(m_murmela);
        if (m_murmela.exitStatus() != QProcess::NormalExit || m_murmela.exitCode() != 0)
            qWarning().noquote() << "murmela's output:" << output();
    }
    readLog();
    output();
    m_field.reset();
    m_gtkField.reset();
    m_xwaylandGtkField.reset();
    for (QProcess *window : {&m_terminal, &m_noText}) {
        if (window->state() == QProcess::NotRunning)
            continue;
        window->terminate();
        if (!window->waitForFinished(kQuitMs))
            window->kill();
        window->waitForFinished(kQuitMs);
    }
    // The other targets' programs are gone, so the rig points at the plain field again, which
    // startInHome() shows next.
    m_target = Target::Field;
}

// Speech played before the recorder listens would lose its first words, so the log must name a
// recording first. Looks at the log from m_pressOffset on, which the caller has to set before the
// key goes down; an older offset would find the previous dictation's line.
QString DictationRig::waitForRecordingThenPlay(const QByteArray &pcm)
{
    static const QRegularExpression started(QStringLiteral("\\] (Recording started \\(|\\[recording_started\\])"));
    const bool recording
        = QTest::qWaitFor([&] { return !isRunning() || logSinceLastPress().contains(started); }, kRecordingStartMs);
    // The wait also ends when murmela does, so both cases are checked before speech is played to
    // nobody.
    if (!recording || !isRunning())
        return QStringLiteral("no recording started after the key went down; log since:\n") + logSinceLastPress();
    return play(pcm);
}

// Returns at once and leaves the release offset and time alone; play() is the one that waits and
// sets them.
void DictationRig::startSpeaking(const QByteArray &pcm)
{
    m_pulse.playSamples(silence(kLeadInMs) + pcm + silence(m_tailMs));
}

QString DictationRig::play(const QByteArray &pcm)
{
    m_pulse.playSamples(silence(kLeadInMs) + pcm + silence(m_tailMs));
    // The bytes turned back into time: at a rate of 16000, 64000 bytes are 2000 ms, to which the
    // silence before and after is added. The wait below allows this long plus some slack.
    const int playMs = int(pcm.size() * 1000 / (kRate * 2)) + kLeadInMs + m_tailMs;
    const bool played = QTest::qWaitFor([&] { return m_pulse.playedOut(); }, playMs + kRecordingStartMs);
    // Taken while the key is still down, so that nothing murmela logs on release can come before
    // the offset. waitForOutcome() and waitForFieldChange() read the log from here.
    m_releaseOffset = logSize();
    m_releasedAt = QDateTime::currentDateTimeUtc();
    return played ? QString() : QStringLiteral("the virtual microphone did not take the speech in time");
}

// With `fromThePress` the speech starts together with the key instead of after the recording's
// start, like a person who talks at once; the beginning then depends on how soon murmela records.
QString DictationRig::dictate(const QByteArray &pcm, bool fromThePress)
{
    m_pressOffset = logSize();
    if (!pressKey(true))
        return QStringLiteral("the keyboard could not press the dictation key");
    const QString played = fromThePress ? play(pcm) : waitForRecordingThenPlay(pcm);
    // The key is let go even when the speech failed, since a key left down would spoil the next
    // press. The speech's failure is returned after that.
    if (!pressKey(false))
        return QStringLiteral("the keyboard could not release the dictation key");
    return played;
}

QString DictationRig::holdWhile(const QByteArray &pcm, const std::function<QString()> &whileHeld)
{
    m_pressOffset = logSize();
    if (!pressKey(true))
        return QStringLiteral("the keyboard could not press the dictation key");
    QString failure = waitForRecordingThenPlay(pcm);
    // Runs with the key still held and the speech played out, and is skipped when there was no
    // recording. play() has already set the release offset, so lines logged during this call are
    // also seen by waitForOutcome().
    if (failure.isEmpty())
        failure = whileHeld();
    if (!pressKey(false))
        return QStringLiteral("the keyboard could not release the dictation key");
    return failure;
}

bool DictationRig::click(const QRect &frame, unsigned int button)
{
    if (!m_wayland)
        return murmela::test::click(frame, button);
    // prepare() makes a FakeInputKeyboard exactly when the desktop is the Wayland one, so the cast
    // matches the object. Before prepare() the pointer is null, which the next line catches along
    // with an empty frame.
    auto *keyboard = static_cast<FakeInputKeyboard *>(m_keyboard.get());
    return keyboard && !frame.isEmpty() && keyboard->click(frame.center(), button);
}

QString DictationRig::dictateHandsFree(const QByteArray &pcm, const QList<unsigned long> &chord)
{
    m_pressOffset = logSize();
    if (!tapChord(chord))
        return QStringLiteral("XTest could not tap the hands-free shortcut");
    // A tap while murmela restarts its key capture (once it finds the microphone working, soon
    // after its start) is not seen, as a person's would not be; like a person, tap again.
    static const QRegularExpression started(QStringLiteral("\\] (Recording started \\(|\\[recording_started\\])"));
    if (!QTest::qWaitFor([&] { return !isRunning() || logSinceLastPress().contains(started); }, kRetapMs)) {
        // Taps again only if the log shows a restart since the first tap. The shortcut toggles, so
        // a second tap without that reason could end a recording that was merely slow to start.
        if (!logSinceLastPress().contains(QLatin1String("Hotkey restarted")) || !tapChord(chord))
            return QStringLiteral("no recording started after the hands-free shortcut; log since:\n")
                + logSinceLastPress();
    }
    const QString played = waitForRecordingThenPlay(pcm);
    if (!played.isEmpty())
        return played;
    // The same shortcut ends the recording. play() has set the release offset just before, so the
    // outcome is looked for from here on.
    if (!tapChord(chord))
        return QStringLiteral("XTest could not tap the hands-free shortcut again");
    return {};
}

QString DictationRig::recordHeld(const QByteArray &pcm, const QList<unsigned long> &chord)
{
    m_pressOffset = logSize();
    // Pressed in the order given, modifiers first if the list has them first, and released below
    // in that same order.
    for (const unsigned long keysym : chord) {
        if (!m_keyboard || !m_keyboard->key(keysym, true))
            return QStringLiteral("XTest could not press the chord");
    }
    const QString played = waitForRecordingThenPlay(pcm);
    for (const unsigned long keysym : chord) {
        if (!m_keyboard->key(keysym, false))
            return QStringLiteral("XTest could not release the chord");
    }
    return played;
}

bool DictationRig::tapChord(const QList<unsigned long> &keysyms)
{
    return m_keyboard && m_keyboard->tapChord(keysyms);
}

bool DictationRig::setField(const QString &text, qint64 start, qint64 length)
{
    TestField *field = targetField();
    return field && field->set(text, start, length);
}

bool DictationRig::copyInTarget(const QString &text, bool secret)
{
    TestField *field = targetField();
    return field && field->copy(text, secret);
}

// Gives the test application behind the current target, or null for the terminal and xlogo, which
// take no commands. setField() and copyInTarget() turn null into false, fieldTextByApplication()
// into an empty string.
TestField *DictationRig::targetField()
{
    switch (m_target) {
    case Target::Field:
    case Target::CrowdedField:
        return m_field.get();
    case Target::GtkEntry:
    case Target::GtkTextView:
        return m_gtkField.get();
    case Target::XwaylandGtkEntry:
        return m_xwaylandGtkField.get();
    case Target::Terminal:
    case Target::NoText:
        break;
    }
    return nullptr;
}

// Asks the field's own program, where fieldText() reads through accessibility as murmela's
// surroundings see it; a test can compare the two.
QString DictationRig::fieldTextByApplication()
{
    TestField *field = targetField();
    return field ? field->text() : QString();
}

// Needs play() to have set the release offset. The first matching line wins, so one call reports
// one dictation.
QString DictationRig::waitForOutcome()
{
    static const QRegularExpression ended(QStringLiteral(
        "\\] (Text delivered to |Text pasted to |Text typed into |Insert failed |Dictation failed: )[^\n]*"));
    QRegularExpressionMatch match;
    // No line in time reads as no outcome.
    (void)QTest::qWaitFor(
        [&] {
            // Matched before the check for a running process, so a last line written just before
            // murmela ended still counts.
            match = ended.match(log(m_releaseOffset));
            return match.hasMatch() || !isRunning();
        },
        kOutcomeMs);
    // Cuts off the "] " that closes the log level: "] Text pasted to X" becomes "Text pasted to
    // X".
    return match.hasMatch() ? match.captured(0).mid(2) : QString();
}

QString DictationRig::fieldText()
{
    if (m_target == Target::NoText)
        return {};
    if (m_target == Target::Terminal) {
        // The file holds what the terminal has received since its program started, so the text of
        // several dictations adds up in it.
        QFile input(m_home->filePath(QStringLiteral("tmp/terminal-input")));
        return input.open(QIODevice::ReadOnly) ? QString::fromUtf8(input.readAll()) : QString();
    }
    const auto focused = m_accessibility->focusedText();
    // Text focused in another process is not the target's and reads as empty, so an empty result
    // can also mean that the target lost the focus.
    return focused && m_targetPid && focused->pid == m_targetPid ? focused->value : QString();
}

QString DictationRig::openFromTray(const QString &label)
{
    const qint64 before = logSize();
    const QStringList items = trayItems();
    if (const QString chosen = chooseInTrayMenu(items.isEmpty() ? QString() : items.last(), label); !chosen.isEmpty())
        return chosen;
    X11Workspace workspace;
    const bool inFront = QTest::qWaitFor(
        [&] {
            const auto front = workspace.frontmost();
            return front && front->pid == processId();
        },
        kTrayWindowMs);
    if (inFront)
        return {};
    // The test's message holds a few hundred characters: what murmela did after the click.
    return QStringLiteral("the %1 window did not come to the front; murmela's windows: %2; logged since the click:\n%3")
        .arg(label, windowTitles().join(u','), log(before).right(600));
}

QStringList DictationRig::windowTitles()
{
    QStringList titles;
    X11Workspace workspace;
    for (const RunningApplication &window : workspace.runningApplications(QStringLiteral("Murmela")))
        if (window.pid == m_murmela.processId())
            titles.append(window.name);
    // Filtered by process id above, because another program with the same window class would be
    // listed too.
    return titles;
}

void DictationRig::expectStartNotices()
{
    // The tips a start gives: the welcome once in a new home, the on-device engine ready, and the
    // key capture allowed.
    for (const char *summary : {"Welcome to Murmela", "Ready", "Accessibility enabled"})
        m_quiet.expectNotice(QString::fromLatin1(summary));
    // What the loopback fake of the account service does not serve, which the real one does: the
    // Mind routes the Mind section a start opens asks for, and the live stream a signed-in
    // dictation tries before it sends the recording (the road these tests take).
    m_quiet.expectError(QStringLiteral("MindClient(404): no route"));
    m_quiet.expectError(QStringLiteral("processHandshake: Unhandled http status code: 404"));
}

void DictationRig::readLog()
{
    // The timer already runs after prepare(), before there is a home with a log in it.
    if (m_home)
        m_quiet.readLog(Paths::logDir() + QStringLiteral("/murmela.log"));
}

QList<FakeNotificationService::Notification> DictationRig::notices() const
{
    return m_notices ? m_notices->received() : QList<FakeNotificationService::Notification>();
}

// Polls by hand every few milliseconds to time the moment the text appears. No value means the
// time ran out, murmela ended or the dictation failed.
std::optional<std::pair<QString, QDateTime>> DictationRig::waitForFieldChange(const QString &before)
{
    const QDeadlineTimer deadline(kOutcomeMs);
    for (int poll = 0; !deadline.hasExpired() && isRunning(); ++poll) {
        const QString now = fieldText();
        if (now != before)
            return std::pair {now, QDateTime::currentDateTimeUtc()};
        // The log less often than the field: reading it must not slow down what is measured.
        if (poll % 25 == 0 && log(m_releaseOffset).contains(QLatin1String("] Dictation failed: ")))
            break;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return std::nullopt;
}

bool DictationRig::clearField()
{
    // The program empties its field first; the wait then covers the delay until accessibility
    // reports it empty too, so that a following wait for a change starts from the right text.
    return setField(QString(), 0, 0) && QTest::qWaitFor([&] { return fieldText().isEmpty(); }, kFocusMs);
}

// The offset counts bytes, as logSize() gives them, not characters. A missing home or file reads
// as an empty log, so callers can poll before murmela has written a line.
QString DictationRig::log(qint64 fromOffset) const
{
    if (!m_home)
        return {};
    QFile file(Paths::logDir() + QStringLiteral("/murmela.log"));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(fromOffset))
        return {};
    return QString::fromUtf8(file.readAll());
}

qint64 DictationRig::logSize() const
{
    // A file that does not exist yet has size 0, so an offset taken then covers the log from its
    // beginning.
    return QFileInfo(Paths::logDir() + QStringLiteral("/murmela.log")).size();
}

QString DictationRig::logSinceLastPress() const
{
    return log(m_pressOffset);
}

QList<HistoryEntry> DictationRig::history() const
{
    QList<HistoryEntry> rows;
    SQLiteConnection database(QStringLiteral("rig history reader"));
    // Opened for reading only, as murmela may have the same database open. Without a readable
    // database the history is empty.
    if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
        return rows;
    // Newest first, so the latest dictation is the first entry. The numbers below follow the order
    // of the columns here and must change with it; cloud_id may be missing and is read as
    // optional.
    database.query("SELECT id, engine, app_name, raw_text, polished_text, cloud_id FROM history ORDER BY id DESC", {},
        [&](const SQLiteRow &row) {
            HistoryEntry entry;
            entry.id = row.int64(0);
            entry.engine = row.text(1);
            entry.appName = row.text(2);
            entry.rawText = row.text(3);
            entry.polishedText = row.text(4);
            entry.cloudId = row.optionalText(5);
            rows.append(entry);
        });
    return rows;
}

QStringList DictationRig::voiceRecordings() const
{
    if (!m_home)
        return {};
    const QDir folder(m_home->filePath(QStringLiteral(".murmela/voice")));
    QStringList paths;
    // QDir::Time alone lists the newest first; reversed, the oldest comes first and the latest
    // recording last.
    for (const QString &name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Time | QDir::Reversed))
        paths.append(folder.filePath(name));
    return paths;
}

QStringList DictationRig::keptRecordings() const
{
    if (!m_home)
        return {};
    // The temporary folder itself and the recordings folders of data folders within it.
    const QDir temporary(m_home->filePath(QStringLiteral("tmp")));
    QStringList folders {temporary.path()};
    // Looks one level down, in folders whose names start with "murmela-"; deeper ones are not
    // searched.
    for (const QString &name : temporary.entryList({QStringLiteral("murmela-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(temporary.filePath(name));
    QStringList paths;
    for (const QString &path : folders) {
        const QDir folder(path);
        for (const QString &name : folder.entryList({QStringLiteral("murmela-*.wav")}, QDir::Files))
            paths.append(folder.filePath(name));
    }
    return paths;
}

QString DictationRig::output()
{
    // Reading empties the process's buffer, so the text is gathered in m_output and the whole of
    // it returned each time. prepareHome() clears it for the next murmela.
    if (m_murmela.isOpen())
        m_output += m_murmela.readAll();
    return QString::fromLocal8Bit(m_output);
}

bool DictationRig::restartPortalBackend(const std::function<bool()> &whileGone)
{
    // On the X desktop this is false without asking the session, since no portal runs there.
    return m_wayland && m_desktop->restartPortalBackend(whileGone);
}

bool DictationRig::killPortal()
{
    return m_wayland && m_desktop->killPortal();
}

bool DictationRig::forgetDesktopShortcuts()
{
    // The X desktop keeps no such shortcuts, so there is nothing to forget and that counts as
    // done.
    if (!m_wayland)
        return true;
    // Plasma's portal names the component after the session's token.
    const auto call = [](const QString &method, const QStringList &actionId) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
            QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), method);
        message << actionId;
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    };
    const QDBusMessage actions = call(QStringLiteral("allActionsForComponent"), {QStringLiteral("murmela_shortcuts")});
    if (actions.type() != QDBusMessage::ReplyMessage)
        return false;
    bool forgotten = true;
    // Each entry is an action's full id, handed back as it came. The call stands before "&&
    // forgotten" so that one failure does not keep the remaining actions from being unregistered.
    // A reply without arguments gives an empty list.
    for (const QStringList &actionId : qdbus_cast<QList<QStringList>>(actions.arguments().value(0)))
        forgotten = call(QStringLiteral("unRegister"), actionId).type() == QDBusMessage::ReplyMessage && forgotten;
    return forgotten;
}

bool DictationRig::pressKey(bool down)
{
    // The default dictation key: Right Ctrl, or on Wayland Ctrl+Alt+Space, let go of as pressed.
    static const QList<unsigned long> x11 {XK_Control_R};
    static const QList<unsigned long> wayland {XK_Control_L, XK_Alt_L, XK_space};
    const QList<unsigned long> &keys = m_wayland ? wayland : x11;
    bool ok = m_keyboard != nullptr;
    // Stops at the first key that fails, and without a keyboard, as before prepare(), sends
    // nothing and returns false.
    for (const unsigned long keysym : keys)
        ok = ok && m_keyboard->key(keysym, down);
    return ok;
}

} // namespace murmela::test
