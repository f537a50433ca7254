#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

namespace murmela {

class PanelWindowSupport;
class RecordingHUDModel;

// The words heard so far in a streamed dictation, in a small capsule above the recording pill.
// A window of its own beside the HUD's panel (the pill's panel is sized for the equalizer): it
// never takes focus nor the pointer, and shows only while the pill shows and there is text.
class HudLiveCaption final : public QWidget
{
    Q_OBJECT

public:
    // Follows `model` and sits above `panel`; `support` as the panel has it (none offscreen).
    HudLiveCaption(RecordingHUDModel &model, QWidget *panel, std::shared_ptr<PanelWindowSupport> support = nullptr);

    // The text drawn: the end of the partial transcript when it is long.
    QString shownText() const { return m_shown; }
    // Shows, moves or hides it after the model or the panel changed.
    void sync();

    static constexpr int kMaxWidth = 420;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecordingHUDModel &m_model;
    QPointer<QWidget> m_panel;
    QString m_shown;
};

} // namespace murmela
