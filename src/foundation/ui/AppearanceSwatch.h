#pragma once

#include <QWidget>

#include "foundation/config/UiTheme.h"

namespace murmela {

class AppearanceStore;

// A small preview of a theme's palette: page, panel and accent shapes in a rounded frame. The
// palette follows the desktop's light or dark mode as the appearance store reports it.
class AppearanceSwatch final : public QWidget
{
    Q_OBJECT

public:
    AppearanceSwatch(UiTheme theme, AppearanceStore &appearance, QWidget *parent = nullptr);

    UiTheme theme() const { return m_theme; }
    // Whether the preview shows the palette of a dark desktop.
    bool showsDark() const;

    QSize sizeHint() const override { return {72, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTheme m_theme;
    AppearanceStore &m_appearance;
};

} // namespace murmela
