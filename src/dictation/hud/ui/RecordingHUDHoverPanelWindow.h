#pragma once

#include <memory>

#include <QWidget>

#include "dictation/hud/HUDHoverPanel.h"

namespace murmela {

class PanelWindowSupport;
class RecordingHUDHoverMenu;
class RecordingHUDModel;

// The quick menu's window above the HUD: frameless, above other windows, never focused nor
// activating, translucent where a compositor runs. Hosts the menu in its idle-tiles style.
class RecordingHUDHoverPanelWindow final : public QWidget, public HUDHoverPanel
{
    Q_OBJECT

public:
    RecordingHUDHoverPanelWindow(RecordingHUDModel &model, std::shared_ptr<PanelWindowSupport> support);
    ~RecordingHUDHoverPanelWindow() override;

    QRectF frame() const override;
    void setFrame(const QRectF &frame) override;
    void setOpacity(double opacity) override;
    QSizeF fittingSize() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override;

    RecordingHUDHoverMenu *menu() const { return m_menu; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutMenu();

    std::shared_ptr<PanelWindowSupport> m_support;
    RecordingHUDHoverMenu *m_menu = nullptr;
    bool m_composited = true;
};

} // namespace murmela
