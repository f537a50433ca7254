#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

class QFrame;
class QPixmap;
class QLabel;
class QPushButton;
class QWidget;

// Small building blocks the first run's steps share.
namespace murmela::OnboardingWidgets {

inline const QColor kOrange {0xE6, 0x7E, 0x22};

// The bundled symbol `path` (as "status/dialog-warning-symbolic") drawn `side` pixels square in
// `color`.
QPixmap symbol(const QString &path, int side, const QColor &color);
// A wrapping label in the step's headline, caption or body style.
QLabel *headline(const QString &text);
QLabel *caption(const QString &text);
QLabel *body(const QString &text, bool secondary = false);
// `text` with its inline Markdown (bold, italic, links) as HTML, everything else escaped.
QString inlineMarkdown(const QString &text);
// A wrapping label of a translation that may carry bold words or links.
QLabel *markdown(const QString &text, bool secondary = false);
// A rounded frame tinted with `color` at `alphaPercent`.
QFrame *tinted(const QColor &color, int alphaPercent, int radius = 10);
// A button named `objectName` (its accessible name is its title) that calls `action`.
QPushButton *button(
    const QString &title, const QString &objectName, std::function<void()> action, bool prominent = false);
// The box a test dictation's text shows in: a selectable monospaced label named `objectName` on a
// rounded, lightly tinted frame. Shown and hidden with showResult().
QFrame *resultBox(const QString &objectName);
// Shows `text` in the box, or hides the box when there is none.
void showResult(QFrame *box, const std::optional<QString> &text);
// The orange panel of one problem: title, body and one action.
QFrame *errorPanel(const QString &title, const QString &body, const QString &actionTitle, const QString &objectName,
    std::function<void()> action);

} // namespace murmela::OnboardingWidgets

class QProgressBar;
class QScrollArea;

namespace murmela::OnboardingWidgets {

// The frame of the wizard and of the setup steps: a header (title, skip, progress and its
// caption), the step's content in a scroll area, a footer (back, forward).
struct StepFrame
{
    QLabel *title;
    QPushButton *skip;
    QProgressBar *progress;
    QLabel *progressCaption;
    QScrollArea *scroll;
    QPushButton *back;
    QPushButton *forward;
};

// Lays the frame out in `owner`; Return and Enter press the forward button while it is enabled.
StepFrame stepFrame(QWidget *owner, const QString &title);
// Shows step `number` of `total` in the bar and in the caption made from `formatKey`, its numbers
// in the UI language's locale.
void showProgress(const StepFrame &frame, QStringView formatKey, int number, int total);
// Puts a new content into the frame's scroll area, deleting the one before.
void setContent(const StepFrame &frame, QWidget *content);

} // namespace murmela::OnboardingWidgets
