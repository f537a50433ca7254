#pragma once

#include <optional>

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include "mind/records/ArtifactBodyJSON.h"

class QLabel;
class QPushButton;

namespace murmela {

// A generated infographic: the title and its sections of bullets as light text on a dark
// gradient card, the same in both schemes, with an export of the card as a PNG image.
class MindInfographicView final : public QWidget
{
    Q_OBJECT

public:
    // Width of the exported card in points; it is drawn at twice that many pixels.
    static constexpr int kExportWidth = 480;

    MindInfographicView(QString title, QList<MindClient::InfographicSection> sections, QWidget *parent = nullptr);

    // The card with square corners and a 16-point margin, 480 points wide at scale 2.
    QImage renderExportImage() const;
    // Asks where to save, without blocking, proposing "mind-infographic.png".
    void exportPNG();
    // Writes the card to `path` as PNG, replacing a file there; the feedback tells the outcome.
    bool exportTo(const QString &path);
    // The outcome of the last export; none before the first.
    std::optional<QString> exportFeedback() const { return m_feedback; }
    QPushButton *exportButton() const { return m_export; }

private:
    void setFeedback(bool saved);

    QString m_title;
    QList<MindClient::InfographicSection> m_sections;
    QPushButton *m_export;
    QLabel *m_feedbackLabel;
    std::optional<QString> m_feedback;
};

} // namespace murmela
