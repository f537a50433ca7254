#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace murmela {

class ModelManager;

// The small panel with the on-device model's state and its download (load) button. Each time it
// is shown it asks the manager for the engine's real state; every text follows the UI language.
class OfflineModelView final : public QWidget
{
    Q_OBJECT

public:
    explicit OfflineModelView(ModelManager *manager = nullptr, QWidget *parent = nullptr);
    ~OfflineModelView() override;

    QPushButton *downloadButton() const { return m_download; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    ModelManager &m_manager;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_statusTitle;
    QLabel *m_status;
    QLabel *m_error;
    QPushButton *m_download;
    QLabel *m_modelInfo;
};

} // namespace murmela
