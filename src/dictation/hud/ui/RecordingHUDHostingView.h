#pragma once

#include <QWidget>

namespace murmela {

class RecordingHUDModel;

// The HUD's chrome outside a capture: the idle microphone anchor, the transcribing anchor and
// the notice capsule, drawn from the model and redrawn when it changes.
class RecordingHUDHostingView final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingHUDHostingView(RecordingHUDModel &model, QWidget *parent = nullptr);

    /// The capsule the current state draws, in the view's coordinates.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecordingHUDModel &m_model;
};

} // namespace murmela
