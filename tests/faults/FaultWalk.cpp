/*
 * Runs a scripted action once with the preload library only counting its file calls, then again
 * for the chosen call numbers with that one call made to fail, and judges what the run left
 * behind. walk() drives this through run(), which starts, arms, performs and ends the action and
 * reads the ledger, and judge(), which restarts the application and turns damage, lost work and
 * missing notices into findings. The counting run must come first: it gives the range of call
 * numbers and the usual notices the later runs are measured against. If it has findings of its
 * own, the walk stops there with an error.
 */
#include "faults/FaultWalk.h"

#include <cstdlib>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

namespace murmela::test {

namespace {

// The file a call wrote to as it stays: a journal's database, a deleted file's name without the mark.
QString stayingFile(QString path)
{
    // The mark is 10 characters with its leading space, and goes first so that a suffix before it
    // can match: "notes.db-wal (deleted)" becomes "notes.db-wal", then "notes.db".
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    for (const QLatin1String suffix : {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")}) {
        if (path.endsWith(suffix))
            path.chop(suffix.size());
    }
    return path;
}

QString shortPath(const QString &path, const QString &home)
{
    // The added slash keeps a sibling folder from matching: with the home "/tmp/h",
    // "/tmp/h/a.json" becomes "~/a.json" but "/tmp/h2/a.json" stays whole.
    return path.startsWith(home + u'/') ? QStringLiteral("~") + path.mid(home.size()) : path;
}

} // namespace

qsizetype FaultWalkResult::findings() const
{
    // A point counts once however many findings it holds: no error and points with 0, 2 and 1
    // findings give 2.
    qsizetype count = error.isEmpty() ? 0 : 1;
    for (const FaultPoint &point : points)
        count += point.findings.isEmpty() ? 0 : 1;
    return count;
}

bool holdsWholeSound(const QString &path, int silenceMs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The format fields and the samples are read at fixed places, with no search for chunks, so
    // the samples must begin at byte 44. The size test below also keeps the reads at bytes 8 to 35
    // within the file.
    constexpr qsizetype kHeader = 44;
    if (bytes.size() <= kHeader || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    // The quint8 casts keep a byte of 0x80 or more from being sign-extended over the other one.
    // The result is signed, as the samples are: FF FF reads as -1.
    const auto le16 = [&](qsizetype at) { return qint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    const int channels = le16(22);
    // Both halves go through quint16, since a low half above 32767 would come out negative and
    // spoil the upper bits: 44100 has the low half 0xAC44, which as a qint16 is -21436.
    const int rate = int(quint16(le16(24))) | (int(quint16(le16(26))) << 16);
    if (channels < 1 || rate < 1 || le16(34) != 16)
        return false;
    // The data to the file's end: a recording cut short may not have its header's size patched.
    const qsizetype frames = (bytes.size() - kHeader) / (2 * channels);
    // About -30 dBFS: well above the virtual microphone's silence, well below speech.
    constexpr int kLoud = 1000;
    // Searched from the end, so the first loud frame met is the last one in the file. -1 stays
    // when none is loud or there are no whole frames, and then the answer is false.
    qsizetype lastLoud = -1;
    for (qsizetype frame = frames - 1; frame >= 0 && lastLoud < 0; --frame) {
        for (int channel = 0; channel < channels; ++channel) {
            if (std::abs(int(le16(kHeader + (frame * channels + channel) * 2))) > kLoud)
                lastLoud = frame;
        }
    }
    // Compared multiplied out, to avoid rounding: at 16000 Hz and 500 ms, 8000 quiet frames are
    // just enough, as 8000 * 1000 equals 500 * 16000.
    return lastLoud >= 0 && (frames - 1 - lastLoud) * 1000 >= qsizetype(silenceMs) * rate;
}

QString fileDamage(const QString &path)
{
    // The kind goes by what follows the last dot, in lower case: "list.json.new" has the suffix
    // "new" and is not checked.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("json")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot be read: ") + file.errorString();
        const QByteArray bytes = file.readAll();
        QJsonParseError error;
        QJsonDocument::fromJson(bytes, &error);
        // An empty file is an error to the parser too, so a list truncated before a failed write
        // is reported as damage.
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("is not JSON (%1 at byte %2 of %3)")
                .arg(error.errorString())
                .arg(error.offset)
                .arg(bytes.size());
        return {};
    }
    if (suffix != QLatin1String("sqlite") && suffix != QLatin1String("db") && suffix != QLatin1String("sqlite3"))
        return {};
    sqlite3 *db = nullptr;
    // Opened read-only so that the check cannot create or change the database it judges.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. A handle that
        // failed to open still has to be closed.
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return QStringLiteral("cannot be opened: ") + reason;
    }
    QStringList answers;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            answers.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    } else {
        // SQLite reads the file lazily: one that is no database can open well and show its error
        // only here.
        answers.append(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // The statement goes before the connection, which would not close with one outstanding.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Sound means exactly one row, "ok". A check that breaks off before its first row leaves the
    // list empty, and that counts as damage too.
    if (answers == QStringList {QStringLiteral("ok")})
        return {};
    return QStringLiteral("fails its integrity check: ") + answers.join(QStringLiteral("; "));
}

bool saysNotKept(const QString &notice)
{
    // The words murmela's notices use for work they did not keep, and a window's for a failure.
    static const QRegularExpression words(QStringLiteral("not (saved|kept|stored|sent)|could ?n[o'’]t|lost|failed"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches anywhere in the text, in either case: "NOTICE: not saved" and "Couldn't write"
    // match, "NOTICE: saved" does not.
    return notice.contains(words);
}

FaultWalk::FaultWalk(const QString &library)
    : m_library(library)
{
}

QList<CountedCall> FaultWalk::readLedger(const QString &ledger)
{
    // A ledger that cannot be opened gives an empty list, the same as a run that counted nothing.
    QList<CountedCall> calls;
    QFile file(ledger);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Skips the empty piece after the last newline and lines broken off before their path. A
        // fourth field is optional and marks the failed call.
        if (fields.size() < 3)
            continue;
        CountedCall call;
        call.number = fields.at(0).toULongLong();
        call.call = QString::fromLatin1(fields.at(1));
        call.path = QFile::decodeName(fields.at(2));
        call.failed = fields.size() > 3 && fields.at(3) == "FAILED";
        calls.append(call);
    }
    // Threads append their lines in the order they get to it, not always in the order they counted.
    std::stable_sort(
        calls.begin(), calls.end(), [](const CountedCall &a, const CountedCall &b) { return a.number < b.number; });
    return calls;
}

QMap<QString, QString> FaultWalk::environment(const QString &library, const QString &ledger, quint64 failAt,
    const QString &error, const QString &arm, const QString &prefix, const QStringList &excluded)
{
    QMap<QString, QString> variables {
        {QStringLiteral("LD_PRELOAD"), library},
        {QStringLiteral("MURMELA_FAULTS_LEDGER"), ledger},
        {QStringLiteral("MURMELA_FAULTS_AT"), QString::number(failAt)},
        {QStringLiteral("MURMELA_FAULTS_ERRNO"), error},
    };
    if (!arm.isEmpty())
        variables.insert(QStringLiteral("MURMELA_FAULTS_ARM"), arm);
    if (!prefix.isEmpty())
        variables.insert(QStringLiteral("MURMELA_FAULTS_PREFIX"), prefix);
    // Like the two above, left out of the map when empty. The folders are joined with colons,
    // "log:cache", so a folder's name must not hold one.
    if (!excluded.isEmpty())
        variables.insert(QStringLiteral("MURMELA_FAULTS_EXCLUDE"), excluded.join(u':'));
    return variables;
}

FaultWalkResult FaultWalk::walk(
    FaultAction &action, quint64 every, const QString &error, const std::optional<quint64> &only)
{
    FaultWalkResult result;
    result.action = action.name();
    if (!m_work.isValid()) {
        result.error = QStringLiteral("no folder for the ledgers");
        return result;
    }
    QStringList findings;
    // Another action's usual notices must not carry over and hide a notice of this one.
    m_usualNotices.clear();
    // Passing no outcome is what tells judge() that this is the run without a fault.
    const QList<CountedCall> counted = run(action, 0, error, findings);
    // readLedger() sorts by number, so the last entry has the highest.
    result.calls = counted.isEmpty() ? 0 : counted.last().number;
    // Each run has a home of its own: the counted paths are named in the counting run's.
    const QString countedHome = action.home();
    if (m_progress) {
        m_progress(
            QStringLiteral("%1: %2 calls counted%3")
                .arg(result.action)
                .arg(result.calls)
                .arg(findings.isEmpty() ? QString() : QStringLiteral(", ") + findings.join(QStringLiteral("; "))));
        // Which calls on which files, the temporary twins' names and all.
        QMap<QString, int> kinds;
        // Calls on a database and on its journal files fall under one name, so "write
        // ~/notes.db-wal" is counted as "write ~/notes.db".
        for (const CountedCall &call : counted)
            ++kinds[call.call + u' ' + stayingFile(shortPath(call.path, countedHome))];
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            m_progress(QStringLiteral("    %1 × %2").arg(it.value(), 4).arg(it.key()));
    }
    if (!findings.isEmpty()) {
        result.error = QStringLiteral("without a fault: ") + findings.join(QStringLiteral("; "));
        return result;
    }
    // A step of 0 would repeat the same call forever.
    every = std::max<quint64>(every, 1);
    // With 10 calls and a step of 4, calls 1, 5 and 9 are failed. With `only` the loop starts at
    // that number and leaves after one run; a number above the count gives no points.
    for (quint64 number = only.value_or(1); number <= result.calls; number += every) {
        FaultPoint point;
        point.number = number;
        // Named from the counting run first, so that a point whose call is never reached still has
        // a call and a path.
        for (const CountedCall &call : counted) {
            if (call.number == number) {
                point.call = call.call;
                point.path = shortPath(call.path, countedHome);
            }
        }
        const QList<CountedCall> calls = run(action, number, error, point.findings, &point.outcome);
        for (const CountedCall &call : calls) {
            if (call.failed) {
                point.reached = true;
                // The run may differ from the counted one: the call that failed is the one named.
                point.call = call.call;
                point.path = shortPath(call.path, action.home());
            }
        }
        if (m_progress) {
            m_progress(QStringLiteral("%1 #%2 of %3 %4 %5: %6")
                           .arg(result.action)
                           .arg(number)
                           .arg(result.calls)
                           .arg(point.call, point.path,
                               !point.reached ? QStringLiteral("not reached")
                                   : point.findings.isEmpty()
                                   ? point.outcome
                                   : point.outcome + QStringLiteral("; ") + point.findings.join(QStringLiteral("; "))));
        }
        result.points.append(point);
        if (only)
            break;
    }
    return result;
}

QList<CountedCall> FaultWalk::run(
    FaultAction &action, quint64 failAt, const QString &error, QStringList &findings, QString *outcome)
{
    // The number goes on across walks, so no run finds the arm file of an earlier one, which would
    // start its count too soon.
    const int run = ++m_runs;
    const QString ledger = m_work.filePath(QStringLiteral("run-%1.ledger").arg(run));
    const QString arm = m_work.filePath(QStringLiteral("run-%1.arm").arg(run));
    // A start that fails is not judged, but the action is still ended before the ledger is read.
    if (const QString failure = action.start(environment(m_library, ledger, failAt, error, arm, {}, action.excluded()));
        !failure.isEmpty()) {
        findings.append(QStringLiteral("the start before the action failed: ") + failure);
        action.end();
        return readLedger(ledger);
    }
    // Creating this file starts the count. It comes after start(), so the application's start and
    // the setting up of earlier work are not among the numbered calls.
    QFile armed(arm);
    if (!armed.open(QIODevice::WriteOnly)) {
        findings.append(QStringLiteral("the count could not be started: ") + armed.errorString());
        action.end();
        return {};
    }
    armed.close();
    const QString performed = action.perform();
    if (!performed.isEmpty())
        findings.append(QStringLiteral("the action did not go through: ") + performed);
    // Kept only by the way out (a save at quit) is lost to a crash or a power cut.
    const bool keptWhileRunning = action.workKept();
    const std::optional<int> status = action.end();
    if (!status)
        findings.append(QStringLiteral("crashed or hung at quit"));
    else if (*status != 0)
        findings.append(QStringLiteral("exited %1 at quit").arg(*status));
    // Read after the end, so that calls made while quitting are included.
    const QList<CountedCall> calls = readLedger(ledger);
    // A run in which nothing failed says nothing about the fault, so it is not judged and its
    // outcome stays empty. The counting run has no failed call either, but must be judged.
    const bool reached
        = failAt == 0 || std::any_of(calls.begin(), calls.end(), [](const CountedCall &c) { return c.failed; });
    if (reached)
        findings += judge(action, calls, keptWhileRunning, outcome);
    return calls;
}

QStringList FaultWalk::judge(
    FaultAction &action, const QList<CountedCall> &calls, bool keptWhileRunning, QString *outcome)
{
    QStringList findings;
    // The files are checked after this start, so in the state the application's own recovery
    // leaves them.
    if (const QString failure = action.restart(); !failure.isEmpty()) {
        findings.append(QStringLiteral("the start after the fault failed: ") + failure);
        action.end();
        return findings;
    }
    QSet<QString> seen;
    for (const CountedCall &call : calls) {
        const QString file = stayingFile(call.path);
        // A file that is gone is not damage in itself, as a temporary copy may have been renamed;
        // real loss shows in beforeKept() and workKept(). One written many times is checked once.
        if (seen.contains(file) || !QFileInfo::exists(file))
            continue;
        seen.insert(file);
        if (const QString damage = fileDamage(file); !damage.isEmpty())
            findings.append(shortPath(file, action.home()) + u' ' + damage);
    }
    if (!action.beforeKept())
        findings.append(QStringLiteral("what was there before the action is lost"));
    QStringList notices = action.notices();
    // The run without a fault (the only one asked for no outcome) sets what is usual.
    if (!outcome)
        m_usualNotices = notices;
    // Takes away one copy for each usual one: with "Ready" usual, "Ready", "Ready", "Not saved"
    // leaves "Ready", "Not saved". In the run without a fault nothing is left, so lost work there
    // is a finding.
    for (const QString &usual : std::as_const(m_usualNotices))
        notices.removeOne(usual);
    const bool kept = action.workKept();
    if (!kept && notices.isEmpty())
        findings.append(QStringLiteral("the action's work is lost and no notice said so"));
    // A notice alone does not excuse lost work: one of them has to say that something was not
    // kept.
    const bool denied = std::any_of(notices.begin(), notices.end(), &saysNotKept);
    if (!kept && !notices.isEmpty() && !denied)
        findings.append(
            QStringLiteral("the action's work is lost and the notices do not say so: ") + notices.join(u'|'));
    // Here whatever unusual notice came is enough, whether or not its words say that something was
    // not kept.
    if (kept && !keptWhileRunning && notices.isEmpty())
        findings.append(QStringLiteral("the action's work was stored only at quit and no notice said it was not yet"));
    if (outcome)
        *outcome = kept         ? QStringLiteral("kept")
            : notices.isEmpty() ? QStringLiteral("lost")
                                : QStringLiteral("told: ") + notices.first();
    // Done after the notices and the work have been read, so that the repeated action cannot alter
    // what was judged above.
    if (const QString again = action.again(); !again.isEmpty())
        findings.append(QStringLiteral("the same action afterwards: ") + again);
    const std::optional<int> status = action.end();
    if (!status)
        findings.append(QStringLiteral("the start after the fault crashed or hung at quit"));
    else if (*status != 0)
        findings.append(QStringLiteral("the start after the fault exited %1 at quit").arg(*status));
    return findings;
}

QString FaultWalk::table(const QList<FaultWalkResult> &results)
{
    QString text = QStringLiteral("%1 %2 %3 %4\n")
                       .arg(QStringLiteral("action"), -20)
                       .arg(QStringLiteral("calls"), 6)
                       .arg(QStringLiteral("failed"), 7)
                       .arg(QStringLiteral("findings"), 9);
    for (const FaultWalkResult &result : results) {
        // Points whose run never came to the call are left out, so this can be lower than the
        // number of runs made.
        const qsizetype reached
            = std::count_if(result.points.begin(), result.points.end(), [](const FaultPoint &p) { return p.reached; });
        text += QStringLiteral("%1 %2 %3 %4\n")
                    .arg(result.action, -20)
                    .arg(result.calls, 6)
                    .arg(reached, 7)
                    .arg(result.findings(), 9);
        if (!result.error.isEmpty())
            text += QStringLiteral("    %1\n").arg(result.error);
        for (const FaultPoint &point : result.points) {
            if (point.findings.isEmpty())
                continue;
            // The call, path and findings go in with one arg(), so a "%1" inside a path is not
            // taken for a place to fill.
            text += QStringLiteral("    #%1 %2 %3: %4\n")
                        .arg(point.number)
                        .arg(point.call, point.path, point.findings.join(QStringLiteral("; ")));
        }
    }
    return text;
}

} // namespace murmela::test
