#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QWidget>

#include "dictation/hud/ui/HudChromePalette.h"

class QLabel;
class QVBoxLayout;

namespace murmela {

// The colours of the quick menu's surfaces for one colour scheme.
struct HUDMenuTheme
{
    HudColorScheme colorScheme = HudColorScheme::Dark;
    bool reduceTransparency = false;

    bool isDark() const { return colorScheme == HudColorScheme::Dark; }
    /// The active panel's background.
    QColor surface() const;
    /// The status pill's background.
    QColor headerSurface() const;
};

/// The icon of a symbol name: the desktop theme's icon of the same meaning, else the bundled one.
QIcon hudMenuIcon(const QString &symbol);
/// The symbol drawn as a silhouette of `color`, `size` points high, centred in `rect`.
void paintHudSymbol(QPainter &painter, const QString &symbol, const QRectF &rect, double size, const QColor &color);

// A collapsible section: its upper-case title with a disclosure chevron over its content.
class SectionHeader final : public QWidget
{
    Q_OBJECT

public:
    SectionHeader(const QString &title, QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    /// The chevron's symbol for the state and layout direction.
    QString chevronSymbol() const;
    QAbstractButton *headerButton() const { return m_header; }
    void toggle();

private:
    QAbstractButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    QString m_title;
    bool m_expanded = true;
};

// A square action tile of a section row; on tiles are filled and highlighted.
class ActionTile final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kTileSize = 30;
    static constexpr double kIconSize = 12;

    ActionTile(const QString &symbol, const QString &label, const QColor &tint, const HUDMenuTheme &theme, bool isOn,
        std::function<void()> action, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isOn() const { return m_isOn; }
    bool isHovered() const { return m_hovered; }
    /// The border width for the hover and contrast state.
    double borderWidth() const;
    void setHovered(bool hovered);
    bool increasedContrast = false;
    bool reduceMotion = false;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    HUDMenuTheme m_theme;
    bool m_isOn;
    bool m_hovered = false;
};

// A round action button of the idle quick bar.
class HoverActionOrb final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kOrbSize = 32;

    HoverActionOrb(const QString &symbol, const QString &label, const QColor &tint, const HUDMenuTheme &theme,
        std::function<void()> action, QWidget *parent = nullptr);

    void setHovered(bool hovered);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    HUDMenuTheme m_theme;
    bool m_hovered = false;
};

// The status line at the top of the menu: a dot of the phase colour and two one-line texts.
class StatusPill final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPill(QWidget *parent = nullptr);

    void setContent(const QString &statusLine, const QString &subtitle, const QColor &phaseColor,
        const HUDMenuTheme &theme, bool increasedContrast);
    QString statusLine() const { return m_statusLine; }
    QColor phaseColor() const { return m_phaseColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_statusLine;
    QString m_subtitle;
    QColor m_phaseColor;
    HUDMenuTheme m_theme;
    bool m_increasedContrast = false;
};

} // namespace murmela
