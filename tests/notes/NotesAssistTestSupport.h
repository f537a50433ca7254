#pragma once

#include <memory>

#include <QtTest>

#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesClassifyPending.h"
#include "notes/services/NotesStructurePending.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"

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
    // The time limit of every assistance request; kShortTimeoutMs for the cases that time out.
    int timeoutMs = 20'000;
    static constexpr int kShortTimeoutMs = 300;
};

// One failing exchange of a data table with the columns of addColumns(), served by the rig's
// service: what the call may send, and how many requests and error lines it must leave.
struct AssistFailure
{
    static void addColumns()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("logged");
    }

    AssistFailure(AssistRig &rig, const QString &path, const char *logPrefix)
        : rig(rig)
        , path(path)
        , logPrefix(QLatin1String(logPrefix))
    {
        QFETCH(QString, token);
        QFETCH(bool, online);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, requests);
        QFETCH(bool, logged);
        if (!token.isEmpty())
            this->token = token;
        expectedRequests = requests;
        expectedLines = logged ? 1 : 0;
        rig.online = online;
        // A delayed answer is one that comes too late.
        if (delayMs > 0)
            rig.timeoutMs = AssistRig::kShortTimeoutMs;
        rig.install();
        rig.service.addRoute("POST", path, FakeResponse::raw(status, body, "application/json").withDelay(delayMs));
        linesBefore = loggedText().count(this->logPrefix);
    }

    // After the call; `words` are the user's, which no log line may hold.
    void verify(const QString &words) const
    {
        QCOMPARE(rig.service.count("POST", path), expectedRequests);
        QCOMPARE(loggedText().count(logPrefix) - linesBefore, expectedLines);
        QVERIFY(!loggedText().contains(words));
    }

    AssistRig &rig;
    QString path;
    QString logPrefix;
    std::optional<QString> token;
    int expectedRequests = 0;
    qsizetype expectedLines = 0;
    qsizetype linesBefore = 0;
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
