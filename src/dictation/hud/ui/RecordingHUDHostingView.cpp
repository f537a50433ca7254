#include "dictation/hud/ui/RecordingHUDHostingView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "dictation/hud/RecordingHUDModel.h"

namespace murmela {

namespace {

using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

bool isDark(HudSurfaceTheme theme)
{
    if (theme == HudSurfaceTheme::Auto)
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return theme == HudSurfaceTheme::Dark;
}

void drawMicrophone(QPainter &painter, QPointF centre, double scale, const QColor &colour)
{
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(-2.6, -7, 5.2, 9), 2.6, 2.6);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(-5, -1);
    cradle.cubicTo(-5, 5, 5, 5, 5, -1);
    painter.drawPath(cradle);
    painter.drawLine(QPointF(0, 3.6), QPointF(0, 6.5));
    painter.restore();
}

} // namespace

RecordingHUDHostingView::RecordingHUDHostingView(RecordingHUDModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&m_model, &RecordingHUDModel::changed, this, qOverload<>(&QWidget::update));
}

QRectF RecordingHUDHostingView::capsuleRect() const
{
    const QRectF bounds(rect());
    if (m_model.displayMode == DisplayMode::Active && (m_model.showErrorToast || m_model.polishFixCount->has_value()))
        return bounds.adjusted(4, 8, -4, -4);
    const double scale = m_model.micScale;
    const QSizeF size(44 * scale, 24 * scale);
    return {bounds.center().x() - size.width() / 2, bounds.bottom() - size.height() - 4, size.width(), size.height()};
}

void RecordingHUDHostingView::paintEvent(QPaintEvent *)
{
    if (m_model.displayMode == DisplayMode::Hidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_model.hudOpacity);
    const bool dark = isDark(m_model.surfaceTheme);
    const QColor surface = dark ? QColor::fromRgbF(0.07f, 0.07f, 0.08f, 0.9f) : QColor::fromRgbF(1, 1, 1, 0.94f);
    const QColor stroke = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0, 0, 0, 0.14f);
    const QColor ink = dark ? QColor(Qt::white) : QColor::fromRgbF(0.1f, 0.1f, 0.12f);
    const QColor accent = m_model.hudAccentColor->isValid() ? m_model.hudAccentColor.get()
                                                            : QGuiApplication::palette().color(QPalette::Highlight);

    const QRectF capsule = capsuleRect();
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(shape, surface);
    painter.setPen(QPen(m_model.positioningHighlight ? accent : stroke, m_model.positioningHighlight ? 2 : 0.75));
    painter.drawPath(shape);

    if (m_model.displayMode == DisplayMode::Active && (m_model.showErrorToast || m_model.polishFixCount->has_value())) {
        const QString text = m_model.showErrorToast ? m_model.errorMessage.get()
                                                    : QStringLiteral("✓ %1").arg(m_model.polishFixCount->value_or(0));
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(ink);
        const QRectF textRect = capsule.adjusted(10, 0, -10, 0);
        painter.drawText(
            textRect, Qt::AlignCenter, painter.fontMetrics().elidedText(text, Qt::ElideRight, int(textRect.width())));
        return;
    }
    if (m_model.phase == Phase::Transcribing) {
        // Three dots: the recording is being turned into text.
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor dot = i == 1 ? accent : ink;
            dot.setAlphaF(i == 1 ? 1.0f : 0.7f);
            painter.setBrush(dot);
            painter.drawEllipse(QPointF(capsule.center().x() + (i - 1) * 8, capsule.center().y()), 2.4, 2.4);
        }
        return;
    }
    drawMicrophone(painter, capsule.center(), m_model.micScale, ink);
}

} // namespace murmela
