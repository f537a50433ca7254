// The system-call fault walker on the real murmela: `murmela_faultwalker [ACTION[:K]...]`
// walks each action (all without one named) through every K-th write-like call it makes (every
// one without K), prints a table of what was lost or not told, and fails when anything was.
//   --error EIO      the failed calls say EIO instead of ENOSPC
//   --point N        fails call N alone, of each action named
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTextStream>

#include "faults/FaultWalk.h"
#include "faults/RigActions.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/FakeTokens.h"

using namespace murmela::test;

namespace {

struct Walked
{
    // Compared whole and case-sensitively with what name() of an action returns, such as "theme"
    // or "link-note".
    QString action;
    quint64 every = 1;
};

} // namespace

int main(int argc, char **argv)
{
    // Built and checked ahead of QApplication, so a rig that did not start ends the run with 2
    // before any application exists.
    DictationRig rig;
    if (!rig.errorString().isEmpty()) {
        qCritical("the dictation rig did not start: %s", qPrintable(rig.errorString()));
        return 2;
    }
    QApplication app(argc, argv);
    if (const QString failure = rig.prepare(); !failure.isEmpty()) {
        qCritical("the dictation rig did not start: %s", qPrintable(failure));
        return 2;
    }
    settleTestEnvironment();
    FakeService service;
    if (!service.start()) {
        qCritical("the fake service did not start: %s", qPrintable(service.errorString()));
        return 2;
    }
    routeSignedInAccount(service, QStringLiteral("walker@example.org"));
    // The refresh token is the very string the sign-in action looks for in the token file to tell
    // that its work was kept; change both together.
    service.addRoute("POST", QStringLiteral("/v1/auth/login"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("access_token"), fakeAccessToken(3600)},
                {QStringLiteral("refresh_token"), QStringLiteral("refresh-walker")}}));

    // The actions go on using the rig and the service while they are walked, so both are declared
    // earlier and outlive them.
    std::vector<std::unique_ptr<FaultAction>> actions = rigActions(rig, service);
    QString error = QStringLiteral("ENOSPC");
    // Stays unset without --point; once set, it goes to the walk of each action named.
    std::optional<quint64> only;
    QList<Walked> walked;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An option given last, with no value after it, falls through to the else branch and is
        // taken for an action's name.
        if (argument == QLatin1String("--error") && i + 1 < arguments.size()) {
            error = arguments.at(++i);
        } else if (argument == QLatin1String("--point") && i + 1 < arguments.size()) {
            only = arguments.at(++i).toULongLong();
        } else {
            const QStringList parts = argument.split(u':');
            // "theme:5" gives 5; "theme", "theme:0" and "theme:x" all give 1, as toULongLong()
            // reads text that is no number as 0 and max() lifts it.
            const quint64 every = parts.size() > 1 ? std::max(parts.at(1).toULongLong(), quint64(1)) : 1;
            walked.append({parts.first(), every});
        }
    }
    if (walked.isEmpty()) {
        for (const auto &action : actions)
            walked.append({action->name(), 1});
    }

    QTextStream out(stdout);
    FaultWalk walk(QStringLiteral(MURMELA_FAULTS_LIBRARY));
    walk.setProgress([&](const QString &line) { out << line << Qt::endl; });
    QList<FaultWalkResult> results;
    // 0 when nothing was found, 1 after any finding; 2 is returned directly where the run could
    // not go on.
    int status = 0;
    for (const Walked &one : walked) {
        // Looked up only when its turn comes: an unknown name after known ones ends the run once
        // those were walked, without the table.
        const auto found = std::find_if(
            actions.begin(), actions.end(), [&](const auto &action) { return action->name() == one.action; });
        if (found == actions.end()) {
            QStringList names;
            for (const auto &action : actions)
                names.append(action->name());
            qCritical("no action %s; there are: %s", qPrintable(one.action), qPrintable(names.join(u' ')));
            rig.shutDown();
            return 2;
        }
        QElapsedTimer timer;
        timer.start();
        results.append(walk.walk(**found, one.every, error, only));
        // The time is in whole seconds, cut off by the integer division: 1999 ms prints as 1.
        out << QStringLiteral("%1: %2 calls, every %3 failed, %4 s")
                   .arg(one.action)
                   .arg(results.last().calls)
                   .arg(one.every)
                   .arg(timer.elapsed() / 1000)
            << Qt::endl;
        if (results.last().findings() > 0)
            status = 1;
    }
    out << Qt::endl << FaultWalk::table(results);
    rig.shutDown();
    return status;
}
