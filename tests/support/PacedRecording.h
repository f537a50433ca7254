#pragma once

#include <algorithm>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace murmela::test {

/// Appends `pcm` (16 kHz mono 16-bit) to `recording` as the recorder writes it while the user
/// speaks: what is due by the clock, every 20 ms, the event loop served meanwhile. False when it
/// was not all written within `timeoutMs`.
inline bool writeAtPace(QFile &recording, const QByteArray &pcm, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype written = 0;
    QTimer pace;
    pace.setInterval(20);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qsizetype due = std::min(pcm.size(), qsizetype(clock.elapsed()) * 32 & ~qsizetype(1));
        recording.write(pcm.mid(written, due - written));
        recording.flush();
        written = due;
    });
    pace.start();
    return QTest::qWaitFor([&] { return written == pcm.size(); }, timeoutMs);
}

} // namespace murmela::test
