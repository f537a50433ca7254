#include "faults/RigActions.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "account/AuthTokenStorage.h"
#include "base/Paths.h"
#include "storage/SQLiteConnection.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

namespace murmela::test {

namespace {

// How long an action's outcome may take to show once it was done; a fault may leave none.
constexpr int kSettleMs = 8000;
// How long what an action leaves in place before the count may take to be stored.
constexpr int kStoredMs = 20000;

QStringList storedCopies()
{
    QStringList texts;
    SQLiteConnection database(QStringLiteral("fault walker clipboard reader"));
    if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
        return texts;
    database.query("SELECT text FROM clipboard_entries", {}, [&](const SQLiteRow &row) { texts.append(row.text(0)); });
    return texts;
}

bool containsText(const QStringList &rows, const QString &text)
{
    return std::any_of(rows.begin(), rows.end(), [&](const QString &row) { return row.contains(text); });
}

// An action whose work is one text, put where murmela keeps it the same way as the text kept
// before it and the one of the try after it.
class TextAction : public RigAction
{
public:
    // The texts before the action, of it and of the try after it; what a text not kept is called.
    struct Texts
    {
        QString before;
        QString work;
        QString later;
        QString missing;
    };
    TextAction(DictationRig &rig, const FakeService &service, Texts texts)
        : RigAction(rig, service)
        , m_texts(std::move(texts))
    {
    }

    QString perform() override { return put(m_texts.work); }
    bool beforeKept() override { return holds(m_texts.before); }
    bool workKept() override { return holds(m_texts.work); }
    QString again() override { return putAndWait(m_texts.later, m_texts.missing); }

protected:
    QString prepare() override
    {
        return putAndWait(m_texts.before, QStringLiteral("the first one ") + m_texts.missing);
    }
    // Puts `text` where it is kept, waiting for it as settle() does.
    virtual QString put(const QString &text) = 0;
    virtual bool holds(const QString &text) const = 0;

private:
    QString putAndWait(const QString &text, const QString &missing)
    {
        return storedAfter(
            put(text), [&] { return holds(text); }, missing);
    }

    const Texts m_texts;
};

// A copy made in the GTK target application, captured into the clipboard history.
class ClipboardCapture final : public TextAction
{
public:
    ClipboardCapture(DictationRig &rig, const FakeService &service)
        : TextAction(rig, service,
            {QStringLiteral("Harbour parking code 4411"), QStringLiteral("Ferry to Hvar at nine"),
                QStringLiteral("Ticket office opens at eight"), QStringLiteral("was not captured")})
    {
    }
    QString name() const override { return QStringLiteral("clipboard"); }

protected:
    QString put(const QString &text) override
    {
        if (const QString focused = m_rig.focus(DictationRig::Target::GtkEntry); !focused.isEmpty())
            return focused;
        if (!m_rig.copyInTarget(text))
            return QStringLiteral("the target did not copy");
        settle([&] { return holds(text); });
        return {};
    }
    bool holds(const QString &text) const override { return storedCopies().contains(text); }
};

// The theme chosen on the Appearance page of the settings window.
class ThemeChange final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("theme"); }

    QString perform() override { return choose(QStringLiteral("Dark"), QStringLiteral("dark")); }
    bool beforeKept() override
    {
        return addressKept() && storedConfig().value(QStringLiteral("auto_polish_enabled")).toBool(true) == false;
    }
    bool workKept() override { return storedConfig().value(QStringLiteral("ui_theme")) == QStringLiteral("dark"); }
    QString again() override
    {
        if (const QString failure = choose(QStringLiteral("Medium"), QStringLiteral("medium")); !failure.isEmpty())
            return failure;
        return storedConfig().value(QStringLiteral("ui_theme")) == QStringLiteral("medium")
            ? QString()
            : QStringLiteral("not stored");
    }

protected:
    QJsonObject config() const override
    {
        return {{QStringLiteral("ui_theme"), QStringLiteral("light")}, {QStringLiteral("auto_polish_enabled"), false}};
    }

private:
    QString choose(const QString &card, const QString &raw)
    {
        if (!m_rig.windowTitles().contains(QStringLiteral("Settings"))) {
            if (!openFromTray(QStringLiteral("Settings…")) || !waitForActiveWindow(QStringLiteral("Settings")))
                return QStringLiteral("the settings window did not open");
        }
        if (!clickNamed(QStringLiteral("Appearance")))
            return QStringLiteral("no Appearance page");
        if (!clickNamed(card))
            return QStringLiteral("no theme card ") + card;
        settle([&] { return storedConfig().value(QStringLiteral("ui_theme")) == raw; });
        return {};
    }
};

// The note kept before a notes action, saved from a link.
const QString kNoteBefore = QStringLiteral("Renew the parking permit");

// A note saved from a murmela://notes/save link, allowed in the question it asks.
class LinkNote final : public TextAction
{
public:
    LinkNote(DictationRig &rig, const FakeService &service)
        : TextAction(rig, service,
            {kNoteBefore, QStringLiteral("Call the piano tuner"), QStringLiteral("Return the library books"),
                QStringLiteral("was not saved")})
    {
    }
    QString name() const override { return QStringLiteral("link-note"); }

protected:
    QString put(const QString &text) override { return saveNoteFromLink(text); }
    bool holds(const QString &text) const override { return containsText(storedNotes(), text); }
};

// A note typed in the notes window: a new note, its title and its body.
class TypedNote final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("typed-note"); }

    QString perform() override { return typeNote(QStringLiteral("pears"), QStringLiteral("ripe ones")); }
    bool beforeKept() override { return containsText(storedNotes(), kNoteBefore); }
    bool workKept() override { return storedNotes().contains(QStringLiteral("pears|ripe ones")); }
    QString again() override
    {
        return storedAfter(
            typeNote(QStringLiteral("figs"), QStringLiteral("dried")),
            [&] { return storedNotes().contains(QStringLiteral("figs|dried")); }, QStringLiteral("not saved"));
    }

protected:
    QString prepare() override
    {
        return storedAfter(
            saveNoteFromLink(kNoteBefore), [&] { return containsText(storedNotes(), kNoteBefore); },
            QStringLiteral("the first note was not saved"));
    }

private:
    static bool isTitleField(const Element &e)
    {
        return e.editable && !e.multiLine && e.name == QStringLiteral("Title");
    }
    static bool isBodyField(const Element &e) { return e.editable && e.multiLine; }

    QString typeNote(const QString &title, const QString &body)
    {
        if (const QString opened = shown(QStringLiteral("Notes"), QStringLiteral("Notes")); !opened.isEmpty())
            return opened;
        const std::optional<Element> newNote = waitForNamed(QStringLiteral("New Note"));
        if (!newNote || !click(newNote->frame))
            return QStringLiteral("no New Note button");
        const std::optional<Element> emptyTitle
            = waitFor([](const Element &e) { return isTitleField(e) && e.text.isEmpty(); });
        // No new note to type into is no finding where the window says why.
        if (!emptyTitle)
            return windowSaysWhy() ? QString() : QStringLiteral("New Note made no note to type into");
        if (!click(emptyTitle->frame) || !waitUntilFocused(*emptyTitle) || !type(title))
            return QStringLiteral("the title could not be typed");
        const std::optional<Element> bodyField = waitFor(isBodyField);
        if (!bodyField || !click(bodyField->frame) || !waitUntilFocused(*bodyField) || !type(body)
            || !waitUntilReads(*bodyField, body))
            return QStringLiteral("the body could not be typed");
        settle([&] { return storedNotes().contains(title + u'|' + body); });
        return {};
    }
};

// Copies captured into the clipboard history, then one saved as a note from the Clipboard window.
// The copy stays in the history whatever became of the note.
class ClipboardNote final : public TextAction
{
public:
    ClipboardNote(DictationRig &rig, const FakeService &service)
        : TextAction(rig, service, kTexts)
    {
    }
    QString name() const override { return QStringLiteral("clipboard-note"); }
    bool beforeKept() override
    {
        const QStringList copies = storedCopies();
        return TextAction::beforeKept() && copies.contains(kTexts.work) && copies.contains(kTexts.later);
    }

protected:
    QString prepare() override
    {
        if (const QString focused = m_rig.focus(DictationRig::Target::GtkEntry); !focused.isEmpty())
            return focused;
        for (const QString &text : {kTexts.before, kTexts.work, kTexts.later}) {
            if (!m_rig.copyInTarget(text))
                return QStringLiteral("the target did not copy");
            if (!QTest::qWaitFor([&] { return storedCopies().contains(text); }, kStoredMs))
                return QStringLiteral("a copy was not captured");
        }
        return TextAction::prepare();
    }
    QString put(const QString &text) override
    {
        if (const QString opened = shown(QStringLiteral("Clipboard"), QStringLiteral("Clipboard History"));
            !opened.isEmpty())
            return opened;
        if (!clickRow(text))
            return QStringLiteral("no row of the copy");
        if (!pressNamed(QStringLiteral("Save as note")))
            return QStringLiteral("no Save as note button");
        settle([&] { return holds(text); });
        return {};
    }
    bool holds(const QString &text) const override { return containsText(storedNotes(), text); }

private:
    inline static const Texts kTexts {QStringLiteral("Locker number 212"), QStringLiteral("Gate closes at 21:40"),
        QStringLiteral("Bring the blue folder"), QStringLiteral("was not saved as a note")};
};

// A text typed in a window and sent, whose form murmela keeps in the defaults file before it
// leaves, to a service that has no answer for it: kept there, or delivered.
class WindowSend final : public TextAction
{
public:
    struct Form
    {
        QString name; // the action's
        QString window; // the window's title and its tray item
        QString opening; // pressed once the window opened; empty: nothing
        std::function<bool(const Element &)> field;
        QString button;
        QString path; // of the request
    };
    WindowSend(DictationRig &rig, const FakeService &service, Form form, const Texts &texts)
        : TextAction(rig, service, texts)
        , m_form(std::move(form))
        , m_before(texts.before)
    {
    }
    QString name() const override { return m_form.name; }

protected:
    std::optional<StoredAuthTokens> tokens() const override { return signedIn(); }
    QString prepare() override
    {
        // The service heard the runs before this one too.
        m_heardBefore = m_service.requests().size();
        if (const QString failure = TextAction::prepare(); !failure.isEmpty())
            return failure;
        // The field's draft holds it only until the action types over it.
        return QTest::qWaitFor([&] { return delivered(m_before); }, kStoredMs)
            ? QString()
            : QStringLiteral("the first one did not reach the service");
    }
    QString put(const QString &text) override
    {
        const bool opening = !m_rig.windowTitles().contains(m_form.window);
        if (const QString opened = shown(m_form.window, m_form.window); !opened.isEmpty())
            return opened;
        if (opening && !m_form.opening.isEmpty() && !pressNamed(m_form.opening))
            return QStringLiteral("no ") + m_form.opening;
        const std::optional<Element> field = waitFor(m_form.field);
        if (!field || !focus(*field) || !replaceText(*field, text))
            return QStringLiteral("the text could not be typed");
        if (!pressNamed(m_form.button))
            return QStringLiteral("no ") + m_form.button + QStringLiteral(" button");
        settle([&] { return delivered(text); });
        return {};
    }
    bool holds(const QString &text) const override
    {
        QFile file(m_rig.homePath(QStringLiteral(".config/Murmela/defaults.json")));
        return (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text)) || delivered(text);
    }

private:
    // Whether the service heard `text` in this run.
    bool delivered(const QString &text) const
    {
        const QList<RecordedRequest> heard = m_service.requests().mid(m_heardBefore);
        return std::any_of(heard.begin(), heard.end(), [&](const RecordedRequest &request) {
            return request.method == "POST" && request.path == m_form.path
                && QString::fromUtf8(request.body).contains(text);
        });
    }

    const Form m_form;
    const QString m_before;
    qsizetype m_heardBefore = 0;
};

// The account signed in from the sign-in window a murmela://login link opens: the tokens written.
class SignIn final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("sign-in"); }

    QString perform() override { return signIn(); }
    bool beforeKept() override { return addressKept(); }
    bool workKept() override
    {
        const std::optional<StoredAuthTokens> tokens = AuthTokenStorage::readFile();
        return tokens && tokens->refreshToken == QStringLiteral("refresh-walker");
    }
    QString again() override
    {
        // Signed out by hand first when the fault left it signed in, as a person would try again.
        AuthTokenStorage::deleteFile();
        if (m_rig.relaunch().size() > 0)
            return QStringLiteral("no start signed out");
        if (const QString failure = signIn(); !failure.isEmpty())
            return failure;
        return workKept() ? QString() : QStringLiteral("the tokens were not written");
    }

private:
    QString signIn()
    {
        if (m_rig.runBeside({QStringLiteral("murmela://login")}) != 0)
            return QStringLiteral("the link was not handed over");
        const auto field = [](const QString &name) {
            return [name](const Element &e) { return e.editable && e.enabled && e.name == name; };
        };
        const std::optional<Element> email = waitFor(field(QStringLiteral("E-mail")));
        if (!email || !focus(*email) || !typeInto(*email, QStringLiteral("walker@example.org")))
            return QStringLiteral("the e-mail could not be typed");
        // The password field reads nothing back: focused and typed into, as a person does.
        const std::optional<Element> password = waitFor(field(QStringLiteral("Password")));
        if (!password || !focus(*password) || !type(QStringLiteral("pw")))
            return QStringLiteral("the password could not be typed");
        // The login window's button, the one below its password field: the Mind window behind
        // it has a "Sign in" of its own.
        std::optional<Element> submit;
        for (const Element &e : elements()) {
            if (e.name == QStringLiteral("Sign in") && e.frame.top() >= password->frame.bottom()
                && e.frame.left() < password->frame.right() && e.frame.right() > password->frame.left()
                && (!submit || e.frame.top() < submit->frame.top()))
                submit = e;
        }
        if (!submit || !m_tree.press(*submit))
            return QStringLiteral("no Sign in button below the password");
        settle([&] { return workKept(); });
        return {};
    }
};

// An action that adds one to what murmela keeps of its kind, spoken from the rig's speech: one
// before it, one of it and one of the try after it.
class CountedAction : public RigAction
{
public:
    // What one not kept is called.
    CountedAction(DictationRig &rig, const FakeService &service, const QString &missing)
        : RigAction(rig, service)
        , m_missing(missing)
    {
    }

    QString perform() override { return add(); }
    bool beforeKept() override { return m_before >= 1 && kept() >= m_before; }
    bool workKept() override { return kept() > m_before; }
    QString again() override
    {
        const int before = kept();
        return storedAfter(
            add(), [&] { return kept() > before; }, m_missing);
    }

protected:
    QString prepare() override
    {
        if (m_speech.isEmpty())
            return QStringLiteral("no speech to play (pocketsphinx-testdata missing)");
        if (const QString failure = storedAfter(
                add(), [&] { return kept() == 1; }, QStringLiteral("the first one ") + m_missing);
            !failure.isEmpty())
            return failure;
        m_before = kept();
        return {};
    }
    // Adds one, waiting for it as settle() does.
    virtual QString add() = 0;
    // How many are kept whole.
    virtual int kept() const = 0;

    // The shorter of the rig's speech files: three a run.
    const QByteArray m_speech = Speech::goForward().samples();

private:
    const QString m_missing;
    int m_before = 0;
};

// A dictation on the on-device engine, kept in the voice library with its recording.
class VoiceDictation final : public CountedAction
{
public:
    VoiceDictation(DictationRig &rig, const FakeService &service)
        : CountedAction(rig, service, QStringLiteral("was not kept"))
    {
    }
    QString name() const override { return QStringLiteral("voice-library"); }

protected:
    // The ready items, as many as have their recording whole: one a failed write cut short is
    // not kept, so that a notice must say what became of it.
    int kept() const override { return std::min(readyItems(), wholeRecordings()); }
    QString add() override
    {
        const int before = readyItems();
        if (const QString dictated = m_rig.dictate(m_speech); !dictated.isEmpty())
            return dictated;
        m_rig.waitForOutcome();
        settle([&] { return readyItems() > before; });
        return {};
    }

private:
    int wholeRecordings() const
    {
        // The rig plays half a second of silence after the speech and lets the key go after it;
        // the capture may lag behind the player by a part of that.
        const QStringList recordings = m_rig.voiceRecordings();
        return int(std::count_if(
            recordings.begin(), recordings.end(), [](const QString &path) { return holdsWholeSound(path, 100); }));
    }

    int readyItems() const
    {
        SQLiteConnection database(QStringLiteral("fault walker voice reader"));
        if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
            return -1;
        return database.queryText("SELECT count(*) FROM voice_items WHERE status = 'ready'", {})
            .value_or(QString())
            .toInt();
    }
};

// Text handed to Mind or asked of Self from a link while the service cannot be reached: kept in
// the outbox file until it can be sent.
class OutboxLink final : public TextAction
{
public:
    OutboxLink(
        DictationRig &rig, const FakeService &service, const QString &name, const QString &link, const QString &outbox)
        : TextAction(rig, service,
            {QStringLiteral("When is the harbour market"), QStringLiteral("Which pier does the ferry leave from"),
                QStringLiteral("How long is the crossing"), QStringLiteral("was not kept in the outbox")})
        , m_name(name)
        , m_link(link)
        , m_outbox(outbox)
    {
    }
    QString name() const override { return m_name; }

protected:
    // Signed in, against an address nobody answers at.
    QString apiBase() const override { return QStringLiteral("http://127.0.0.1:9/v1"); }
    std::optional<StoredAuthTokens> tokens() const override { return signedIn(); }
    QString put(const QString &text) override
    {
        return openAllowed(m_link + QString::fromLatin1(QUrl::toPercentEncoding(text)), [&] { return holds(text); });
    }
    bool holds(const QString &text) const override
    {
        QFile file(Paths::dataDir() + u'/' + m_outbox);
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }

private:
    const QString m_name;
    const QString m_link;
    const QString m_outbox;
};

// A meeting recorded from the Meetings window with its keys, then stopped and saved.
class MeetingSaved final : public CountedAction
{
public:
    MeetingSaved(DictationRig &rig, const FakeService &service)
        : CountedAction(rig, service, QStringLiteral("was not saved"))
    {
    }
    QString name() const override { return QStringLiteral("meeting"); }

protected:
    std::optional<StoredAuthTokens> tokens() const override { return signedIn(); }
    // The meetings the index lists whose recording is there.
    int kept() const override
    {
        const QString folder = m_rig.homePath(QStringLiteral(".murmela/meetings"));
        QFile index(folder + QStringLiteral("/index.json"));
        if (!index.open(QIODevice::ReadOnly))
            return 0;
        const QStringList wavs = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
        const QByteArray listed = index.readAll();
        return int(
            std::count_if(wavs.begin(), wavs.end(), [&](const QString &wav) { return listed.contains(wav.toUtf8()); }));
    }
    QString add() override
    {
        if (const QString opened = shown(QStringLiteral("Meetings"), QStringLiteral("Meetings")); !opened.isEmpty())
            return opened;
        if (!waitForActiveWindow(QStringLiteral("Meetings")))
            return QStringLiteral("the Meetings window is not in front");
        if (!m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_r}))
            return QStringLiteral("the record keys could not be pressed");
        // The first recording of a home asks to confirm that the others know.
        const auto recording = [&](const Element &e) {
            return e.name == QStringLiteral("Pause") || e.name == QStringLiteral("I have consent");
        };
        const std::optional<Element> shown = waitFor(recording);
        // A recording that could not start is no finding where the window says so.
        if (!shown)
            return windowSaysWhy() ? QString() : QStringLiteral("the recording did not start");
        if (shown->name == QStringLiteral("I have consent")
            && (!m_tree.press(*shown) || !waitForNamed(QStringLiteral("Pause"))))
            return QStringLiteral("the recording did not start after the consent");
        if (const QString spoken = m_rig.speak(m_speech); !spoken.isEmpty())
            return spoken;
        if (!waitForActiveWindow(QStringLiteral("Meetings")) || !m_rig.tapChord({XK_Control_L, XK_Return}))
            return QStringLiteral("the stop keys could not be pressed");
        const int before = kept();
        settle([&] { return kept() > before; });
        return {};
    }
};

} // namespace

RigAction::RigAction(DictationRig &rig, const FakeService &service)
    : UserSteps(rig)
    , m_service(service)
{
}

QString RigAction::start(const QMap<QString, QString> &environment)
{
    m_windowTexts.clear();
    m_rig.setLaunchEnvironment(environment);
    const QString launched = m_rig.launch(apiBase(), config(), tokens());
    m_rig.setLaunchEnvironment({});
    m_noticesBefore = m_rig.notices().size();
    if (!launched.isEmpty())
        return launched;
    // The start's own writes and notices are over once the on-device model is ready and said so.
    const auto ready = [&] {
        const QList<FakeNotificationService::Notification> all = m_rig.notices();
        return m_rig.log().contains(QLatin1String("] Offline STT model ready"))
            && std::any_of(all.begin() + m_noticesBefore, all.end(),
                [](const auto &notice) { return notice.summary == QStringLiteral("Ready"); });
    };
    (void)QTest::qWaitFor(ready, kStoredMs);
    const QString prepared = prepare();
    m_noticesBefore = m_rig.notices().size();
    return prepared;
}

std::optional<int> RigAction::end()
{
    m_rig.quit();
    return m_rig.exitCode();
}

QString RigAction::restart()
{
    m_rig.setLaunchEnvironment({});
    return m_rig.relaunch();
}

QStringList RigAction::notices() const
{
    QStringList texts;
    const QList<FakeNotificationService::Notification> all = m_rig.notices();
    for (qsizetype i = m_noticesBefore; i < all.size(); ++i)
        texts.append(all.at(i).summary + QStringLiteral(" — ") + all.at(i).body);
    for (const QString &text : m_windowTexts)
        texts.append(QStringLiteral("in the window: ") + text);
    return texts;
}

QString RigAction::apiBase() const
{
    return m_service.baseUrl(QStringLiteral("/v1")).toString();
}

QString RigAction::home() const
{
    return m_rig.homePath();
}

QStringList RigAction::excluded() const
{
    return {QStringLiteral(".local/state/Murmela"), QStringLiteral(".cache")};
}

void RigAction::settle(const std::function<bool()> &done)
{
    const qsizetype before = m_rig.notices().size();
    // The window is read while waiting: a failure's words may show for a moment only.
    (void)QTest::qWaitFor(
        [&] { return done() || m_rig.notices().size() > before || !m_rig.isRunning() || windowSaysWhy(); }, kSettleMs);
}

bool RigAction::windowSaysWhy()
{
    // What the window in front says of a failure, in the words murmela uses for one; the
    // windows behind it say what they say of their own.
    static const QRegularExpression failure(QStringLiteral("could ?n[o'’]t|no space|disk|failed|not saved|not kept"),
        QRegularExpression::CaseInsensitiveOption);
    bool said = false;
    for (const Element &e : m_tree.activeWindowElements(m_rig.processId())) {
        for (const QString &text : {e.name, e.text}) {
            if (!text.contains(failure) || m_windowTexts.contains(text))
                continue;
            m_windowTexts.append(text);
            said = true;
        }
    }
    return said;
}

QString RigAction::storedAfter(const QString &failure, const std::function<bool()> &stored, const QString &missing)
{
    if (!failure.isEmpty())
        return failure;
    return QTest::qWaitFor(stored, kStoredMs) ? QString() : missing;
}

StoredAuthTokens RigAction::signedIn()
{
    return {fakeAccessToken(3600), QStringLiteral("refresh-walker"), QStringLiteral("walker@example.org")};
}

bool RigAction::addressKept() const
{
    return storedConfig().value(QStringLiteral("api_base_url")).toString() == apiBase();
}

QJsonObject RigAction::storedConfig() const
{
    QFile file(m_rig.homePath(QStringLiteral(".murmela/config.json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString RigAction::openAllowed(const QString &link, const std::function<bool()> &done)
{
    if (m_rig.runBeside({link}) != 0)
        return QStringLiteral("the link was not handed over");
    if (!pressNamed(QStringLiteral("Allow")))
        return QStringLiteral("the link's question did not show");
    settle(done);
    return {};
}

QString RigAction::shown(const QString &title, const QString &trayLabel)
{
    return m_rig.windowTitles().contains(title) ? QString() : m_rig.openFromTray(trayLabel);
}

QString RigAction::saveNoteFromLink(const QString &text)
{
    return openAllowed(
        QStringLiteral("murmela://notes/save?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
        [&] { return containsText(storedNotes(), text); });
}

QStringList RigAction::storedNotes() const
{
    QStringList rows;
    SQLiteConnection database(QStringLiteral("fault walker notes reader"));
    if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
        return rows;
    database.query("SELECT title, body FROM notes WHERE deleted_at IS NULL", {},
        [&](const SQLiteRow &row) { rows.append(row.text(0) + u'|' + row.text(1)); });
    return rows;
}

std::vector<std::unique_ptr<FaultAction>> rigActions(DictationRig &rig, const FakeService &service)
{
    std::vector<std::unique_ptr<FaultAction>> actions;
    actions.push_back(std::make_unique<ClipboardCapture>(rig, service));
    actions.push_back(std::make_unique<ThemeChange>(rig, service));
    actions.push_back(std::make_unique<TypedNote>(rig, service));
    actions.push_back(std::make_unique<LinkNote>(rig, service));
    actions.push_back(std::make_unique<VoiceDictation>(rig, service));
    actions.push_back(std::make_unique<SignIn>(rig, service));
    actions.push_back(std::make_unique<MeetingSaved>(rig, service));
    actions.push_back(std::make_unique<ClipboardNote>(rig, service));
    actions.push_back(std::make_unique<WindowSend>(rig, service,
        WindowSend::Form {QStringLiteral("self-send"), QStringLiteral("Self"), {},
            [](const Element &e) { return e.editable && !e.multiLine && e.name == QStringLiteral("Message Self…"); },
            QStringLiteral("Send"), QStringLiteral("/v1/self/chat")},
        TextAction::Texts {QStringLiteral("Where did I park on Monday"),
            QStringLiteral("What did Ana say about the lease"), QStringLiteral("When is the dentist"),
            QStringLiteral("was not kept")}));
    actions.push_back(std::make_unique<WindowSend>(rig, service,
        WindowSend::Form {QStringLiteral("compose-generate"), QStringLiteral("Compose"), QStringLiteral("New text"),
            [](const Element &e) { return e.editable && e.multiLine; }, QStringLiteral("Generate"),
            QStringLiteral("/v1/self/compose")},
        TextAction::Texts {QStringLiteral("Thank the caretaker for the keys"),
            QStringLiteral("Ask the school about the trip"), QStringLiteral("Tell the club I cannot come"),
            QStringLiteral("was not kept")}));
    actions.push_back(std::make_unique<OutboxLink>(rig, service, QStringLiteral("self-question"),
        QStringLiteral("murmela://self/ask?text="), QStringLiteral("self_outbox.json")));
    actions.push_back(std::make_unique<OutboxLink>(rig, service, QStringLiteral("mind-capture"),
        QStringLiteral("murmela://mind/save?text="), QStringLiteral("mind_outbox.json")));
    return actions;
}

} // namespace murmela::test
