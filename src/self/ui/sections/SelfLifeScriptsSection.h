#pragma once

#include <optional>

#include <QGroupBox>
#include <QList>

#include "self/records/SelfLifeRecords.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QLabel;
class QVBoxLayout;

namespace murmela {

// The life memory's scripts, each with a button that asks the service for a dry run with a
// manual event and shows the plan it answers, one line per step. Changes no script.
class SelfLifeScriptsSection final : public QGroupBox
{
    Q_OBJECT

public:
    explicit SelfLifeScriptsSection(SelfSessionProvider session, QWidget *parent = nullptr);

    // One line per step: "name: summary", and " (reason)" for a blocked step with a reason.
    static QString planText(const SelfClient::LifeScriptDryRunResult &result);
    static SelfClient::LifeScriptDryRunRequest dryRunRequest(const SelfClient::LifeScriptItem &item);

    QCoro::Task<void> load();
    QCoro::Task<void> runNow(SelfClient::LifeScriptItem item);

    QList<SelfClient::LifeScriptItem> items() const { return m_items; }
    std::optional<QString> preview() const { return m_preview; }
    std::optional<QString> error() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SelfSessionProvider m_session;
    qint64 m_version = 0;
    QList<SelfClient::LifeScriptItem> m_items;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_preview;
    QLabel *m_errorLine;
    QLabel *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listRows;
    QLabel *m_previewLine;
};

} // namespace murmela
