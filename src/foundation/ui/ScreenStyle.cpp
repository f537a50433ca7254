#include "foundation/ui/ScreenStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>

#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/TextContrast.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela::ScreenStyle {

namespace {

double scale(TextRole role)
{
    switch (role) {
    case TextRole::Title2:
        return 1.55;
    case TextRole::Title3:
        return 1.35;
    case TextRole::Headline:
        return 1.1;
    case TextRole::Body:
        return 1.0;
    case TextRole::Caption:
        return 0.85;
    case TextRole::Caption2:
        return 0.78;
    }
    return 1.0;
}

} // namespace

void applyText(QLabel *label, TextRole role, bool bold, bool medium)
{
    QFont font = label->font();
    font.setPointSizeF(QFont().pointSizeF() * scale(role));
    if (bold || role == TextRole::Headline)
        font.setWeight(QFont::Bold);
    else if (medium)
        font.setWeight(QFont::Medium);
    label->setFont(font);
}

namespace {

QColor toneOf(const QColor &text, Tone tone)
{
    QColor color = text;
    switch (tone) {
    case Tone::Primary:
        return text;
    case Tone::Secondary:
        color.setAlphaF(0.62);
        return color;
    case Tone::Tertiary:
        color.setAlphaF(0.42);
        return color;
    case Tone::Danger:
        return QColor(0xd7, 0x30, 0x27);
    case Tone::Warning:
        return QColor(0xe0, 0x7b, 0x00);
    case Tone::Success:
        return QColor(52, 199, 89);
    }
    return text;
}

// A toned label or button sets its own text colour, so it no longer inherits the window's: it
// takes the colour again from the widget it sits in whenever it is shown, moved or the palettes
// change (a label made before it was put into a dark window would otherwise stay dark on dark).
class ToneFollower final : public QObject
{
public:
    ToneFollower(QWidget *widget, Tone tone)
        : QObject(widget)
        , m_widget(widget)
        , m_tone(tone)
        , m_button(qobject_cast<QAbstractButton *>(widget) != nullptr)
    {
        widget->installEventFilter(this);
    }

    void setTone(Tone tone)
    {
        m_tone = tone;
        m_applied.clear();
        apply();
    }

    void apply()
    {
        const QPalette::ColorRole role = m_button ? QPalette::ButtonText : QPalette::WindowText;
        const QColor current = m_widget->palette().color(role);
        // A colour of the caller's own, set over the tone, stays. A style sheet over the text may
        // put back one this follower applied earlier: that one is still the tone's.
        if (!m_applied.isEmpty() && !m_applied.contains(current))
            return;
        const QWidget *host = m_widget->parentWidget();
        const QPalette inherited = host ? host->palette() : QGuiApplication::palette();
        // Every tone reads at 4.5:1 at least over what it stands on, in either scheme: a label
        // over the window, a button's text over its face and, flat, over the window.
        const QColor text = inherited.color(role);
        // The window, and what the text is drawn on where that is another colour (a banner, a card).
        QList<QColor> grounds {inherited.color(QPalette::Window), TextContrast::groundOf(*m_widget)};
        if (m_button)
            grounds.append(inherited.color(QPalette::Button));
        const QColor color = m_tone == Tone::Primary ? text : ReadableInk::nearest(grounds, toneOf(text, m_tone), 4.5);
        if (!m_applied.contains(color))
            m_applied.append(color);
        if (current == color && m_widget->palette().isBrushSet(QPalette::Active, role))
            return;
        m_applying = true;
        QPalette palette = m_widget->palette();
        palette.setColor(role, color);
        m_widget->setPalette(palette);
        m_applying = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::ApplicationPaletteChange:
            apply();
            break;
        case QEvent::PaletteChange:
            if (!m_applying)
                apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_widget;
    Tone m_tone;
    bool m_button;
    QList<QColor> m_applied; // every colour this follower set, in either scheme
    bool m_applying = false;
};

void follow(QWidget *widget, Tone tone)
{
    if (auto *follower = widget->findChild<ToneFollower *>(QString(), Qt::FindDirectChildrenOnly)) {
        follower->setTone(tone);
        return;
    }
    (new ToneFollower(widget, tone))->apply();
}

} // namespace

QColor readableFill(const QColor &fill, const QColor &text)
{
    // Contrast is symmetric: the fill is the colour moved, the text the ground it must stand apart from.
    return ReadableInk::nearest({text}, fill, TextContrast::kMinimum);
}

QColor toneColor(const QWidget *widget, Tone tone)
{
    return toneOf(widget->palette().color(QPalette::WindowText), tone);
}

void applyTone(QLabel *label, Tone tone)
{
    follow(label, tone);
}

void applyTone(QAbstractButton *button, Tone tone)
{
    follow(button, tone);
}

QLabel *label(QWidget *parent, TextRole role, Tone tone, bool bold)
{
    auto *result = plainLabel(parent);
    // These labels carry the user's and the service's words: markup in them is text. A caller
    // that builds rich text itself says so.
    result->setTextFormat(Qt::PlainText);
    applyText(result, role, bold);
    applyTone(result, tone);
    return result;
}

} // namespace murmela::ScreenStyle
