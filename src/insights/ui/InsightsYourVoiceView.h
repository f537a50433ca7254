#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class InsightsYourVoiceViewModel;

// The progress toward the voice profile: a bar filled from the left with a gradient in the accent.
class InsightsVoiceProgressBar final : public QWidget
{
    Q_OBJECT

public:
    InsightsVoiceProgressBar(const QColor &accent, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double fraction);

    QSize sizeHint() const override { return {200, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    double m_fraction = 0;
};

// The your-voice tab: the progress card, then the profile (a hero card and stat cards with the
// regenerate button), the generate section once unlocked, or the locked section; the error line
// below. Reloads when shown and on "murmela.insightsDidChange". Owns its model.
class InsightsYourVoiceView final : public QWidget
{
    Q_OBJECT

public:
    InsightsYourVoiceView(InsightsYourVoiceViewModel *model, const QColor &accent, QWidget *parent = nullptr);
    ~InsightsYourVoiceView() override;

    InsightsYourVoiceViewModel *model() const { return m_model; }
    // The section on show: "locked", "ready" or "profile".
    QString state() const;
    InsightsVoiceProgressBar *progressBar() const { return m_bar; }
    QLabel *progressText() const { return m_progressText; }
    QLabel *unlockedMark() const { return m_mark; }
    QPushButton *generateButton() const { return m_generate; }
    QLabel *errorLine() const { return m_error; }
    // The titles of the stat cards on show, in their order.
    QStringList statTitles() const;

    // The accent colour of the tab: sRGB 0.55, 0.35, 0.95.
    static QColor defaultAccent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *progressCard(QWidget *parent);
    QWidget *lockedSection(QWidget *parent);
    QWidget *readySection(QWidget *parent);
    QWidget *profileCards(QWidget *parent);
    void startGenerate();

    InsightsYourVoiceViewModel *m_model;
    QColor m_accent;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_body = nullptr;
    QString m_state;
    InsightsVoiceProgressBar *m_bar = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_mark = nullptr;
    QPushButton *m_generate = nullptr;
    QLabel *m_error = nullptr;
    QList<QWidget *> m_stats;
};

} // namespace murmela
