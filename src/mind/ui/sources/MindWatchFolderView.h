#pragma once

#include <QCoro/QCoroTask>

#include "mind/ingest/MindFolderWatch.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The notebook's watched folders: each with its status, cadence, last run and last error and a
// button to sync it now, and a button to watch another folder. While shown, every enabled watch is
// synced every 300 s; hidden, the timer stops.
class MindWatchFolderView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    MindWatchFolderView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);
    ~MindWatchFolderView() override;

    MindFolderWatchController &controller() { return *m_controller; }

    QCoro::Task<void> registerFolder();
    QCoro::Task<void> syncNow(MindClient::SourceWatch watch);

    // The run's time as the locale's short date and time; a text that is no ISO 8601 time unchanged.
    static QString formatWatchDate(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<void> start();
    void update();
    void rebuildRows();
    QCoro::Task<std::optional<QString>> chooseFolder();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    MindFolderWatchController *m_controller;
    QPushButton *m_register;
    QLabel *m_empty;
    QVBoxLayout *m_rows;
    QLabel *m_message;
    bool m_started = false;
};

} // namespace murmela
