#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTimer>

#include "account/AuthTokenStorage.h"
#include "storage/HistoryEntry.h"
#include "support/DesktopSession.h"
#include "support/FakeNotificationService.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/PulseAudioServer.h"
#include "support/QuietDay.h"
#include "support/TempHome.h"
#include "support/TestKeyboard.h"

namespace murmela {
class AtspiAccessibility;
}

namespace murmela::test {

class AccessibleTree;

// A speech file of Debian's pocketsphinx-testdata and the words spoken in it.
struct Speech
{
    QString path;
    QString spoken;

    static Speech goForward();
    static Speech amiable();
    // Its samples as 16 kHz mono s16le (a raw file as it is, a WAV file without its header);
    // empty when the file cannot be read (pocketsphinx-testdata missing).
    QByteArray samples() const;
};

// Everything the real application dictates on, each part its own: a PulseAudio server whose default
// input is a virtual microphone, a desktop (Xvfb, private session bus, AT-SPI, openbox) with a
// stand-in panel for the tray, the test field application focused, and the murmela executable in a
// fresh home. Make it in main() before the application object (see MURMELA_DICTATION_RIG_MAIN).
class DictationRig final
{
public:
    static constexpr int kRate = 16000;

    // Where a dictation goes: the Qt test field (shown at each launch), its field amid 3,000
    // accessible labels, the GTK 3 entry and text view, xterm, and xlogo (a window without text);
    // on Wayland the Qt field and the GTK ones are native Wayland clients, XwaylandGtkEntry is
    // the GTK entry on Xwayland, and the terminal is sakura, a native Wayland one. The others
    // start on first use and end with the launch.
    enum class Target { Field, CrowdedField, GtkEntry, GtkTextView, Terminal, NoText, XwaylandGtkEntry };
    // X11: Xvfb and openbox, keys through XTEST. KWin: KWin on Wayland with Xwayland and the desktop
    // portal (murmela binds its keys there), keys through KWin's fake input.
    enum class Desktop { x11, kwinWayland };

    explicit DictationRig(Desktop desktop = Desktop::x11);
    ~DictationRig();

    DictationRig(const DictationRig &) = delete;
    DictationRig &operator=(const DictationRig &) = delete;

    // Once the application object exists: the accessibility bus up and on, XTEST there, the panel
    // on the bus. The reason when not, else empty.
    QString prepare();

    // A fresh home with `config` merged over the keys the rig sets (API base at `apiBase`) and
    // `tokens` as the stored session; murmela started there, its tray icon registered and the
    // window its start opens (the Mind section, or the welcome of a first run) shown and
    // active, then the field shown and focused. Someone who dictates is past the first run and has let murmela
    // use the microphone before, unless `firstRun`. The reason when any of it fails, else empty.
    QString launch(const QString &apiBase, const QJsonObject &config = {},
        const std::optional<StoredAuthTokens> &tokens = std::nullopt, bool firstRun = false);
    // murmela ended and started again in the home of the last launch, with what it left there,
    // as launch() starts it. The reason when it fails, else empty.
    QString relaunch();
    // As relaunch(), but murmela is killed (SIGKILL) where it stands instead of ended.
    QString relaunchAfterKill();
    // A second murmela run with `arguments` in the running one's home and environment (it hands
    // them to the running copy), waited for until it ends; its exit code, or none when it did not
    // end in time.
    std::optional<int> runBeside(const QStringList &arguments);
    // murmela started as launch() starts it, but on another desktop's session: `environment` set
    // over the rig's, with `tokens` as the stored session, and waited for only until it runs. The
    // reason when it did not start, else empty.
    QString startOn(const QMap<QString, QString> &environment, const QString &apiBase, const QJsonObject &config = {},
        const std::optional<StoredAuthTokens> &tokens = std::nullopt);
    // murmela ended and started again in the home and environment of the last start, waited for
    // only until it runs, as startOn() starts it. The reason when it did not start, else empty.
    QString startAgain();
    // When the log says the key capture is ready (its restart after the launch's permission check).
    std::optional<QDateTime> keyCaptureReadyAt() const;
    // Waits until murmela's log says how its probe of the service ended: empty once it found the
    // service healthy, else the failure it logged, or that murmela ended. No bound of its own:
    // the probe ends by its own time limit however slow the start before it, and the test's time
    // limit ends a murmela that never probes.
    QString waitForServiceHealth();
    // murmela started with `arguments` in a fresh home (after the field is shown and focused, with
    // `withField`) and waited for until it ends by itself; its exit status, or none when it did not
    // end in time or crashed (errorString() says which). `environment` is set over the rig's own.
    std::optional<int> runToExit(const QString &apiBase, const QStringList &arguments, bool withField, int timeoutMs,
        const QMap<QString, QString> &environment = {});
    // The WM_CLASS class of the test field from the next launch on (default "MurmelaTestField";
    // "Code" is an application the insertion pastes into).
    void setFieldClass(const QString &windowClass) { m_fieldClass = windowClass; }
    // Whether the desktop has a tray from the next launch on (default yes); without one, murmela
    // opens its dashboard at start too (the Mind section comes in front of it). False when the
    // panel's name could not be changed.
    bool setTrayHost(bool present);
    // The home of the last launch, with its temporary folder "tmp".
    QString homePath(const QString &relative = {}) const { return m_home ? m_home->filePath(relative) : QString(); }
    // On Wayland, clears the keys KWin keeps for murmela's shortcuts from the launches before, as a
    // person may in the desktop's shortcut settings: the next launch binds the keys it proposes.
    // False when KWin would not.
    bool forgetDesktopShortcuts();
    // On Wayland, the desktop portal's Plasma backend killed and started again once `whileGone`
    // (where given) has returned true; true once it is back on the bus.
    bool restartPortalBackend(const std::function<bool()> &whileGone = {});
    // On Wayland, the desktop portal killed, activatable on the bus from then on: murmela is to
    // start it again. True once it is gone.
    bool killPortal();
    // Ends murmela as a session would and keeps its log readable until the next launch.
    void quit();
    // Variables set over the rig's environment for murmela alone (not the copies run beside it)
    // from the next launch, relaunch or startAgain() on; empty: none.
    void setLaunchEnvironment(const QMap<QString, QString> &environment) { m_launchEnvironment = environment; }
    // How the last murmela ended, once it has: its exit code, or none when a signal ended it.
    std::optional<int> exitCode() const;
    // Ends murmela at once with SIGKILL, as a crash would: nothing of it runs on the way out.
    // Its home stays for relaunch().
    void kill();
    // Ends murmela and lets go of what needs the application object; call before it goes.
    void shutDown();

    // Holds the default dictation key (Right Ctrl; on Wayland Ctrl+Alt+Space), plays `pcm` into the
    // microphone once the recording has started (with `fromThePress` at once: speech from the
    // instant of the press; with silence around it) and releases the key after the last sample.
    // The reason when a step did not happen in time, else empty.
    QString dictate(const QByteArray &pcm, bool fromThePress = false);
    // The quiet played after each `pcm` before the key goes up (500 ms unless set): 0 lets the key
    // go at the last sample, for a release point the speech itself ends with.
    void setTailMs(int ms) { m_tailMs = ms; }
    // Holds `chord` (X keysyms, pressed in order), plays `pcm` once the recording has started and
    // lets the keys go in the same order, modifiers first, as a person lets go of a chord. The
    // reason when a step did not happen in time, else empty.
    QString recordHeld(const QByteArray &pcm, const QList<unsigned long> &chord);
    // Holds the default dictation key, plays `pcm` once the recording has started, then does
    // `whileHeld` (its reason when it failed, else empty) and releases the key. The reason when a
    // step did not happen in time, else empty.
    QString holdWhile(const QByteArray &pcm, const std::function<QString()> &whileHeld);
    // A click of the desktop's pointer in the middle of `frame` (on Wayland through the
    // compositor's fake input), with the left button unless another (3: the right one) is asked for.
    bool click(const QRect &frame, unsigned int button = 1);
    // Presses or releases one key (an X keysym) on the desktop's keyboard.
    bool key(unsigned long keysym, bool down) { return m_keyboard && m_keyboard->key(keysym, down); }
    // Taps Right Ctrl+Space's like chord: `keysyms` (X keysyms, modifiers first) down, then up.
    bool tapChord(const QList<unsigned long> &keysyms);
    // A hands-free dictation: taps `chord`, plays `pcm` once the recording has started and taps
    // `chord` again after the last sample. The reason when a step did not happen, else empty.
    QString dictateHandsFree(const QByteArray &pcm, const QList<unsigned long> &chord);
    // Plays `pcm` into the microphone with silence around it, as a person speaks into it, and
    // waits until its last sample went in. The reason when it did not in time, else empty.
    QString speak(const QByteArray &pcm) { return play(pcm); }
    // Starts playing `pcm` as speak() does and returns at once; spoken() tells when its last
    // sample went in.
    void startSpeaking(const QByteArray &pcm);
    bool spoken() const { return m_pulse.playedOut(); }
    // Shows `text` in the test field with [start, start + length) selected.
    bool setField(const QString &text, qint64 start, qint64 length);
    // The target application copies `text`, marked as a password when `secret`.
    bool copyInTarget(const QString &text, bool secret = false);
    // When the key went up in the last dictate().
    QDateTime releasedAt() const { return m_releasedAt; }
    // The log line that ended the last dictation ("Text delivered to …", "Text pasted to …", "Text
    // typed into …", "Insert failed …" or "Dictation failed: …"), waited for; empty when none came
    // in time.
    QString waitForOutcome();

    // Brings `target` forward: focused, its window the window manager's active one. The reason
    // when not, else empty.
    QString focus(Target target);
    // What the target holds as it tells itself: the focused field's text over AT-SPI once it is
    // the target's (empty when it is not), or what the program in the terminal read.
    QString fieldText();
    // The desktop as its compositor shows it (KWin only); null with the reason in `error` when not.
    QImage screenshot(QString *error) const { return m_desktop ? m_desktop->captureScreen(error) : QImage(); }
    // The URLs the desktop's portal opened for the user (its shortcut settings, say).
    QStringList openedUrls() const { return m_desktop ? m_desktop->openedUrls() : QStringList(); }
    // The titles of murmela's top-level windows on the desktop.
    QStringList windowTitles();
    // Chooses `label` in the tray's menu and waits until one of murmela's windows is in front;
    // empty when it is, else why not, with what murmela logged since the click.
    QString openFromTray(const QString &label);
    // The notices murmela sent to the desktop.
    QList<FakeNotificationService::Notification> notices() const;
    // Each launch is a quiet day (QuietDay): a notice, an [ERROR] line of the log or a quit with a
    // status other than 0 fails the program, naming the test it came in, unless that test
    // expects it here.
    void expectNotice(const QString &summary) { m_quiet.expectNotice(summary); }
    void expectError(const QString &text) { m_quiet.expectError(text); }
    // The program's exit status `status`, failed when the quiet day found anything.
    int judged(int status) { return m_quiet.judged(status); }
    // The text as the field application itself has it, to tell a lost focus from a lost insertion.
    QString fieldTextByApplication();
    // Polls the field every few milliseconds until its text differs from `before`; the new text
    // and when it was first seen. None when the last dictation failed or nothing came in time.
    std::optional<std::pair<QString, QDateTime>> waitForFieldChange(const QString &before);
    bool clearField();

    // The log of this home from byte `fromOffset` on, and from the last press of the key on.
    QString log(qint64 fromOffset = 0) const;
    QString logSinceLastPress() const;
    // How far the log of this home reaches now, as an offset for log().
    qint64 logSize() const;
    // The history table, newest first, read without writing to the file.
    QList<HistoryEntry> history() const;
    // WAV files murmela left in its temporary folder and the recordings folders there.
    QStringList keptRecordings() const;
    // The recordings the voice library keeps, oldest first.
    QStringList voiceRecordings() const;
    // Whether murmela still runs, and what it wrote to stdout/stderr (for failure messages).
    bool isRunning() const { return m_murmela.state() == QProcess::Running; }
    // murmela's process id while it runs (its accessible application and windows carry it).
    qint64 processId() const { return m_murmela.processId(); }
    // The bus names of the tray items registered with the rig's panel, the last launch's last.
    QStringList trayItems() const { return m_panel ? m_panel->registeredItems() : QStringList(); }
    QString output();

    QString errorString() const { return m_error; }

private:
    QString prepareHome(const QString &apiBase, const QJsonObject &config,
        const std::optional<StoredAuthTokens> &tokens, bool firstRun = false);
    // murmela started in the home with the launch's variables over the rig's environment.
    void startMurmela();
    QString startInHome();
    void startField();
    QString showField();
    TestField *targetField();
    QString waitForFront(qint64 pid, const QString &appId, bool accessible, bool onX = false);
    QString waitForStartWindow();
    QString endedDuringLaunch();
    QString startWaylandTerminal(const QString &shell);
    QString startWindow(QProcess &process, const QString &program, const QStringList &arguments, const QString &appId);
    bool pressKey(bool down);
    QString waitForRecordingThenPlay(const QByteArray &pcm);
    QString play(const QByteArray &pcm);
    void readLog();
    void expectStartNotices();

    PulseAudioServer m_pulse {kRate, 1};
    QString m_error;
    std::unique_ptr<DesktopSession> m_desktop;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<FakeStatusNotifierWatcher> m_panel;
    std::unique_ptr<FakeNotificationService> m_notices;
    QuietDay m_quiet;
    std::unique_ptr<QTimer> m_logWatch;
    std::unique_ptr<TestKeyboard> m_keyboard;
    const bool m_wayland;
    std::unique_ptr<TestField> m_xwaylandGtkField;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestField> m_field;
    QString m_fieldClass;
    bool m_trayHost = true;
    std::unique_ptr<TestField> m_gtkField;
    QProcess m_terminal;
    QProcess m_noText;
    Target m_target = Target::Field;
    qint64 m_targetPid = 0;
    QProcess m_murmela;
    QMap<QString, QString> m_launchEnvironment;
    // Whether the quiet day has seen how the last murmela ended (or it ended as the test wanted).
    bool m_judged = true;
    QByteArray m_output;
    qint64 m_pressOffset = 0;
    qint64 m_releaseOffset = 0;
    int m_tailMs = 500;
    QDateTime m_releasedAt;
};

} // namespace murmela::test

// main() of a program on the rig: a service that cannot start fails it with the reason.
#define MURMELA_DICTATION_RIG_MAIN(TestObject) MURMELA_DICTATION_RIG_MAIN_ON(TestObject, x11)
#define MURMELA_DICTATION_RIG_MAIN_ON(TestObject, desktopKind)                                                         \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        murmela::test::DictationRig rig(murmela::test::DictationRig::Desktop::desktopKind);                            \
        if (!rig.errorString().isEmpty()) {                                                                            \
            qCritical("FAIL: the dictation rig did not start: %s", qPrintable(rig.errorString()));                     \
            return 1;                                                                                                  \
        }                                                                                                              \
        QApplication app(argc, argv);                                                                                  \
        if (const QString failure = rig.prepare(); !failure.isEmpty()) {                                               \
            qCritical("FAIL: the dictation rig did not start: %s", qPrintable(failure));                               \
            return 1;                                                                                                  \
        }                                                                                                              \
        murmela::test::settleTestEnvironment();                                                                        \
        TestObject test(rig);                                                                                          \
        const int status = QTest::qExec(&test, argc, argv);                                                            \
        rig.shutDown();                                                                                                \
        return rig.judged(status);                                                                                     \
    }
