#pragma once

#include <QJsonArray>
#include <QString>

namespace murmela::test {

class FakeService;

// What the end-to-end tests' fake service answers for a feature, set up in one call.

// The service up (its health) and the account of `email`, named "E2E", signed in: what murmela
// asks of it at every start.
void routeSignedInAccount(FakeService &service, const QString &email = QStringLiteral("e2e@example.org"));

// One meeting as the meetings service has it: made on the first POST, its audio stored at
// `storagePath` of the same fake (without the account's token), completed, and then ready with
// `summary` and a transcript of `speakers` and `segments`.
struct FakeMeeting
{
    QString id = QStringLiteral("mt1");
    QString storagePath = QStringLiteral("/storage/mt1.wav");
    QString title;
    QString summary;
    QJsonArray speakers;
    QJsonArray segments;
    // The summary templates offered.
    QJsonArray templates;
};

// The month's usage (12.5 of 600 minutes) and the routes of `meeting`.
void routeMeeting(FakeService &service, const FakeMeeting &meeting);

// Compose against the fake: the persona ("Brief and warm."), and every request answered with
// `draft` and kept in the history the window lists, newest first.
void routeCompose(FakeService &service, const QString &draft);

} // namespace murmela::test
