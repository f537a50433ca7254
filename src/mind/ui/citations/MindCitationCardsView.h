#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "mind/records/ChatRecords.h"

class QLabel;
class QToolButton;

namespace murmela {

// The citations of a generated answer in a titled card: one row per citation, "[index] title",
// opening in place to show its excerpt, one row open at a time. Draws nothing without citations.
class MindCitationCardsView final : public QWidget
{
    Q_OBJECT

public:
    // `title` is already localised by the host.
    MindCitationCardsView(
        const QList<MindClient::Citation> &citations, const QString &title, QWidget *parent = nullptr);

    QString heading() const;
    QList<QToolButton *> rows() const { return m_rows; }
    // The chunk id of the open row; none while all are closed.
    std::optional<QString> openID() const { return m_openID; }
    void setOpenID(const std::optional<QString> &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<MindClient::Citation> m_citations;
    QLabel *m_heading = nullptr;
    QList<QToolButton *> m_rows;
    QList<QLabel *> m_excerpts;
    std::optional<QString> m_openID;
};

} // namespace murmela
