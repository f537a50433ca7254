#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace murmela::bench {

// Offscreen unless QT_QPA_PLATFORM names a platform; before the QApplication is made.
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the event loop for `ms` as the application's own does. QTest::qWait sleeps 10 ms at a
// time between its turns, and a StretchWatch counted those sleeps as stretches of the main thread.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the paints of the widgets it watches once armed.
class PaintLatch final : public QObject
{
public:
    explicit PaintLatch(bool armedNow = true)
        : armed(armedNow)
    {
    }

    // `root` and the children it has now.
    void watch(QWidget &root)
    {
        root.installEventFilter(this);
        for (QWidget *child : root.findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    // `root` and every widget under it, those it makes later included (a list's page made when
    // its first rows come).
    void watchTree(QWidget &root)
    {
        m_tree = &root;
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool armed;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint && (!m_tree || inTree(watched)))
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    bool inTree(QObject *watched) const
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        return widget == m_tree || m_tree->isAncestorOf(widget);
    }

    QWidget *m_tree = nullptr;
};

// Serves the event loop until `latch` has counted a paint, a minute at most; whether it did.
inline bool untilPainted(const PaintLatch &latch)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (latch.paints > 0)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return latch.paints > 0;
}

} // namespace murmela::bench
