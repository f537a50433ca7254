#pragma once

#include <QWidget>

class QLabel;

namespace murmela {

// The recorder's dot (red while recording), clock and phase above its input level bar.
class MeetingLevelMeter final : public QWidget
{
    Q_OBJECT

public:
    explicit MeetingLevelMeter(QWidget *parent = nullptr);

    void display(bool recording, const QString &clock, const QString &phase, float level);
    QString clockText() const;

private:
    class Dot;
    class Bar;
    Dot *m_dot;
    QLabel *m_clock;
    QLabel *m_phase;
    Bar *m_bar;
};

} // namespace murmela
