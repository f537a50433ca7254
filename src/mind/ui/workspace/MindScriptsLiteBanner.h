#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "mind/records/SourceRecords.h"

class QLabel;
class QPushButton;

namespace murmela {

// One line along the bottom of the open notebook telling of the last automatic recipe the
// service ran on one of its sources, with a dismiss that holds for that run. It only reads the
// sources the workspace hands it.
class MindScriptsLiteBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit MindScriptsLiteBanner(QWidget *parent = nullptr);

    void setSources(const QList<MindClient::Source> &sources);
    // Remembers the shown run as dismissed and hides the banner.
    void dismiss();
    QLabel *label() const { return m_label; }
    QPushButton *dismissButton() const { return m_dismiss; }

private:
    void refresh();

    QList<MindClient::Source> m_sources;
    std::optional<QString> m_dismissedKey;
    QLabel *m_label;
    QPushButton *m_dismiss;
};

} // namespace murmela
