#pragma once

#include <QString>
#include <QWidget>

#include "notes/records/ReminderDraft.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

namespace murmela {

class ReminderLocationCapture;

// How a new reminder repeats, where it reaches the user and whether a place triggers it. Bound to
// the editor's draft: every change is written straight into it, and announced by draftChanged.
class ReminderRecurrenceView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderRecurrenceView)

public:
    // `draft` outlives the view; without `capture` location is unavailable.
    ReminderRecurrenceView(ReminderDraft &draft, ReminderLocationCapture *capture, QWidget *parent = nullptr);
    ~ReminderRecurrenceView() override;

    // The expression of a preset kind at the minute, hour, day and weekday of `date` in local time;
    // every kind without one of its own (daily, and once when asked) gives the daily expression.
    static QString presetCron(ReminderRecurrenceKind kind, const QDateTime &date);

    // Shows the draft's fields again after the editor changed them.
    void refresh();
    // The draft is another note's now: the place asked for the one before never lands in it.
    void restart();
    quint64 noteGeneration() const { return m_generation; }

Q_SIGNALS:
    void draftChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void onRecurrenceActivated(int index);
    void onCustomCronEdited(const QString &text);
    void setChannel(ReminderChannel channel, bool on);
    void setLocationEnabled(bool on);
    void onRadiusChanged(int radius);
    bool locationEnabled() const;

    ReminderDraft &m_draft;
    ReminderLocationCapture *m_capture;
    QString m_customCron;
    bool m_locationBusy = false;
    quint64 m_generation = 0;
    // The last request found no location service.
    bool m_locationUnavailable = false;

    QLabel *m_recurrenceTitle = nullptr;
    QComboBox *m_recurrence = nullptr;
    QLineEdit *m_customCronField = nullptr;
    QLabel *m_channelsTitle = nullptr;
    QCheckBox *m_notification = nullptr;
    QCheckBox *m_email = nullptr;
    QCheckBox *m_self = nullptr;
    QCheckBox *m_location = nullptr;
    QWidget *m_locationBox = nullptr;
    QLabel *m_locationHint = nullptr;
    QProgressBar *m_locationProgress = nullptr;
    QLabel *m_coordinates = nullptr;
    QLabel *m_unavailable = nullptr;
    QSpinBox *m_radius = nullptr;
};

} // namespace murmela
