#pragma once

#include <optional>

#include <QGroupBox>
#include <QList>

#include "self/briefs/SelfBriefTemplate.h"
#include "self/records/SelfBriefRecords.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class SelfBriefScheduler;

// The brief section of the setup column: the service's templates in a picker, a preview brief
// from the chosen one or the daily or weekly brief, the user's own templates sent back (those of
// types this version does not know unchanged), and the reminder switch, which is remembered.
class SelfBriefTemplateView final : public QGroupBox
{
    Q_OBJECT

public:
    // `scheduler` (not owned) may be none: the switch then only remembers.
    SelfBriefTemplateView(SelfSessionProvider session, SelfBriefScheduler *scheduler, QWidget *parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> runPreview();
    QCoro::Task<void> runDaily();
    QCoro::Task<void> runWeekly();
    QCoro::Task<void> saveCustom();
    void setSelectedID(const QString &id);
    void setNotificationsOn(bool on);

    QList<SelfBriefTemplate> templates() const { return m_templates; }
    QList<SelfBriefTemplate> customTemplates() const { return m_custom; }
    QString selectedID() const { return m_selectedID; }
    std::optional<SelfClient::Brief> preview() const { return m_preview; }
    std::optional<QString> errorMessage() const { return m_error; }
    bool busy() const { return m_busy; }
    bool notificationsOn() const { return m_notificationsOn; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> runBrief(QString path, std::optional<SelfClient::BriefGenerateRequest> body);
    void refresh();

    SelfSessionProvider m_session;
    SelfBriefScheduler *m_scheduler;
    QList<SelfBriefTemplate> m_templates;
    QList<SelfBriefTemplate> m_custom;
    QString m_selectedID = QStringLiteral("default");
    std::optional<SelfClient::Brief> m_preview;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_notificationsOn;
    QLabel *m_errorLine;
    QComboBox *m_picker;
    QLabel *m_description;
    QCheckBox *m_notifications;
    QPushButton *m_previewButton;
    QPushButton *m_dailyButton;
    QPushButton *m_weeklyButton;
    QPushButton *m_saveButton;
    QLabel *m_summary;
    QWidget *m_sections;
    QVBoxLayout *m_sectionRows;
};

} // namespace murmela
