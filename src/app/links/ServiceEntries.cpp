/*
 * Turns a request by name into an action on the user's selected text. A command line or a plain
 * name is mapped to a ServiceEntry, run() reads the selection, and the matching handler wraps the
 * text in the form its target takes. The three handlers share handOn, which trims the text, drops
 * it if nothing is left and delivers from the event loop. A target that is not set ends in a log
 * line and the tellUnavailable notice instead. Nothing is remembered between calls.
 */
#include "app/links/ServiceEntries.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "base/MurmelaLog.h"

namespace murmela::ServiceEntries {

namespace {

// Read in both directions, by name() and by fromName(). An enum value without a row here gets an
// empty name and cannot be started from the command line.
constexpr std::pair<ServiceEntry, const char *> kNames[] = {
    {ServiceEntry::AskSelf, "ask-self"},
    {ServiceEntry::Compose, "compose"},
    {ServiceEntry::SaveToMind, "save-to-mind"},
};

void unavailable(ServiceEntry entry, const std::function<void(ServiceEntry)> &tell)
{
    MurmelaLog::error(QStringLiteral("Service %1 has no pipeline open yet; selection dropped").arg(name(entry)));
    if (tell)
        tell(entry);
}

// Trims `text` and, unless that leaves nothing, delivers it once the caller has returned, as
// the system's Services call would.
void handOn(const QString &text, ServiceEntry entry, const ServiceTargets &targets, bool available,
    std::function<void(const QString &)> deliver)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // The closure holds copies, so the caller's ServiceTargets may be gone by the time it runs.
    // With the application object as context, a delivery still pending when that object is
    // destroyed is discarded.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [trimmed, entry, available, tell = targets.tellUnavailable, deliver = std::move(deliver)] {
            // `deliver` cannot be tested in place of this flag: for Ask Self and Save to Mind it
            // is a lambda that is always callable, and an empty target inside it would throw when
            // called.
            if (!available)
                return unavailable(entry, tell);
            deliver(trimmed);
        });
}

} // namespace

QString name(ServiceEntry entry)
{
    for (const auto &[value, text] : kNames) {
        if (value == entry)
            return QString::fromLatin1(text);
    }
    return {};
}

std::optional<ServiceEntry> fromName(const QString &text)
{
    for (const auto &[value, raw] : kNames) {
        if (text == QLatin1String(raw))
            return value;
    }
    return std::nullopt;
}

std::optional<ServiceEntry> fromArguments(const QStringList &arguments)
{
    const QString option = QStringLiteral("--service");
    // Index 0 is the program itself. The first option with a value decides, even if its name is
    // unknown: "--service foo --service=compose" yields none. A trailing "--service" without a
    // value matches neither test.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == option && i + 1 < arguments.size())
            return fromName(arguments.at(i + 1));
        // The option has 9 characters, so for "--service=compose" mid(10) skips the equals sign
        // too and leaves "compose".
        if (argument.startsWith(option + u'='))
            return fromName(argument.mid(option.size() + 1));
    }
    return std::nullopt;
}

QString currentSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    // A selection of nothing but white space counts as none, so the clipboard still gets its turn.
    if (clipboard->supportsSelection()) {
        const QString selected = clipboard->text(QClipboard::Selection);
        if (!selected.trimmed().isEmpty())
            return selected;
    }
    return clipboard->text(QClipboard::Clipboard);
}

void askSelfFromServices(const QString &text, const ServiceTargets &targets)
{
    handOn(text, ServiceEntry::AskSelf, targets, bool(targets.dispatchSelf),
        [dispatch = targets.dispatchSelf](const QString &trimmed) {
            SelfCaptureRequest request;
            request.source = SelfCaptureRequest::Source::services;
            request.action = SelfCaptureRequest::Action::askText;
            request.text = trimmed;
            dispatch(request);
        });
}

void composeFromServices(const QString &text, const ServiceTargets &targets)
{
    handOn(text, ServiceEntry::Compose, targets, bool(targets.showCompose), targets.showCompose);
}

void saveToMindFromServices(const QString &text, const ServiceTargets &targets)
{
    handOn(text, ServiceEntry::SaveToMind, targets, bool(targets.dispatchMind),
        [dispatch = targets.dispatchMind](const QString &trimmed) {
            MindCaptureRequest request;
            request.source = MindCaptureRequest::Source::Services;
            request.action = MindCaptureRequest::Action::SaveText;
            request.text = trimmed;
            dispatch(request);
        });
}

void run(ServiceEntry entry, const ServiceTargets &targets)
{
    const QString text = currentSelection();
    // Only the length is logged, not the text. It is counted after trimming, so 0 means the
    // handler below will drop the text.
    MurmelaLog::info(QStringLiteral("Service %1: %2 characters selected").arg(name(entry)).arg(text.trimmed().size()));
    switch (entry) {
    case ServiceEntry::AskSelf:
        return askSelfFromServices(text, targets);
    case ServiceEntry::Compose:
        return composeFromServices(text, targets);
    case ServiceEntry::SaveToMind:
        return saveToMindFromServices(text, targets);
    }
}

} // namespace murmela::ServiceEntries
