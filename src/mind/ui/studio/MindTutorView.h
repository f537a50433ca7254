#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/BoardRecords.h"
#include "mind/ui/studio/MindStudioSection.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

// The notebook's tutor sessions, read-only, with a link into the web hub. Any failure to list
// them shows the feature-off line, never an error.
class MindTutorView final : public MindStudioSection
{
    Q_OBJECT

public:
    MindTutorView(QString notebookID, MindStudioBindings bindings, QWidget *parent = nullptr);

    QCoro::Task<void> reload() override;
    QList<MindClient::TutorSession> sessions() const { return m_sessions; }
    QString countText() const;

    // The label of a session's status, compared lower-cased; another status as received.
    static QString localizedStatus(const QString &status);
    // `text` with every "{count}" replaced by `count`.
    static QString countLine(const QString &text, qsizetype count);

private:
    void render() override;

    QList<MindClient::TutorSession> m_sessions;
    QLabel *m_count;
    QStackedWidget *m_states;
    QVBoxLayout *m_rows;
};

} // namespace murmela
