#include "mind/ui/MindPanePieces.h"

#include <algorithm>
#include <cmath>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTimeZone>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/config/AppLanguage.h"
#include "foundation/ui/TextContrast.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

QString mindText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QIcon mindIcon(const QString &name, int fallback)
{
    const QIcon themed = themedIcon(name, QIcon());
    // A negative fallback means none: a missing themed icon then draws nothing rather than a stand-in.
    if (!themed.isNull() || !qApp || fallback < 0)
        return themed;
    // Made only when the theme has none, and once: the style looks most of its icons up in the
    // theme itself.
    QStyle *style = qApp->style();
    return keptIcon(QStringLiteral("style:%1:%2").arg(style->name()).arg(fallback),
        [style, fallback] { return style->standardIcon(QStyle::StandardPixmap(fallback)); });
}

MindSourceHealth mindSourceHealth(const QString &status)
{
    return MindSourceHealths::from(status);
}

namespace {

enum class TypeGroup { Pdf, Web, Video, Audio, Image, Drive, Text, Presentation, Sheet, Other };

TypeGroup typeGroup(const QString &type)
{
    const QString t = type.toLower();
    const auto in = [&t](std::initializer_list<const char16_t *> names) {
        for (const char16_t *name : names) {
            if (t == QStringView(name))
                return true;
        }
        return false;
    };
    if (in({u"pdf", u"file"}))
        return TypeGroup::Pdf;
    if (in({u"url", u"web", u"website"}))
        return TypeGroup::Web;
    if (in({u"youtube", u"video"}))
        return TypeGroup::Video;
    if (in({u"audio"}))
        return TypeGroup::Audio;
    if (in({u"image"}))
        return TypeGroup::Image;
    if (in({u"drive", u"gdrive", u"onedrive"}))
        return TypeGroup::Drive;
    if (in({u"text", u"note", u"paste"}))
        return TypeGroup::Text;
    if (in({u"pptx", u"presentation"}))
        return TypeGroup::Presentation;
    if (in({u"xlsx", u"sheet", u"csv"}))
        return TypeGroup::Sheet;
    return TypeGroup::Other;
}

} // namespace

QString sourceTypeIcon(const QString &type)
{
    switch (typeGroup(type)) {
    case TypeGroup::Pdf:
        return QStringLiteral("application-pdf");
    case TypeGroup::Web:
        return QStringLiteral("text-html");
    case TypeGroup::Video:
        return QStringLiteral("video-x-generic");
    case TypeGroup::Audio:
        return QStringLiteral("audio-x-generic");
    case TypeGroup::Image:
        return QStringLiteral("image-x-generic");
    case TypeGroup::Drive:
        return QStringLiteral("drive-harddisk");
    case TypeGroup::Text:
        return QStringLiteral("text-x-generic");
    case TypeGroup::Presentation:
        return QStringLiteral("x-office-presentation");
    case TypeGroup::Sheet:
        return QStringLiteral("x-office-spreadsheet");
    case TypeGroup::Other:
        break;
    }
    return QStringLiteral("x-office-document");
}

std::optional<QColor> sourceTypeColor(const QString &type)
{
    switch (typeGroup(type)) {
    case TypeGroup::Pdf:
        return QColor::fromRgbF(0.9f, 0.3f, 0.28f);
    case TypeGroup::Web:
        return QColor::fromRgbF(0.3f, 0.7f, 0.45f);
    case TypeGroup::Video:
        return QColor::fromRgbF(0.95f, 0.25f, 0.25f);
    case TypeGroup::Audio:
        return QColor::fromRgbF(0.55f, 0.45f, 0.95f);
    case TypeGroup::Image:
        return QColor::fromRgbF(0.3f, 0.6f, 0.95f);
    case TypeGroup::Sheet:
        return QColor::fromRgbF(0.25f, 0.65f, 0.4f);
    default:
        return std::nullopt;
    }
}

QString sourceTypeLabel(const MindClient::Source &source)
{
    if (source.chunk_count && *source.chunk_count >= 1)
        return source.type + QStringLiteral(" · ") + QString::number(*source.chunk_count) + QStringLiteral(" chunks");
    return source.type;
}

MindSourceMetaBadges sourceMetaBadges(const MindClient::Source &source)
{
    MindSourceMetaBadges badges;
    if (!source.meta || source.meta->isEmpty())
        return badges;
    const QMap<QString, MindClient::JSONValue> &meta = *source.meta;
    std::optional<double> quality;
    if (auto it = meta.find(QStringLiteral("quality_score")); it != meta.end()) {
        if (auto number = it->number()) {
            quality = number;
        } else if (auto text = it->string()) {
            bool ok = false;
            // Whole-text reading: surrounding spaces or anything else make it unreadable.
            const double value = text->trimmed() == *text ? text->toDouble(&ok) : 0;
            if (ok)
                quality = value;
        }
    }
    // Truncating a value outside the 64-bit range is undefined behaviour: such a value is no quality.
    if (quality && std::isfinite(*quality) && std::trunc(*quality) >= -9.2e18 && std::trunc(*quality) <= 9.2e18)
        badges.quality = qint64(std::trunc(*quality));
    const auto duplicateOf = meta.value(QStringLiteral("duplicate_of_source_id"));
    const auto dismissed = meta.value(QStringLiteral("duplicate_dismissed")).boolean();
    badges.duplicate = duplicateOf.string().has_value() && dismissed != std::optional<bool>(true);
    return badges;
}

bool canEditNotebookCover(const MindClient::Notebook &notebook)
{
    const QString role = notebook.my_role.value_or(QString()).trimmed().toLower();
    return role.isEmpty() || role == u"owner" || role == u"editor";
}

QString formatRub(qint64 amount, const QLocale &locale)
{
    QString digits = locale.toString(amount);
    if (digits.isEmpty())
        digits = QString::number(amount);
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        digits.replace(group, QStringLiteral(" "));
    return digits + QStringLiteral(" ₽");
}

QString formatNotebookDate(const QString &timestamp, AppLanguage language)
{
    QDateTime when = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(timestamp, Qt::ISODate);
    // A timestamp without a zone is not an internet date-time.
    if (!when.isValid() || when.timeSpec() == Qt::LocalTime)
        when = QDateTime::currentDateTime();
    const QLocale locale(toRaw(language));
    // The medium style: the long date without its weekday, the month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QStringLiteral("dddd, "));
    format.remove(QStringLiteral("dddd "));
    format.remove(QStringLiteral("dddd"));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(when.toLocalTime().date(), format.trimmed());
}

QString formatNotebookDate(const QString &timestamp)
{
    return formatNotebookDate(timestamp, AppLanguageStore::shared().current());
}

bool MindPaneColors::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor MindPaneColors::muted(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor MindPaneColors::inset(const QPalette &palette)
{
    return palette.color(QPalette::AlternateBase);
}

QColor MindPaneColors::border(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12f);
    return color;
}

QColor MindPaneColors::readable(const QColor &color, const QPalette &palette)
{
    return readableOn(color, palette, Qt::transparent);
}

QColor MindPaneColors::readableOn(const QColor &color, const QPalette &palette, const QColor &fill)
{
    // The panes draw on the window, on fields and on insets; a capsule's fill lies over the window.
    const QColor window = palette.color(QPalette::Window);
    return MindColorContrast::readable(
        {window, palette.color(QPalette::Base), inset(palette), TextContrast::over(fill, window)}, color,
        TextContrast::kMinimum);
}

QColor MindPaneColors::healthForeground(MindSourceHealth health, const QPalette &palette)
{
    switch (health) {
    case MindSourceHealth::Ready:
        return readable(QColor::fromRgbF(0.55f, 0.9f, 0.65f), palette);
    case MindSourceHealth::Processing:
        return readable(cta(), palette);
    case MindSourceHealth::Failed:
        return readable(QColor::fromRgbF(0.95f, 0.45f, 0.42f), palette);
    default:
        return muted(palette);
    }
}

constexpr const char *kMindPaletteRoot = "murmelaMindPaletteRoot";

namespace {

bool standsInMindWindow(const QWidget *widget)
{
    for (const QWidget *at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (at->property(kMindPaletteRoot).toBool())
            return true;
    }
    return false;
}

class ThemeFollower final : public QObject
{
public:
    ThemeFollower(QWidget *widget, std::function<void()> restyle)
        : QObject(widget)
        , m_restyle(std::move(restyle))
    {
        widget->installEventFilter(this);
        connect(&MindReadingStyleStore::shared(), &MindReadingStyleStore::changed, this, &ThemeFollower::schedule);
        connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this,
            &ThemeFollower::schedule);
    }

    // Once, after the event at hand: a palette change may come from inside the widget's own
    // style sheet, which must not be replaced while it is being applied.
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scheduled = false;
                run();
            },
            Qt::QueuedConnection);
    }

    void run()
    {
        // A style sheet set while restyling changes the widget's own palette once more.
        if (m_running)
            return;
        m_running = true;
        // In the Mind window the widget takes the window's palette, which its style sheet then
        // overlays: one set before it got there keeps the palette it was made with.
        auto *widget = static_cast<QWidget *>(parent());
        if (standsInMindWindow(widget))
            mindAdoptPalette(widget);
        m_restyle();
        m_running = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::Show) && watched == parent()
            && !m_running)
            schedule();
        return false;
    }

private:
    std::function<void()> m_restyle;
    bool m_running = false;
    bool m_scheduled = false;
};

} // namespace

QPalette mindPalette(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->property(kMindPaletteRoot).toBool())
            return at->palette();
        // A sheet or popup of its own keeps its palette.
        if (at->isWindow() && at->parentWidget())
            return widget->palette();
    }
    // Not placed yet: a piece made while the Mind window is open is made for it.
    return MindTheme::windowOpen() ? MindTheme::windowPalette() : widget->palette();
}

namespace {

// What a widget was last laid over by rebase(): the colours, the palette it was left with, its
// style sheet with the appearance then (dark or light, the accent), and its container's font.
constexpr const char *kRebasedOn = "murmelaMindRebasedOn";
constexpr const char *kRebasedHeld = "murmelaMindRebasedHeld";
constexpr const char *kRebasedFor = "murmelaMindRebasedFor";
constexpr const char *kRebasedFont = "murmelaMindRebasedFont";

// The appearance a sheet is laid in, beside the colours and the container's font: dark or
// light, the accent and the look's font.
QString appearanceKey()
{
    const MindEnvironmentLook look = MindEnvironmentLook::current();
    return QStringList {AppearanceStore::shared().isDark() ? QStringLiteral("dark") : QStringLiteral("light"),
        MindTheme::accent().name(QColor::HexArgb), look.mindFont(13, QFont::Normal).key()}
        .join(QChar(0x1f));
}

QFont fontUnder(const QWidget *widget)
{
    return widget->parentWidget() ? widget->parentWidget()->font() : QApplication::font(widget);
}

// `widget` takes `colours`, its style sheet (if any) laid over them again. Laying a sheet again
// polishes the widget and all it holds: a sheet laid over the same colours, appearance and font,
// whose widget still holds the palette it was left with, is left, so that the window's later
// adoptions (at each show) cost only the widgets made since.
void rebase(QWidget *widget, const QPalette &colours, const QString &appearance)
{
    const QString sheet = widget->styleSheet();
    const QString laidFor = sheet + QChar(0x1f) + appearance;
    if (!sheet.isEmpty() && widget->property(kRebasedFor).toString() == laidFor
        && widget->property(kRebasedOn).value<QPalette>() == colours
        && widget->property(kRebasedHeld).value<QPalette>() == widget->palette()
        && widget->property(kRebasedFont).value<QFont>() == fontUnder(widget))
        return;
    if (!sheet.isEmpty())
        widget->setStyleSheet(QString());
    widget->setPalette(colours);
    if (sheet.isEmpty())
        return;
    widget->setStyleSheet(sheet);
    // Polished now, over these colours: a polish at the show would lay the sheet over colours
    // the widget held before.
    widget->ensurePolished();
    widget->setProperty(kRebasedOn, QVariant::fromValue(colours));
    widget->setProperty(kRebasedHeld, QVariant::fromValue(widget->palette()));
    widget->setProperty(kRebasedFor, laidFor);
    widget->setProperty(kRebasedFont, QVariant::fromValue(fontUnder(widget)));
}

} // namespace

void mindAdoptPalette(QWidget *root)
{
    const QString appearance = appearanceKey();
    rebase(root, mindPalette(root), appearance);
    // A widget styled or polished before it stood here froze the application's palette of then:
    // it takes its container's. A palette of its own making (another fill, a link ink) stays.
    const QPalette application = QApplication::palette();
    const auto frozen = [&application](const QWidget *widget) {
        if (!widget->styleSheet().isEmpty())
            return true;
        if (!widget->testAttribute(Qt::WA_SetPalette))
            return false;
        const QPalette &own = widget->palette();
        return own.color(QPalette::Window) == application.color(QPalette::Window)
            && own.color(QPalette::WindowText) == application.color(QPalette::WindowText);
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isWindow() && frozen(widget))
            rebase(widget, widget->parentWidget()->palette(), appearance);
    }
}

namespace {

// Every menu, dialog and sheet opened from inside a Mind window is a window of its own, to which
// Qt hands the desktop's palette: it takes its opener's as it shows, unless it was given a
// palette of its own.
class PopupLook final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool standard = qobject_cast<QMenu *>(widget) || qobject_cast<QMessageBox *>(widget)
            || qobject_cast<QFileDialog *>(widget) || qobject_cast<QInputDialog *>(widget);
        // The standard ones Qt makes, and every sheet of the window (Rename, Move, Analyse...).
        const bool sheet = qobject_cast<QDialog *>(widget) != nullptr;
        if ((!standard && !sheet) || !widget->isWindow() || !widget->parentWidget() || !standsInMindWindow(widget))
            return false;
        const bool own = widget->testAttribute(Qt::WA_SetPalette);
        if (!own)
            mindSheetLook(widget);
        // What was styled before it showed froze the desktop's palette of then.
        mindAdoptPalette(widget);
        return false;
    }
};

} // namespace

void setMindPaletteRoot(QWidget *root)
{
    root->setProperty(kMindPaletteRoot, true);
    static QPointer<PopupLook> popups;
    if (!popups && QCoreApplication::instance()) {
        popups = new PopupLook(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(popups);
    }
}

void mindFollowTheme(QWidget *widget, std::function<void()> restyle)
{
    (new ThemeFollower(widget, std::move(restyle)))->run();
}

namespace {

// The whole text's width rounded up: the elision measures in fractions, so a width rounded down
// would cut a text given exactly the room it asked for.
int wholeAdvance(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

MindElidingButton::MindElidingButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
    , m_whole(text)
{
    setAccessibleName(text);
    setToolTip(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize MindElidingButton::sizeHint() const
{
    // Measured as QPushButton measures its text, but always for the whole text: a hint that
    // followed the shortened text (styles give text buttons a least width) would give the button
    // another width, hence another cut, and the layout would swing between the two for ever.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = m_whole;
    int width = 0;
    int height = 0;
    if (!icon().isNull()) {
        width = option.iconSize.width() + 4;
        height = option.iconSize.height();
    }
    const bool empty = m_whole.isEmpty();
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : m_whole);
    if (!empty || width == 0)
        width += std::max(text.width(), wholeAdvance(font(), m_whole));
    if (!empty || height == 0)
        height = std::max(height, text.height());
    option.rect.setSize(QSize(width, height));
    if (menu())
        width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this);
}

QSize MindElidingButton::minimumSizeHint() const
{
    const int room = icon().isNull() ? fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) : iconSize().width();
    return {room + 16, QPushButton::minimumSizeHint().height()};
}

void MindElidingButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // What the button takes besides its text: margins, frame and icon.
    const int chrome = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this)
        + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this)
        + (icon().isNull() ? 0 : iconSize().width() + 4);
    const QString shown = fontMetrics().elidedText(m_whole, Qt::ElideRight, std::max(0, width() - chrome));
    if (shown != text())
        setText(shown);
}

void mindOpaqueScrollBar(QAbstractScrollArea *area)
{
    area->verticalScrollBar()->setAutoFillBackground(true);
}

namespace {

class HandleOnlyScrollBar final : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderValueChange || m_painted.isNull()) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A margin for the handle's outline and its antialiased corners.
        constexpr int kMargin = 2;
        update(QRegion(m_painted.adjusted(-kMargin, -kMargin, kMargin, kMargin))
            + handle().adjusted(-kMargin, -kMargin, kMargin, kMargin));
    }

    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        m_painted = handle();
    }

private:
    QRect handle() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }

    QRect m_painted;
};

} // namespace

void mindHandleOnlyScrollBar(QAbstractScrollArea *area)
{
    const bool filled = area->verticalScrollBar()->autoFillBackground();
    auto *bar = new HandleOnlyScrollBar(Qt::Vertical);
    bar->setAutoFillBackground(filled);
    area->setVerticalScrollBar(bar);
}

QWidget *mindPaneTitle(const QString &text, const QString &iconName, int fallbackIcon)
{
    auto *title = new QWidget;
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QIcon themed = mindIcon(iconName, fallbackIcon);
    if (!themed.isNull()) {
        auto *icon = plainLabel();
        icon->setPixmap(themed.pixmap(16, 16));
        row->addWidget(icon);
    }
    auto *label = plainLabel(text);
    label->setObjectName(QStringLiteral("paneTitle"));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    row->addWidget(label);
    return title;
}

void setMenuGlyph(QToolButton *button)
{
    const QIcon themed = themedIcon(QStringLiteral("view-more-symbolic"));
    if (themed.isNull())
        button->setText(QStringLiteral("⋯"));
    else
        button->setIcon(themed);
    // The glyph's ink is the window's text: a sheet freezes the palette the button has now.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton::menu-indicator { image: none; }")
                              .arg(mindPalette(button).color(QPalette::ButtonText).name(QColor::HexArgb)));
}

QString mindBreakableText(const QString &text)
{
    constexpr int kRun = 10;
    constexpr QChar kBreak(0x200B);
    QString broken;
    broken.reserve(text.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        const QStringView run = QStringView(text).mid(runStart, end - runStart);
        if (run.size() <= kRun) {
            broken += run;
            return;
        }
        int since = 0;
        for (qsizetype i = 0; i < run.size(); ++i) {
            const QChar c = run[i];
            broken += c;
            ++since;
            // A surrogate pair stays whole.
            if (c.isHighSurrogate() || i + 1 == run.size())
                continue;
            if (QStringView(u"/._-?&=").contains(c) || since >= kRun) {
                broken += kBreak;
                since = 0;
            }
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            flush(i);
            broken += text[i];
            runStart = i + 1;
        }
    }
    flush(text.size());
    return broken;
}

void mindSheetLook(QWidget *sheet)
{
    sheet->setAttribute(Qt::WA_WindowPropagation);
    if (const QWidget *opener = sheet->parentWidget())
        sheet->setPalette(mindPalette(opener));
}

MindElidingLabel::MindElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MindElidingLabel::setWholeText(const QString &text)
{
    if (text == m_whole && !text.isEmpty())
        return;
    m_whole = text;
    setAccessibleName(text);
    updateGeometry();
    elide();
}

QSize MindElidingLabel::sizeHint() const
{
    // For the whole text, whatever is shown now: a hint that followed the cut text would give
    // the label another width, hence another cut.
    const QMargins margins = contentsMargins();
    const int frame = 2 * (frameWidth() + std::max(0, margin()));
    return {wholeAdvance(font(), m_whole) + margins.left() + margins.right() + frame, QLabel::sizeHint().height()};
}

QSize MindElidingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + margins.left() + margins.right(),
        QLabel::minimumSizeHint().height()};
}

void MindElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MindElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void MindElidingLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_whole, Qt::ElideRight, contentsRect().width());
    // The tooltip only where the text is cut: a whole text needs none.
    setToolTip(shown == m_whole ? QString() : m_whole);
    if (shown != text())
        setText(shown);
}

QLabel *mindCapsule(const QString &text, const QColor &foreground, const QColor &fill, const QColor &border)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(mindCapsuleStyle(foreground, fill, border));
    return label;
}

QString mindCapsuleStyle(const QColor &foreground, const QColor &fill, const QColor &border)
{
    return QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                          " border-radius: 8px; padding: 1px 6px; }")
        .arg(foreground.name(QColor::HexArgb), fill.name(QColor::HexArgb), border.name(QColor::HexArgb));
}

} // namespace murmela
