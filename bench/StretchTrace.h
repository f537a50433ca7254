#pragma once

#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMetaEnum>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace murmela::bench {

// An application that names what runs in each long stretch of the main thread: with
// MURMELA_BENCH_TRACE_MS set, every outermost event that took at least that many milliseconds,
// with its receiver and the longer events nested in it, goes to stderr. Unset, it traces nothing.
class TracingApplication final : public QApplication
{
public:
    TracingApplication(int &argc, char **argv)
        : QApplication(argc, argv)
        , m_thresholdNs(qEnvironmentVariableIntValue("MURMELA_BENCH_TRACE_MS") * 1'000'000LL)
    {
        m_clock.start();
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Only the main thread is traced: the other threads' events would race on its state.
        if (m_thresholdNs <= 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // A receiver may delete itself in its event (a deferred delete, a queued call that deletes
        // its object): afterwards only its class, taken before, is told.
        const QPointer<QObject> alive(receiver);
        const char *className = receiver->metaObject()->className();
        const qint64 start = m_clock.nsecsElapsed();
        const int depth = m_depth++;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 took = m_clock.nsecsElapsed() - start;
        const auto what
            = [&](bool ancestor) { return alive ? describe(receiver, event, ancestor) : deleted(className, event); };
        if (m_counting && counted(event->type())) {
            auto &entry = m_counts[what(true)];
            entry.first += 1;
            entry.second += took;
        }
        if (depth >= 1 && depth <= 3 && took >= m_thresholdNs / 4)
            m_nested.push_back({depth, took, what(false)});
        if (depth == 0) {
            if (took >= m_thresholdNs) {
                std::fprintf(stderr, "[trace %.1f ms at %.0f] %s\n", double(took) / 1e6, double(start) / 1e6,
                    qPrintable(what(false)));
                for (const Nested &nested : m_nested)
                    std::fprintf(stderr, "    %*s%.1f ms %s\n", nested.depth * 2, "", double(nested.took) / 1e6,
                        qPrintable(nested.what));
            }
            m_nested.clear();
        }
        return result;
    }

    static TracingApplication *self() { return static_cast<TracingApplication *>(QCoreApplication::instance()); }
    static bool tracing() { return self()->m_thresholdNs > 0; }

    // A line among the traced stretches, to tell where they fall.
    static void mark(const QString &what)
    {
        if (tracing())
            std::fprintf(stderr, "[mark at %.0f] %s\n", double(self()->m_clock.nsecsElapsed()) / 1e6, qPrintable(what));
    }

    // Counts the paints, layouts, moves, resizes, timers and queued calls each receiver gets from
    // `true` on; `false` prints the counts with their time and stops.
    static void countEvents(bool on)
    {
        TracingApplication *app = self();
        app->m_counting = on;
        if (on)
            return;
        for (auto it = app->m_counts.cbegin(); it != app->m_counts.cend(); ++it)
            std::fprintf(stderr, "[count %5d, %7.1f ms] %s\n", it.value().first, double(it.value().second) / 1e6,
                qPrintable(it.key()));
        app->m_counts.clear();
    }

private:
    struct Nested
    {
        int depth;
        qint64 took;
        QString what;
    };

    static bool counted(QEvent::Type type)
    {
        return type == QEvent::Paint || type == QEvent::LayoutRequest || type == QEvent::Move || type == QEvent::Resize
            || type == QEvent::Timer || type == QEvent::MetaCall;
    }

    // The receiver's class and name, the nearest named ancestor (when `ancestor`) or else the
    // parent's class, and the event's type.
    static QString describe(QObject *receiver, QEvent *event, bool ancestor)
    {
        QString what = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            what += QLatin1Char('#') + receiver->objectName();
        if (ancestor) {
            for (QObject *up = receiver->parent(); up; up = up->parent()) {
                if (!up->objectName().isEmpty()) {
                    what += QStringLiteral(" under ") + up->objectName();
                    break;
                }
            }
        }
        if (auto *timer = qobject_cast<QTimer *>(receiver); timer && timer->parent())
            what += QStringLiteral(" of ") + QString::fromLatin1(timer->parent()->metaObject()->className());
        else if (receiver->parent())
            what += QStringLiteral(" in ") + QString::fromLatin1(receiver->parent()->metaObject()->className());
        return what + QLatin1Char(' ') + typeName(event);
    }

    static QString deleted(const char *className, QEvent *event)
    {
        return QString::fromLatin1(className) + QStringLiteral(" (deleted) ") + typeName(event);
    }

    static QString typeName(QEvent *event)
    {
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        return QString::fromLatin1(type ? type : "?");
    }

    QElapsedTimer m_clock;
    qint64 m_thresholdNs;
    int m_depth = 0;
    bool m_counting = false;
    std::vector<Nested> m_nested;
    QHash<QString, std::pair<int, qint64>> m_counts;
};

} // namespace murmela::bench
