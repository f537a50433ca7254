#include "foundation/ui/ApplicationTheme.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOption>
#include <QStyleFactory>
#include <QWidget>

#include "foundation/appearance/AppearancePalette.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/MindBandedPainting.h"

namespace murmela {

namespace {

QColor mixed(const QColor &a, const QColor &b, double share)
{
    const auto mix = [share](float x, float y) { return float(x * (1 - share) + y * share); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

// A translucent chrome colour as it shows over `ground`.
QColor over(const QColor &colour, const QColor &ground)
{
    return mixed(ground, QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF()), colour.alphaF());
}

// Fusion draws every control from the palette alone, so one palette gives one look on every
// desktop; the proxy puts its default layout gaps on the grid.
class GridStyle final : public QProxyStyle
{
public:
    GridStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_LayoutLeftMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutBottomMargin:
            return Grid::margin;
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return Grid::spacing;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        // Fusion outlines a check box or radio button in the window colour darkened: on a dark
        // window the outline of an unchecked one all but vanishes, and on a light one it is faint.
        // It is given a window colour whose darkened form is the text colour halfway to the field's.
        if (option && (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
            const QColor outline
                = mixed(option->palette.color(QPalette::Text), option->palette.color(QPalette::Base), 0.45);
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
                QStyleOptionButton copy(*button);
                copy.palette.setColor(QPalette::Window, outline.lighter(140));
                QProxyStyle::drawPrimitive(element, &copy, painter, widget);
                return;
            }
            QStyleOption copy(*option);
            copy.palette.setColor(QPalette::Window, outline.lighter(140));
            QProxyStyle::drawPrimitive(element, &copy, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override
    {
        // The scroll bar's thumb is drawn in the button colour, which on a light page is nearly
        // the groove's: it takes a tone a third of the way to the text.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option); bar && control == CC_ScrollBar) {
            QStyleOptionSlider copy(*bar);
            const QColor window = bar->palette.color(QPalette::Window);
            copy.palette.setColor(QPalette::Button, mixed(window, bar->palette.color(QPalette::WindowText), 0.35));
            drawScrollBarInBands(copy, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    // The painter hands a fill or a line of 96 device rows or more to its thread pool and waits
    // for it, a wait that grows with the machine's load: a tall scroll bar's groove and edge took
    // several milliseconds of a scroll step so. Where the bar is painted (the update's region) it
    // is drawn in bands of at most 64 device rows (`mindBandRows`), each onto a surface that stops
    // every line and fill at its edge, then put in place: the same pixels as in one go. Only at a
    // whole pixel ratio and without rotation or scaling, where the bands meet on whole pixels.
    void drawScrollBarInBands(const QStyleOptionSlider &bar, QPainter *painter, const QWidget *widget) const
    {
        // A widget's painter draws onto the window's surface, whose ratio is the one that counts.
        const QPaintEngine *engine = painter->paintEngine();
        const QPaintDevice *target = engine && engine->paintDevice() ? engine->paintDevice() : painter->device();
        const qreal ratio = target->devicePixelRatio();
        const QTransform &transform = painter->transform();
        const bool bandable = transform.type() <= QTransform::TxTranslate
            && transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy());
        const int rows = bandable ? mindBandRows(ratio) : 0;
        QRect area = bar.rect;
        if (rows > 0) {
            // The system clip is in device pixels; where the painter draws, in the bar's.
            if (engine && !engine->systemClip().isEmpty())
                area &= painter->deviceTransform()
                            .inverted()
                            .mapRect(QRectF(engine->systemClip().boundingRect()))
                            .toAlignedRect();
            if (painter->hasClipping())
                area &= painter->clipBoundingRect().toAlignedRect();
        }
        if (rows == 0 || area.height() <= rows || area.isEmpty()) {
            QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, painter, widget);
            return;
        }
        // One surface for every band; the last, shorter one takes its top rows.
        QPixmap surface(QSize(area.width(), rows) * ratio);
        surface.setDevicePixelRatio(ratio);
        for (int y = area.top(); y <= area.bottom(); y += rows) {
            const QRect band(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y));
            surface.fill(Qt::transparent);
            QPainter onto(&surface);
            onto.setRenderHints(painter->renderHints());
            onto.translate(-band.topLeft());
            QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, &onto, widget);
            onto.end();
            painter->drawPixmap(QPointF(band.topLeft()), surface, QRectF(QPointF(0, 0), QSizeF(band.size() * ratio)));
        }
    }
};

} // namespace

ApplicationTheme::ApplicationTheme(AppearanceStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    QApplication::setStyle(new GridStyle);
    qApp->installEventFilter(this);
    connect(&m_store, &AppearanceStore::appearanceChanged, this, &ApplicationTheme::apply);
    apply();
}

ApplicationTheme::~ApplicationTheme()
{
    qApp->removeEventFilter(this);
}

QColor ApplicationTheme::defaultAccent()
{
    return QColor::fromRgbF(0.2f, 0.45f, 1.0f);
}

QPalette ApplicationTheme::palette(ColorScheme scheme, std::optional<QColor> desktopAccent)
{
    return palette(
        scheme == ColorScheme::Dark ? AppearancePalette::dark() : AppearancePalette::light(), scheme, desktopAccent);
}

QPalette ApplicationTheme::palette(
    const AppearancePalette &chrome, ColorScheme scheme, std::optional<QColor> desktopAccent)
{
    const bool dark = scheme == ColorScheme::Dark;
    const QColor window = chrome.page;
    const QColor base = dark ? chrome.panelFill : QColor(Qt::white);
    const QColor button = dark ? chrome.cardFill : chrome.panelFill;
    const QColor text = chrome.bodyText;
    const QColor border = over(chrome.panelBorder, window);
    const QColor accent = desktopAccent.value_or(defaultAccent());

    QPalette result(button, window);
    result.setColor(QPalette::Window, window);
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Base, base);
    result.setColor(QPalette::AlternateBase, mixed(base, window, 0.5));
    result.setColor(QPalette::Text, text);
    result.setColor(QPalette::Button, button);
    result.setColor(QPalette::ButtonText, text);
    result.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
    // Muted texts stand on the window, fields and buttons alike: as dark or light as 4.5:1 needs there.
    result.setColor(QPalette::PlaceholderText, ReadableInk::nearest({window, base, button}, chrome.mutedText, 4.5));
    result.setColor(QPalette::ToolTipBase, dark ? chrome.cardFill : base);
    result.setColor(QPalette::ToolTipText, text);
    result.setColor(QPalette::Highlight, accent);
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::Link, dark ? accent.lighter(130) : accent.darker(115));
    result.setColor(QPalette::LinkVisited, result.color(QPalette::Link));
    // Fusion draws frames and separators in these: the chrome's border, and steps around it.
    result.setColor(QPalette::Light, dark ? mixed(button, Qt::white, 0.08) : QColor(Qt::white));
    result.setColor(QPalette::Midlight, mixed(button, border, 0.5));
    result.setColor(QPalette::Mid, border);
    result.setColor(QPalette::Dark, dark ? mixed(border, Qt::black, 0.4) : mixed(border, Qt::black, 0.25));
    result.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));

    const QColor muted = mixed(text, window, 0.55);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, muted);
    result.setColor(QPalette::Disabled, QPalette::Highlight, mixed(accent, window, 0.5));
    result.setColor(QPalette::Disabled, QPalette::Base, window);
    result.setColor(QPalette::Inactive, QPalette::Highlight, accent);
    return result;
}

bool ApplicationTheme::eventFilter(QObject *watched, QEvent *event)
{
    // A window takes the new palette, and hands it to everything inside, while it handles this
    // event: its styled widgets are polished again once that is done.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow())
            QMetaObject::invokeMethod(
                window, [window] { refreshStyleSheets(window); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void ApplicationTheme::refreshStyleSheets(QWidget *root)
{
    QWidgetList widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // A sheet left on widgets none of which is polished yet is read with the palette of their
    // polish: a window given its palette before it first shows costs nothing here.
    QSet<const QWidget *> holdsPolished;
    for (const QWidget *widget : std::as_const(widgets)) {
        if (!widget->testAttribute(Qt::WA_WState_Polished))
            continue;
        for (const QWidget *up = widget; up && !holdsPolished.contains(up); up = up->parentWidget())
            holdsPolished.insert(up);
    }
    QList<std::pair<int, QWidget *>> styled;
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->styleSheet().isEmpty() || !holdsPolished.contains(widget))
            continue;
        int depth = 0;
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
            ++depth;
        styled.append({depth, widget});
    }
    // Outer ones first, so that each inner one starts from its container's new palette.
    std::stable_sort(styled.begin(), styled.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[depth, widget] : std::as_const(styled)) {
        const QString sheet = widget->styleSheet();
        widget->setStyleSheet(QString());
        // Without its sheet the widget does not always inherit again: it is handed its
        // container's palette, which the sheet then overlays.
        if (!widget->isWindow())
            widget->setPalette(widget->parentWidget()->palette());
        widget->setStyleSheet(sheet);
    }
}

void ApplicationTheme::apply()
{
    m_scheme = m_store.isDark() ? ColorScheme::Dark : ColorScheme::Light;
    const QPalette next = palette(m_store.palette(), m_scheme, m_store.systemAccentColor());
    // The store announces several times for one change; the windows repaint only for a new palette.
    if (m_applied && *m_applied == next)
        return;
    m_applied = next;
    QApplication::setPalette(next);
    Q_EMIT schemeApplied(m_scheme);
}

} // namespace murmela

#include "moc_ApplicationTheme.cpp"
