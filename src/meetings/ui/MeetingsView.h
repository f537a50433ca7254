#pragma once

#include <functional>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "meetings/ui/MeetingDetailView.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

class MeetingLevelMeter;
class MeetingsWindowModel;
struct LocalMeetingSession;

// The Meetings window: the new-meeting form with its meter and controls on the left, the
// recordings kept on this computer on the right. Draws its model and calls its operations; the
// consent sheet, the meeting-app prompt and a meeting's details open over it, window-modal.
class MeetingsView final : public QWidget
{
    Q_OBJECT

public:
    // Takes `model` as its child.
    explicit MeetingsView(MeetingsWindowModel *model, QWidget *parent = nullptr);
    ~MeetingsView() override;

    MeetingsWindowModel *model() const { return m_model; }
    // Opens folders and addresses (the desktop's by default).
    void setOpener(std::function<void(const QUrl &)> opener) { m_open = std::move(opener); }
    // The detail sheet now open, if any.
    MeetingDetailView *detailView() const { return m_detail; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildLeftPane();
    QWidget *buildRightPane();
    void refresh();
    void refreshSessions();
    QWidget *sessionRow(const LocalMeetingSession &session);
    void showConsent();
    void showZoomPrompt();
    // Asks before the running recording is thrown away.
    void confirmDiscard();
    // "12:05 · Microphone · Uploaded": the row's facts in words.
    static QString sessionDetails(const LocalMeetingSession &session);
    void showDetail(const QString &meetingID);

    MeetingsWindowModel *m_model;
    std::function<void(const QUrl &)> m_open;
    QPointer<MeetingDetailView> m_detail;

    QLabel *m_usage = nullptr;
    QLineEdit *m_titleField = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    QList<QAbstractButton *> m_modeButtons;
    QLabel *m_systemAudioHint = nullptr;
    QCheckBox *m_keepLocal = nullptr;
    QLabel *m_keepLocalHint = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_promptSetting = nullptr;
    QPushButton *m_checkNow = nullptr;
    QSlider *m_planned = nullptr;
    QLabel *m_plannedValue = nullptr;
    QLabel *m_quota = nullptr;
    MeetingLevelMeter *m_meter = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_mark = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_refreshUsage = nullptr;
    QLabel *m_softWarn = nullptr;
    QLabel *m_markersLive = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_outbox = nullptr;
    QStackedWidget *m_sessionsStack = nullptr;
    QScrollArea *m_sessions = nullptr;
    QScrollArea *m_leftScroll = nullptr;
    QString m_linesShown; // the status and error lines last brought into view
    QVBoxLayout *m_rows = nullptr;
    QList<QWidget *> m_rowWidgets;
    QProgressBar *m_progress = nullptr;
    QLabel *m_uploading = nullptr;
    QString m_sessionsSignature;
};

} // namespace murmela
