#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/records/HighlightRecords.h"

namespace murmela {

// The action items of one answer, asked of the service afresh whenever the text changes; an
// answer that changed before its reply came makes that reply count for nothing. Main thread.
class MindActionItemExtractorModel final : public QObject
{
    Q_OBJECT

public:
    // Fewer user-perceived characters than this, once trimmed, are not sent.
    static constexpr int kMinimumLength = 8;

    explicit MindActionItemExtractorModel(QString notebookID, QObject *parent = nullptr);

    QString text() const { return m_text; }
    QList<MindClient::ExtractedActionItem> items() const { return m_items; }
    // Starts the extraction of `text` when it differs from the last one; the task ends with it.
    QCoro::Task<void> setText(const QString &text);
    // Extracts the current text: items emptied for a short text or without an account, kept on
    // a failure or when the text changed meanwhile.
    QCoro::Task<void> extract();

Q_SIGNALS:
    void itemsChanged();

private:
    void setItems(QList<MindClient::ExtractedActionItem> items);

    QString m_notebookID;
    QString m_text;
    bool m_started = false;
    quint64 m_generation = 0;
    QList<MindClient::ExtractedActionItem> m_items;
};

} // namespace murmela
