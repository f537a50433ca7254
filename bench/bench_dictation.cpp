// Latency of a dictation through the real murmela on the end-to-end rig (DictationRig): ten
// dictations of goforward.raw on the device, signed out, inserted through AT-SPI. Measured from
// the moment the key goes up: the text in the field (this program's clock), the recorder's stop
// (the log's timestamps) and every "<name>_ms=" of the "[dictation_timeline]" line. Prints the
// medians and the part beyond the engine (aim: under 50 ms). Run: build/bench/bench_dictation
#include <algorithm>
#include <cstdio>
#include <map>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include "base/Dates.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"

using namespace murmela;
using namespace murmela::test;

namespace {

constexpr int kDictations = 10;

struct Figures
{
    std::map<QString, QList<double>> values;
    void add(const QString &name, double ms) { values[name].append(ms); }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// The time of the first log line holding `text`, when the log's timestamps carry milliseconds.
std::optional<QDateTime> loggedAt(const QString &log, const QString &text)
{
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space < 0 || !line.contains(text))
            continue;
        if (!line.left(space).contains(QLatin1Char('.')))
            return std::nullopt;
        return Dates::fromIso8601(line.left(space));
    }
    return std::nullopt;
}

// One dictation: false with the reason printed when it did not come through.
bool dictateOnce(DictationRig &rig, const QByteArray &samples, Figures *figures)
{
    if (!rig.clearField()) {
        std::fprintf(stderr, "the field could not be emptied\n");
        return false;
    }
    if (const QString failure = rig.dictate(samples); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return false;
    }
    const auto seen = rig.waitForFieldChange(QString());
    const QString outcome = rig.waitForOutcome();
    if (!seen || !outcome.startsWith(QLatin1String("Text delivered to "))) {
        std::fprintf(
            stderr, "no text arrived (%s); log:\n%s\n", qPrintable(outcome), qPrintable(rig.logSinceLastPress()));
        return false;
    }
    if (!figures)
        return true;
    const QString log = rig.logSinceLastPress();
    const double total = double(rig.releasedAt().msecsTo(seen->second));
    figures->add(QStringLiteral("release to text in the field"), total);
    if (const auto stopped = loggedAt(log, QStringLiteral("] Recording stopped, transcribing (")))
        figures->add(QStringLiteral("release to recorder stopped (log)"), double(rig.releasedAt().msecsTo(*stopped)));
    static const QRegularExpression timeline(QStringLiteral("\\[dictation_timeline\\] ([^\n]*)"));
    static const QRegularExpression field(QStringLiteral("(\\w+)_ms=(\\d+(?:\\.\\d+)?)"));
    const QString fields = timeline.match(log).captured(1);
    for (auto it = field.globalMatch(fields); it.hasNext();) {
        const auto match = it.next();
        figures->add(match.captured(1) + QStringLiteral("_ms (timeline)"), match.captured(2).toDouble());
        if (match.captured(1) == QLatin1String("stt"))
            figures->add(
                QStringLiteral("beyond the engine (release to field - stt_ms)"), total - match.captured(2).toDouble());
    }
    std::printf("  %4.0f ms  %s\n", total, qPrintable(seen->first));
    return true;
}

// Everything after the rig's start; the rig lets go of its Qt parts afterwards, while the
// application object still exists.
int measure(DictationRig &rig)
{
    const QByteArray samples = Speech::goForward().samples();
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no speech file: install pocketsphinx-testdata\n");
        return 1;
    }
    // Signed out, so the fake only answers the health check: nothing leaves the machine.
    FakeService service;
    if (!service.start()) {
        std::fprintf(stderr, "the fake service did not start: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
    if (const QString failure = rig.launch(service.baseUrl(QStringLiteral("/v1")).toString()); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }

    // The first dictation loads the model; it is not counted.
    if (!dictateOnce(rig, samples, nullptr))
        return 1;
    Figures figures;
    std::printf("%d dictations of goforward.raw (%.1f s of speech), release to text:\n", kDictations,
        double(samples.size()) / (DictationRig::kRate * 2));
    for (int i = 0; i < kDictations; ++i) {
        if (!dictateOnce(rig, samples, &figures))
            return 1;
    }
    std::printf("\nmedians of %d:\n", kDictations);
    for (const auto &[name, values] : figures.values)
        std::printf("  %-48s %7.1f ms  (%lld values)\n", qPrintable(name), median(values), qlonglong(values.size()));
    if (!figures.values.count(QStringLiteral("release to recorder stopped (log)")))
        std::printf("  recorder stop: the log's timestamps have no milliseconds\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    DictationRig rig;
    if (!rig.errorString().isEmpty()) {
        std::fprintf(stderr, "the dictation rig did not start: %s\n", qPrintable(rig.errorString()));
        return 1;
    }
    QApplication app(argc, argv);
    if (const QString failure = rig.prepare(); !failure.isEmpty()) {
        std::fprintf(stderr, "the dictation rig did not start: %s\n", qPrintable(failure));
        return 1;
    }
    const int status = measure(rig);
    rig.shutDown();
    return status;
}
