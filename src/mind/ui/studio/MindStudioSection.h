#pragma once

#include <QPointer>
#include <QShowEvent>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "base/Coro.h"
#include "mind/MindHost.h"
#include "mind/ui/studio/MindStudioBindings.h"

class QLabel;

namespace murmela {

// A wrapping line of plain text in the muted colour, its font scaled by `scale`.
QLabel *mindStudioMutedLine(const QString &text, const QPalette &palette, qreal scale = 0.85);

// A read-only section of the studio (thinking board, tutor): loads each time it is shown, sets
// the shared busy flag meanwhile, and shows one feature-off line where the service offers nothing.
class MindStudioSection : public QWidget
{
public:
    MindStudioSection(QString notebookID, MindStudioBindings bindings, QWidget *parent)
        : QWidget(parent)
        , m_notebookID(std::move(notebookID))
        , m_bindings(std::move(bindings))
    {
    }

    virtual QCoro::Task<void> reload() = 0;
    bool flagOff() const { return m_flagOff; }
    bool loaded() const { return m_loaded; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Queued: the load writes the host's busy flag, which may lay out the host again.
        if (!event->spontaneous())
            QMetaObject::invokeMethod(
                this, [this] { detach(reload(), QStringLiteral("Mind studio section")); }, Qt::QueuedConnection);
    }

    virtual void render() = 0;

    // Before a load's request: signed out it is the feature-off state and false; else busy is
    // set and true. The section may be gone after either (the host lays out again): check first.
    bool startLoad(const std::optional<MindHostSession> &session)
    {
        if (!session) {
            m_flagOff = true;
            m_loaded = true;
            render();
            return false;
        }
        m_bindings.busyTo(true);
        return true;
    }

    // After a load's request, whichever way it went.
    void finishLoad()
    {
        QPointer<QWidget> self(this);
        m_loaded = true;
        m_bindings.busyTo(false);
        if (self)
            render();
    }

    QString m_notebookID;
    MindStudioBindings m_bindings;
    bool m_flagOff = false;
    bool m_loaded = false;
};

} // namespace murmela
