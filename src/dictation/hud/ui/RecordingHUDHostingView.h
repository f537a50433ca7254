#pragma once

#include <QWidget>

namespace murmela {

class RecordingHUDModel;
class RecordingHUDView;

// Hosts the HUD view in the panel: the idle and transcribing anchors, the notice capsules and
// the popovers, drawn from the model and redrawn when it changes.
class RecordingHUDHostingView final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingHUDHostingView(RecordingHUDModel &model, QWidget *parent = nullptr);

    /// The capsule the current state draws, in the view's coordinates.
    QRectF capsuleRect() const;
    RecordingHUDView *hudView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    RecordingHUDView *m_view = nullptr;
};

} // namespace murmela
