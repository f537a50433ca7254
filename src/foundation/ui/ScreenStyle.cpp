#include "foundation/ui/ScreenStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>

#include "foundation/appearance/MindColorContrast.h"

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
    }
    return text;
}

// A toned label sets its own text colour, so it no longer inherits the window's: it takes the
// colour again from the widget it sits in whenever it is shown, moved or the palettes change
// (a label made before it was put into a dark window would otherwise stay dark on dark).
class ToneFollower final : public QObject
{
public:
    ToneFollower(QLabel *label, Tone tone)
        : QObject(label)
        , m_label(label)
        , m_tone(tone)
    {
        label->installEventFilter(this);
    }

    void setTone(Tone tone)
    {
        m_tone = tone;
        m_lastApplied = QColor();
        apply();
    }

    void apply()
    {
        const QColor current = m_label->palette().color(QPalette::WindowText);
        // A colour of the caller's own, set over the tone, stays.
        if (m_lastApplied.isValid() && current != m_lastApplied)
            return;
        const QWidget *host = m_label->parentWidget();
        const QPalette inherited = host ? host->palette() : QGuiApplication::palette();
        // Every tone reads at 4.5:1 at least over the window it stands on, in either scheme.
        const QColor text = inherited.color(QPalette::WindowText);
        const QColor color = m_tone == Tone::Primary
            ? text
            : MindColorContrast::readable({inherited.color(QPalette::Window)}, toneOf(text, m_tone), 4.5);
        m_lastApplied = color;
        if (current == color && m_label->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            return;
        m_applying = true;
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, color);
        m_label->setPalette(palette);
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
    QLabel *m_label;
    Tone m_tone;
    QColor m_lastApplied;
    bool m_applying = false;
};

} // namespace

QColor toneColor(const QWidget *widget, Tone tone)
{
    return toneOf(widget->palette().color(QPalette::WindowText), tone);
}

void applyTone(QLabel *label, Tone tone)
{
    if (auto *follower = label->findChild<ToneFollower *>(QString(), Qt::FindDirectChildrenOnly)) {
        follower->setTone(tone);
        return;
    }
    (new ToneFollower(label, tone))->apply();
}

QLabel *label(QWidget *parent, TextRole role, Tone tone, bool bold)
{
    auto *result = new QLabel(parent);
    // These labels carry the user's and the service's words: markup in them is text. A caller
    // that builds rich text itself says so.
    result->setTextFormat(Qt::PlainText);
    applyText(result, role, bold);
    applyTone(result, tone);
    return result;
}

} // namespace murmela::ScreenStyle
