#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QString>

#include "mind/records/NotebookRecords.h"
#include "mind/records/SourceRecords.h"
#include "mind/style/MindTheme.h"

class QAbstractScrollArea;
class QPalette;
class QToolButton;
class QWidget;

namespace murmela {

enum class AppLanguage;

// The text of `key` in the UI language.
QString mindText(QStringView key);
// The icon `name` of the desktop's theme, else the style's `fallback`.
QIcon mindIcon(const QString &name, int fallback);

// The processing state of a source, from its status compared whole after lower-casing.
MindSourceHealth mindSourceHealth(const QString &status);

// The icon name (desktop theme) and tile colour of a source type; no colour means the muted one.
QString sourceTypeIcon(const QString &type);
std::optional<QColor> sourceTypeColor(const QString &type);
// The type as received, with " · <n> chunks" for a positive chunk count.
QString sourceTypeLabel(const MindClient::Source &source);

// The quality and duplicate marks a source's details give; a quality that is not finite or does
// not fit in 64 bits is none.
struct MindSourceMetaBadges
{
    std::optional<qint64> quality;
    bool duplicate = false;
    bool any() const { return quality.has_value() || duplicate; }
};
MindSourceMetaBadges sourceMetaBadges(const MindClient::Source &source);

// Whether the user may change the notebook's cover: no role, a blank one, owner or editor.
bool canEditNotebookCover(const MindClient::Notebook &notebook);

// "1 234 567 ₽": the amount grouped by spaces in `locale`'s digits.
QString formatRub(qint64 amount, const QLocale &locale = QLocale::system());
// The stored timestamp (with or without fractions) as a medium date of `language`; an unreadable
// one gives today.
QString formatNotebookDate(const QString &timestamp, AppLanguage language);
QString formatNotebookDate(const QString &timestamp);

// The colours the panes draw with, taken from the palette so both schemes stay readable.
struct MindPaneColors
{
    static bool isDark(const QPalette &palette);
    static QColor muted(const QPalette &palette);
    static QColor inset(const QPalette &palette);
    static QColor border(const QPalette &palette);
    static QColor cta() { return QColor::fromRgbF(0.95f, 0.78f, 0.18f); }
    static QColor ctaForeground() { return QColor::fromRgbF(0.12f, 0.12f, 0.12f); }
    // A fixed hue made readable on the palette's background.
    static QColor readable(const QColor &color, const QPalette &palette);
    // The same, also readable on the (translucent) `fill` laid over the window.
    static QColor readableOn(const QColor &color, const QPalette &palette, const QColor &fill);
    static QColor healthForeground(MindSourceHealth health, const QPalette &palette);
};

// The palette `widget` draws from: the Mind window's when it stands in one, else its own. A
// widget styled before it reached the window keeps the palette it was made with, so the panes ask
// here rather than their own palette.
QPalette mindPalette(const QWidget *widget);
// `root` and what stands in it take the Mind window's palette again, style sheets laid over it:
// for widgets made (and styled) before they were placed in the window. A sheet already laid over
// the same colours, appearance and font, its widget's palette untouched since, is left as it is.
void mindAdoptPalette(QWidget *root);
// Marks `root` as the Mind window whose palette mindPalette() answers below it.
void setMindPaletteRoot(QWidget *root);
// Runs `restyle` now and again whenever the colours `widget` draws with may have changed: it is
// shown (in the window it stands in now), its palette changes, the reading style in force or the
// environment changes. `restyle` reads its colours from mindPalette() and MindTheme.
void mindFollowTheme(QWidget *widget, std::function<void()> restyle);

// A sheet or dialog opened over the Mind window or one of its sheets is a window of its own, to
// which Qt hands no palette: it takes its opener's, so that it is not light over the dark window,
// nor drawn with the opener's style sheet inks on the desktop's ground.
void mindSheetLook(QWidget *sheet);

// Makes the vertical scroll bar of `area` fill its place before the style draws it. The style's
// groove covers that place anyway; an opaque bar is left out when what lies beneath it is painted
// again (each frame of the window's drifting backdrop), where a see-through one was drawn anew.
void mindOpaqueScrollBar(QAbstractScrollArea *area);
// Gives `area` a vertical scroll bar that, when only its value moves, repaints where its handle
// was and where it is, not the whole bar: the whole bar is a fill of the groove over every row,
// which the painter splits between its threads and waits for, at every scroll step. The style
// (Fusion's) draws the rest of the bar alike wherever the handle is; at any other change the
// whole bar is repainted as before.
void mindHandleOnlyScrollBar(QAbstractScrollArea *area);

// `text` with invisible break chances (U+200B) in runs of more than 10 characters without a
// space, after each '/', '.', '_', '-', '?', '&' or '=' and every 10 characters: a wrapped label
// then is not as wide as a long word or link in it, and never cuts it off.
QString mindBreakableText(const QString &text);

// A pane's title: its icon and the text, larger and semibold.
QWidget *mindPaneTitle(const QString &text, const QString &iconName, int fallbackIcon);

// A button that may get narrower than its text: the text is cut short with an ellipsis to the
// room it has, and a screen reader still hears it whole. It asks for the whole text's width.
class MindElidingButton final : public QPushButton
{
public:
    MindElidingButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_whole;
};
// A one-line text that may get narrower than it is: cut short with an ellipsis to the room it
// has, whole in its tooltip and to a screen reader. It asks for the whole text's width.
class MindElidingLabel final : public QLabel
{
public:
    explicit MindElidingLabel(QWidget *parent = nullptr);

    void setWholeText(const QString &text);
    QString wholeText() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_whole;
};

// The actions-menu glyph: the theme's "more" icon, else an ellipsis.
void setMenuGlyph(QToolButton *button);
// A small rounded capsule label, and its style sheet for new colours.
QLabel *mindCapsule(const QString &text, const QColor &foreground, const QColor &fill, const QColor &border);
QString mindCapsuleStyle(const QColor &foreground, const QColor &fill, const QColor &border);

} // namespace murmela
