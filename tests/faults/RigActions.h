#pragma once

#include <functional>
#include <memory>

#include <QJsonObject>

#include "account/AuthTokenStorage.h"
#include "faults/FaultWalk.h"
#include "support/UserSteps.h"

namespace murmela::test {

class DictationRig;
class FakeService;

// A user action in the real murmela on the dictation rig, in a fresh home signed out against the
// fake service. The log and the caches do not count: a lost log line loses no one's work.
class RigAction : public FaultAction, protected UserSteps
{
public:
    RigAction(DictationRig &rig, const FakeService &service);

    QString start(const QMap<QString, QString> &environment) override;
    std::optional<int> end() override;
    QString restart() override;
    QStringList notices() const override;
    QString home() const override;
    QStringList excluded() const override;

protected:
    // Keys over the rig's in the home's config.json.
    virtual QJsonObject config() const { return {}; }
    // The service murmela starts against (the fake's), and its stored session (none: signed out).
    virtual QString apiBase() const;
    virtual std::optional<StoredAuthTokens> tokens() const { return std::nullopt; }
    // What the action must not lose, put in place once murmela runs. Empty, or why not.
    virtual QString prepare() { return {}; }
    // Waits until `done`, a notice or the window's words of a failure came, a few seconds at most:
    // a failed write may leave nothing to wait for. What the window says meanwhile counts as told.
    void settle(const std::function<bool()> &done);
    // Whether the window in front shows a failure's words not seen before in this run (kept as told).
    bool windowSaysWhy();
    // What a step said went wrong; else empty once `stored` holds, or `missing` when it does not in time.
    static QString storedAfter(const QString &failure, const std::function<bool()> &stored, const QString &missing);
    // A session an hour long, for tokens().
    static StoredAuthTokens signedIn();
    // Whether config.json still holds the service address the launch wrote there.
    bool addressKept() const;
    // config.json of the home, as it stands.
    QJsonObject storedConfig() const;
    // A link opened beside the running copy, the question it asks allowed; then settle(done).
    QString openAllowed(const QString &link, const std::function<bool()> &done);
    // The window `title` opened from the tray's `trayLabel` unless it is open; why not, else empty.
    QString shown(const QString &title, const QString &trayLabel);
    // A note from a murmela://notes/save link opened beside the running copy and allowed.
    QString saveNoteFromLink(const QString &text);
    // The live notes as "title|body".
    QStringList storedNotes() const;

    const FakeService &m_service;

private:
    qsizetype m_noticesBefore = 0;
    QStringList m_windowTexts;
};

// The actions by name, in the order the walker walks them.
std::vector<std::unique_ptr<FaultAction>> rigActions(DictationRig &rig, const FakeService &service);

} // namespace murmela::test
