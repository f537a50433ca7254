#pragma once

#include <memory>

#include <QtTest>

#include "notes/NotesAssistEnvironment.h"
#include "notes/NotesClassifyPending.h"
#include "notes/NotesStructurePending.h"
#include "notes/NotesSyncRunner.h"
#include "notes/SmartNotesPreferencesStore.h"
#include "support/FakeService.h"

#include "ReminderTestSupport.h"

namespace murmela::test {

// A notes sync pass that records what it was given and fails when told to.
class RecordingSyncRunner final : public NotesSyncRunner
{
public:
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override
    {
        passes.append({baseURL, token});
        if (fails)
            throw Error(QStringLiteral("sync"), 1, QStringLiteral("refused"));
        co_return;
    }

    QList<QPair<QString, QString>> passes;
    bool fails = false;
};

// The reminder rig with the loopback service and the assistance's environment over both: signed
// in with a token, online, notes kept locally.
struct AssistRig : ReminderRig
{
    AssistRig()
        : ReminderRig(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
    {
        if (!service.start())
            qFatal("the fake service did not start");
        apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
        token = QStringLiteral("token-1");
        install();
    }
    ~AssistRig()
    {
        NotesAssistEnvironment::install({});
        NotesClassifyPending::shared().clear();
        NotesStructurePending::shared().clear();
    }

    void install()
    {
        NotesAssistEnvironment environment;
        environment.database = db.get();
        environment.apiBaseURL = [this] { return apiBaseURL; };
        environment.locale = [] { return QStringLiteral("en"); };
        environment.isLoggedIn = [this] { return signedIn; };
        environment.validAccessToken = [this](QString) { return tokenFor(token); };
        environment.storedAccessToken = [this] { return storedToken; };
        environment.notesInCloud = [this] { return notesInCloud; };
        environment.syncRunner = sync;
        environment.isOnline = [this] { return online; };
        environment.requestTimeoutMs = timeoutMs;
        NotesAssistEnvironment::install(std::move(environment));
    }

    static QString path(const char *servicePath) { return QStringLiteral("/v1") + QLatin1String(servicePath); }

    FakeService service;
    bool signedIn = true;
    bool online = true;
    bool notesInCloud = false;
    std::optional<QString> storedToken = QStringLiteral("stored-token");
    std::shared_ptr<RecordingSyncRunner> sync = std::make_shared<RecordingSyncRunner>();
    // Short, so that a held answer times out at once.
    int timeoutMs = 300;
};

// The objects of every post of `name` while it lives.
struct NotificationSpy
{
    explicit NotificationSpy(const char *name)
    {
        NotificationCenter::shared().observe(QLatin1String(name), &context, [this](const QVariantMap &userInfo) {
            objects.append(userInfo.value(QStringLiteral("object")).toString());
        });
    }
    QObject context;
    QStringList objects;
};

} // namespace murmela::test
