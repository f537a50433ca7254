#include "faults/RigActions.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include "base/Paths.h"
#include "storage/SQLiteConnection.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"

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

// A copy made in the GTK target application, captured into the clipboard history.
class ClipboardCapture final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("clipboard"); }

    QString perform() override { return copy(QStringLiteral("Ferry to Hvar at nine")); }
    bool beforeKept() override { return storedCopies().contains(kBefore); }
    bool workKept() override { return storedCopies().contains(QStringLiteral("Ferry to Hvar at nine")); }
    QString again() override
    {
        const QString text = QStringLiteral("Ticket office opens at eight");
        if (const QString failure = copy(text); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return storedCopies().contains(text); }, kStoredMs) ? QString()
                                                                                       : QStringLiteral("not captured");
    }

protected:
    QString prepare() override
    {
        if (const QString failure = copy(kBefore); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return storedCopies().contains(kBefore); }, kStoredMs)
            ? QString()
            : QStringLiteral("the first copy was not captured");
    }

private:
    QString copy(const QString &text)
    {
        if (const QString focused = m_rig.focus(DictationRig::Target::GtkEntry); !focused.isEmpty())
            return focused;
        if (!m_rig.copyInTarget(text))
            return QStringLiteral("the target did not copy");
        settle([&] { return storedCopies().contains(text); });
        return {};
    }

    const QString kBefore = QStringLiteral("Harbour parking code 4411");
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
        const QJsonObject stored = storedConfig();
        return stored.value(QStringLiteral("api_base_url")).toString() == m_service.baseUrl(QStringLiteral("/v1")).toString()
            && stored.value(QStringLiteral("auto_polish_enabled")).toBool(true) == false;
    }
    bool workKept() override { return storedConfig().value(QStringLiteral("ui_theme")) == QStringLiteral("dark"); }
    QString again() override
    {
        if (const QString failure = choose(QStringLiteral("Medium"), QStringLiteral("medium")); !failure.isEmpty())
            return failure;
        return storedConfig().value(QStringLiteral("ui_theme")) == QStringLiteral("medium") ? QString()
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

// A note saved from a murmela://notes/save link, allowed in the question it asks.
class LinkNote final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("link-note"); }

    QString perform() override { return saveNoteFromLink(kWork); }
    bool beforeKept() override { return containsText(storedNotes(), kBefore); }
    bool workKept() override { return containsText(storedNotes(), kWork); }
    QString again() override
    {
        const QString text = QStringLiteral("Return the library books");
        if (const QString failure = saveNoteFromLink(text); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return containsText(storedNotes(), text); }, kStoredMs) ? QString()
                                                                                           : QStringLiteral("not saved");
    }

protected:
    QString prepare() override
    {
        if (const QString failure = saveNoteFromLink(kBefore); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return containsText(storedNotes(), kBefore); }, kStoredMs)
            ? QString()
            : QStringLiteral("the first note was not saved");
    }

private:
    const QString kBefore = QStringLiteral("Renew the parking permit");
    const QString kWork = QStringLiteral("Call the piano tuner");
};

// A note typed in the notes window: a new note, its title and its body.
class TypedNote final : public RigAction
{
public:
    using RigAction::RigAction;
    QString name() const override { return QStringLiteral("typed-note"); }

    QString perform() override { return typeNote(QStringLiteral("pears"), QStringLiteral("ripe ones")); }
    bool beforeKept() override { return containsText(storedNotes(), kBefore); }
    bool workKept() override { return storedNotes().contains(QStringLiteral("pears|ripe ones")); }
    QString again() override
    {
        if (const QString failure = typeNote(QStringLiteral("figs"), QStringLiteral("dried")); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return storedNotes().contains(QStringLiteral("figs|dried")); }, kStoredMs)
            ? QString()
            : QStringLiteral("not saved");
    }

protected:
    QString prepare() override
    {
        if (const QString failure = saveNoteFromLink(kBefore); !failure.isEmpty())
            return failure;
        return QTest::qWaitFor([&] { return containsText(storedNotes(), kBefore); }, kStoredMs)
            ? QString()
            : QStringLiteral("the first note was not saved");
    }

private:
    static bool isTitleField(const Element &e) { return e.editable && !e.multiLine && e.name == QStringLiteral("Title"); }
    static bool isBodyField(const Element &e) { return e.editable && e.multiLine; }

    QString typeNote(const QString &title, const QString &body)
    {
        if (!m_rig.windowTitles().contains(QStringLiteral("Notes"))) {
            if (const QString opened = m_rig.openFromTray(QStringLiteral("Notes")); !opened.isEmpty())
                return opened;
        }
        const std::optional<Element> newNote = waitForNamed(QStringLiteral("New Note"));
        if (!newNote || !click(newNote->frame))
            return QStringLiteral("no New Note button");
        const std::optional<Element> emptyTitle
            = waitFor([](const Element &e) { return isTitleField(e) && e.text.isEmpty(); });
        if (!emptyTitle || !click(emptyTitle->frame) || !waitUntilFocused(*emptyTitle) || !type(title))
            return QStringLiteral("the title could not be typed");
        const std::optional<Element> bodyField = waitFor(isBodyField);
        if (!bodyField || !click(bodyField->frame) || !waitUntilFocused(*bodyField) || !type(body)
            || !waitUntilReads(*bodyField, body))
            return QStringLiteral("the body could not be typed");
        settle([&] { return storedNotes().contains(title + u'|' + body); });
        return {};
    }

    const QString kBefore = QStringLiteral("Renew the parking permit");
};

} // namespace

RigAction::RigAction(DictationRig &rig, const FakeService &service)
    : UserSteps(rig)
    , m_service(service)
{
}

QString RigAction::start(const QMap<QString, QString> &environment)
{
    m_rig.setLaunchEnvironment(environment);
    const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString(), config());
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
    return texts;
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
    (void)QTest::qWaitFor(
        [&] { return done() || m_rig.notices().size() > before || !m_rig.isRunning(); }, kSettleMs);
}

QJsonObject RigAction::storedConfig() const
{
    QFile file(m_rig.homePath(QStringLiteral(".murmela/config.json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString RigAction::saveNoteFromLink(const QString &text)
{
    const QString link = QStringLiteral("murmela://notes/save?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
    const std::optional<int> handed = m_rig.runBeside({link});
    if (handed != 0)
        return QStringLiteral("the link was not handed over");
    if (!pressNamed(QStringLiteral("Allow")))
        return QStringLiteral("the link's question did not show");
    settle([&] { return containsText(storedNotes(), text); });
    return {};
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
    return actions;
}

} // namespace murmela::test
