#include "foundation/ui/TextContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include "foundation/appearance/MindColorContrast.h"

namespace murmela::TextContrast {

namespace {

bool fillsBackground(const QWidget &widget)
{
    // A style sheet's background is drawn by the style; the palette then carries its colour.
    return widget.isWindow() || widget.autoFillBackground() || widget.testAttribute(Qt::WA_StyledBackground);
}

// The nearest widget from `start` up that fills its background, translucent fills laid over
// what is below them; the application's window colour where none does.
QColor filledGround(const QWidget *start)
{
    for (const QWidget *at = start; at; at = at->parentWidget()) {
        const QPalette::ColorRole role = at->backgroundRole();
        if (role == QPalette::NoRole || !fillsBackground(*at))
            continue;
        const QColor fill = at->palette().color(QPalette::Active, role);
        if (fill.alphaF() >= 1.0)
            return fill.toRgb();
        return over(fill, filledGround(at->parentWidget()));
    }
    return QApplication::palette().color(QPalette::Active, QPalette::Window).toRgb();
}

// The role of the panel `widget` draws under its own text, when it draws one.
std::optional<QPalette::ColorRole> ownPanel(const QWidget &widget)
{
    // Text in the selection's colour stands on the selection its row paints.
    if (widget.foregroundRole() == QPalette::HighlightedText)
        return QPalette::Highlight;
    // A flat button whose own style sheet gives it a background still draws that face.
    if (const auto *button = qobject_cast<const QPushButton *>(&widget))
        return button->isFlat() && !button->styleSheet().contains(QLatin1String("background"))
            ? std::nullopt
            : std::optional(QPalette::Button);
    if (const auto *tool = qobject_cast<const QToolButton *>(&widget))
        return tool->autoRaise() ? std::nullopt : std::optional(QPalette::Button);
    if (qobject_cast<const QComboBox *>(&widget))
        return QPalette::Button;
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->hasFrame() ? std::optional(QPalette::Base) : std::nullopt;
    return std::nullopt;
}

// The text `widget` shows itself, as plain text; empty when it shows none of its own.
QString shownText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(&widget))
        return group->title();
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        return combo->isEditable() ? QString() : combo->currentText();
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->echoMode() == QLineEdit::Normal ? field->text() : QString();
    if (const auto *edit = qobject_cast<const QTextEdit *>(&widget))
        return edit->toPlainText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(&widget))
        return edit->toPlainText();
    return {};
}

QString nameOf(const QWidget &widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += u'#' + widget.objectName();
    return name;
}

void collect(const QWidget &widget, double minimum, QList<Finding> &found)
{
    if (!widget.isVisible())
        return;
    if (const std::optional<QColor> ink = inkOf(widget)) {
        const QColor ground = groundOf(widget);
        const double ratio = MindColorContrast::contrastRatio(*ink, ground);
        if (ratio < minimum)
            found.append({nameOf(widget), shownText(widget).simplified(), *ink, ground, ratio});
    }
    for (const QObject *child : widget.children()) {
        if (const auto *childWidget = qobject_cast<const QWidget *>(child); childWidget && !childWidget->isWindow())
            collect(*childWidget, minimum, found);
    }
}

} // namespace

QColor over(const QColor &top, const QColor &bottom)
{
    const QColor a = top.toRgb();
    const QColor b = bottom.toRgb();
    const float alpha = a.alphaF();
    const auto mix = [alpha](float ink, float ground) { return ink * alpha + ground * (1 - alpha); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

QColor groundOf(const QWidget &widget)
{
    if (const std::optional<QPalette::ColorRole> panel = ownPanel(widget)) {
        const QColor fill = widget.palette().color(QPalette::Active, *panel);
        return fill.alphaF() >= 1.0 ? fill.toRgb() : over(fill, filledGround(widget.parentWidget()));
    }
    // A text editor draws on its viewport.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(&widget))
        return filledGround(area->viewport());
    return filledGround(&widget);
}

std::optional<QColor> inkOf(const QWidget &widget)
{
    // Disabled controls are not held to the minimum: they say they cannot be used.
    if (!widget.isVisible() || !widget.isEnabled() || widget.width() <= 0 || widget.height() <= 0)
        return std::nullopt;
    if (shownText(widget).trimmed().isEmpty())
        return std::nullopt;
    QPalette::ColorRole role = widget.foregroundRole();
    // Text fields draw their text in the text role whatever their foreground.
    if (qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QAbstractScrollArea *>(&widget))
        role = QPalette::Text;
    return over(widget.palette().color(QPalette::Active, role), groundOf(widget));
}

QList<Finding> below(const QWidget &root, double minimum)
{
    QList<Finding> found;
    collect(root, minimum, found);
    return found;
}

QString describe(const Finding &finding)
{
    QString text = finding.text;
    if (text.size() > 48)
        text = text.left(47) + u'…';
    return QStringLiteral("%1:1 %2 \"%3\" (%4 on %5)")
        .arg(QString::number(finding.ratio, 'f', 2), finding.widget, text, finding.ink.name(), finding.ground.name());
}

} // namespace murmela::TextContrast
