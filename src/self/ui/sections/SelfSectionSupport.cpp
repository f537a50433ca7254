/*
 * Supplies what the sections share: the session a request runs with, the user's text for a
 * failure, and helpers for colours, captions and rows. requireSession turns a missing session into
 * an exception, which askService catches and words through failureMessage. caption takes its
 * colour from tint, so a caption follows the same light or dark choice as other tinted text. No
 * state is kept between calls.
 */
#include "self/ui/sections/SelfSectionSupport.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QWidget>

#include "base/Error.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela::SelfSections {

// The provider comes by value, so the callable stays in the coroutine's frame while its task is
// awaited. An empty provider ends in the same 401 as one that answers with no session.
QCoro::Task<SelfSession> requireSession(SelfSessionProvider provider)
{
    std::optional<SelfSession> session;
    if (provider) {
        auto asking = provider();
        session = co_await asking;
    }
    if (!session)
        throw Error(QStringLiteral("AuthStore"), 401, QStringLiteral("Not signed in"));
    co_return *session;
}

QString failureMessage(const std::exception &error)
{
    return SelfApiErrors::failureText(error);
}

QColor tint(const QWidget *widget, Tint tint)
{
    // Splits Qt's 0 to 255 lightness in half: a window of #202020 has lightness 32 and gets the
    // pale tints. Without a widget the light set is used.
    const bool dark = widget && widget->palette().color(QPalette::Window).lightness() < 128;
    switch (tint) {
    case Tint::error:
        return dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB3, 0x26, 0x1E);
    case Tint::warning:
    case Tint::orange:
        return dark ? QColor(0xFF, 0xB3, 0x4D) : QColor(0xA8, 0x4E, 0x00);
    case Tint::purple:
        return dark ? QColor(0xCE, 0x93, 0xD8) : QColor(0x7B, 0x1F, 0xA2);
    case Tint::blue:
        return dark ? QColor(0x82, 0xB1, 0xFF) : QColor(0x15, 0x65, 0xC0);
    case Tint::pink:
        return dark ? QColor(0xF4, 0x8F, 0xB1) : QColor(0xAD, 0x14, 0x57);
    case Tint::teal:
        return dark ? QColor(0x64, 0xD8, 0xCB) : QColor(0x00, 0x69, 0x5C);
    case Tint::secondary:
        break;
    }
    return widget ? widget->palette().color(QPalette::PlaceholderText) : QColor(Qt::gray);
}

QLabel *caption(QWidget *parent, const QString &objectName, std::optional<Tint> colour, double scale)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    if (colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, tint(parent, *colour));
        label->setPalette(palette);
    }
    return label;
}

QProgressBar *activityIndicator(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setMaximumHeight(6);
    bar->setTextVisible(false);
    return bar;
}

void semibold(QLabel *label)
{
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
}

void clearRows(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden and unparented at once: deleteLater acts only back in the event loop, and
            // until then the old row would still show among new ones.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

void showLine(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    // Text that is present but empty still shows the label.
    label->setVisible(text.has_value());
}

} // namespace murmela::SelfSections
