#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace murmela {

class RecordingHUDModel;

// The polish settings popup above the HUD: the auto-polish switch, the clean-up level (while
// polish is on) with its hint, and the way into the style settings. Shows the model's values and
// reports choices through the model's callbacks only; without a callback a control snaps back.
// Closing it writes false to the model's presented flag. Main thread.
class RecordingHUDPolishPopover final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingHUDPolishPopover(RecordingHUDModel &model, QWidget *parent = nullptr);

    /// Shows the popup centred above `anchor` (global coordinates), arrow edge at the bottom.
    void presentAbove(const QRect &anchor);
    QCheckBox *autoPolishSwitch() const { return m_switch; }
    QRadioButton *levelButton(int index) const;
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *styleButton() const { return m_style; }
    QWidget *cleanupSection() const { return m_cleanup; }

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncFromModel();

    RecordingHUDModel &m_model;
    QCheckBox *m_switch = nullptr;
    QWidget *m_cleanup = nullptr;
    QLabel *m_header = nullptr;
    QButtonGroup *m_levels = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_style = nullptr;
};

} // namespace murmela
