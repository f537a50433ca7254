#pragma once

#include <QList>
#include <QStringList>

#include "mind/records/ChatRecords.h"
#include "mind/ui/chat/MindChatStyle.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace murmela {

// The steps of an answer being produced: expanded, the pipeline of stages with the current one
// highlighted and a row of reasoning notes; collapsed, one line with the latest step. It opens
// while an answer is produced and closes when it ends; the header toggles it.
class MindChatThinkingStepper final : public MindChatCard
{
    Q_OBJECT

public:
    explicit MindChatThinkingStepper(QWidget *parent = nullptr);

    // The stages the chat column shows, in order.
    static QStringList defaultPipeline();
    // The text of step `id`: the localised name of a known id, else the step's label, else the id;
    // with the detail of `known` while the latest step has its id.
    static QString stepLabel(
        const QString &id, const std::optional<MindClient::ChatStep> &known, const QList<MindClient::ChatStep> &steps);

    void setPipeline(const QStringList &pipeline);
    void setSteps(const QList<MindClient::ChatStep> &steps);
    void setActive(bool active);

    bool expanded() const { return m_expanded; }
    QToolButton *header() const { return m_header; }
    void setExpanded(bool expanded);
    // The texts on screen: each shown stage chip (with its state: "current", "reached" or
    // "pending"), the reasoning chips, the collapsed line.
    QStringList stageChips() const;
    QStringList reasoningChips() const;
    QString collapsedLine() const;

private:
    void rebuild();

    QStringList m_pipeline;
    QList<MindClient::ChatStep> m_steps;
    bool m_active = false;
    bool m_expanded = true;
    QToolButton *m_header;
    QLabel *m_title;
    QLabel *m_toggle;
    QWidget *m_stages;
    QHBoxLayout *m_stagesRow;
    QWidget *m_reasoning;
    QHBoxLayout *m_reasoningRow;
    QLabel *m_collapsed;
    QStringList m_stageTexts;
    QStringList m_reasoningTexts;
};

} // namespace murmela
