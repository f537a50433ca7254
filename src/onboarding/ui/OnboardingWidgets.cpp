/*
 * Builds the widgets the onboarding screens share: styled labels, buttons, tinted boxes and the
 * frame of header, scrolling content and footer. Most functions return a widget without a parent,
 * which the caller must place in a layout to give it an owner. stepFrame creates the frame once
 * and returns pointers to its changeable parts; showProgress and setContent then update those for
 * each step.
 */
#include "onboarding/ui/OnboardingWidgets.h"

#include <QFrame>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela::OnboardingWidgets {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

QLabel *wrapped(const QString &text, TextRole role, Tone tone, bool bold)
{
    QLabel *label = ScreenStyle::label(nullptr, role, tone, bold);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// SourceIn keeps the alpha of the drawn icon and takes the colour from the fill, so an SVG of
// whatever colour comes out in the requested one. A half-transparent edge pixel stays half
// transparent, which preserves smooth outlines.
QPixmap symbol(const QString &path, int side, const QColor &color)
{
    QPixmap pixmap = QIcon(QStringLiteral(":/onboarding/%1.svg").arg(path)).pixmap(side, side);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QLabel *headline(const QString &text)
{
    return wrapped(text, TextRole::Headline, Tone::Primary, true);
}

QLabel *caption(const QString &text)
{
    return wrapped(text, TextRole::Caption, Tone::Secondary, false);
}

QLabel *body(const QString &text, bool secondary)
{
    return wrapped(text, TextRole::Body, secondary ? Tone::Secondary : Tone::Primary, false);
}

QString inlineMarkdown(const QString &text)
{
    // Inline styling only: a translation's bold, italic and links, never blocks or lists.
    QString html = text.toHtmlEscaped();
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(([^)\s]+)\))"));
    static const QRegularExpression bold(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
    static const QRegularExpression italic(QStringLiteral(R"(\*([^*]+)\*)"));
    html.replace(link, QStringLiteral(R"(<a href="\2">\1</a>)"));
    // Bold has to be replaced before italic. On "**a**" the italic pattern would match the inner
    // "*a*" and leave "*<i>a</i>*", which the bold pattern no longer recognises.
    html.replace(bold, QStringLiteral("<b>\\1</b>"));
    html.replace(italic, QStringLiteral("<i>\\1</i>"));
    return html;
}

// Only the text given here is converted. The label stays in rich text mode, so a caller that later
// uses setText has to pass finished markup, not Markdown.
QLabel *markdown(const QString &text, bool secondary)
{
    QLabel *label = body(inlineMarkdown(text), secondary);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    return label;
}

// The style is bound to the object name because QLabel is itself a QFrame: a plain QFrame selector
// would also tint the labels placed inside. Renaming the frame therefore drops its background
// unless the selector is changed with it.
QFrame *tinted(const QColor &color, int alphaPercent, int radius)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("tinted"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QFrame#tinted { background-color: rgba(%1,%2,%3,%4); border-radius: %5px; }")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(alphaPercent * 255 / 100)
                             .arg(radius));
    return frame;
}

QPushButton *button(const QString &title, const QString &objectName, std::function<void()> action, bool prominent)
{
    auto *push = new QPushButton(title);
    push->setObjectName(objectName);
    push->setAccessibleName(title);
    // In a dialog an auto-default button would react to Return when focused; the step frame
    // handles that key with its own shortcuts.
    push->setAutoDefault(false);
    if (prominent) {
        QFont font = push->font();
        font.setBold(true);
        push->setFont(font);
    }
    // An empty action leaves the button unconnected. stepFrame relies on this for skip, back and
    // forward, which its caller connects itself.
    if (action)
        QObject::connect(push, &QPushButton::clicked, push, [action = std::move(action)] { action(); });
    return push;
}

// The label is created before the box because the tint is taken from its text colour, which gives
// a faint contrast on light and dark palettes alike. The object name goes to the label, since the
// box must keep the name its style selects.
QFrame *resultBox(const QString &objectName)
{
    auto *label = new QLabel;
    QFrame *box = tinted(label->palette().color(QPalette::WindowText), 12, 8);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    label->setObjectName(objectName);
    // Dictated text is shown literally: a spoken or inserted "<b>" must not turn into formatting.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = label->font();
    mono.setFamily(QStringLiteral("monospace"));
    label->setFont(mono);
    layout->addWidget(label);
    return box;
}

// Expects a box from resultBox, whose single label it looks up. A missing result and an empty one
// are treated alike: the text is cleared and the whole box disappears.
void showResult(QFrame *box, const std::optional<QString> &text)
{
    const bool shown = text && !text->isEmpty();
    auto *label = box->findChild<QLabel *>();
    label->setText(shown ? *text : QString());
    label->setHidden(!shown);
    box->setHidden(!shown);
}

QFrame *errorPanel(const QString &title, const QString &bodyText, const QString &actionTitle, const QString &objectName,
    std::function<void()> action)
{
    QFrame *panel = tinted(kOrange, 12, 8);
    panel->setObjectName(objectName);
    // The new object name no longer matches the selector written by tinted, so the style sheet is
    // rewritten to the same name; otherwise the panel would lose its background.
    panel->setStyleSheet(
        panel->styleSheet().replace(QStringLiteral("QFrame#tinted"), QStringLiteral("QFrame#") + objectName));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    QLabel *heading = wrapped(title, TextRole::Body, Tone::Warning, true);
    // The heading must stay ahead of the body: the microphone step finds the body as the panel's
    // second label when it replaces the text.
    column->addWidget(heading);
    column->addWidget(caption(bodyText));
    auto *row = new QHBoxLayout;
    row->addWidget(button(actionTitle, objectName + QStringLiteral("Action"), std::move(action)));
    row->addStretch();
    column->addLayout(row);
    return panel;
}

// Fills owner with the header, content area and footer from top to bottom. The forward button has
// no title yet and the content area is empty; the caller supplies both, along with the click
// handlers.
StepFrame stepFrame(QWidget *owner, const QString &titleText)
{
    const auto t = [](QStringView key) { return AppLanguageStore::shared().t(key); };
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    QLabel *title = wrapped(titleText, TextRole::Title2, Tone::Primary, true);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    titleRow->addWidget(title, 1);
    QPushButton *skip = button(t(u"onboarding.skip"), QStringLiteral("onboardingSkip"), {});
    skip->setFlat(true);
    ScreenStyle::applyTone(skip, Tone::Secondary);
    titleRow->addWidget(skip);
    header->addLayout(titleRow);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("onboardingProgress"));
    progress->setTextVisible(false);
    progress->setMaximumHeight(6);
    header->addWidget(progress);
    QLabel *progressCaption = caption({});
    progressCaption->setObjectName(QStringLiteral("onboardingProgressCaption"));
    header->addWidget(progressCaption);
    column->addLayout(header);
    // Appends to the end of the column, so each call has to stand exactly where its line should
    // appear.
    const auto divider = [column] {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        column->addWidget(line);
    };
    divider();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("onboardingContent"));
    // The content is stretched to the viewport's width, and with horizontal scrolling off its
    // labels wrap and grow downwards instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll, 1);
    divider();
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    QPushButton *back = button(t(u"common.back"), QStringLiteral("onboardingBack"), {});
    footer->addWidget(back);
    footer->addStretch();
    QPushButton *forward = button({}, QStringLiteral("onboardingForward"), {}, true);
    footer->addWidget(forward);
    column->addLayout(footer);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each gets a
    // shortcut. They act only while the focus is inside owner.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, owner);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, forward, [forward] {
            // Going through click() runs the same handlers as the mouse, and a forward button that
            // is disabled or hidden ignores the keys.
            if (forward->isEnabled() && forward->isVisible())
                forward->click();
        });
    }
    // The order has to match the member order of StepFrame, as this is aggregate initialisation
    // and several members share a type.
    return {title, skip, progress, progressCaption, scroll, back, forward};
}

// Numbers are formatted for the app's chosen language rather than the system's. number counts from
// 1, so 3 of 7 fills three sevenths of the bar and the last step fills it completely.
void showProgress(const StepFrame &frame, QStringView formatKey, int number, int total)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    const QLocale locale(toRaw(language.current()));
    frame.progress->setRange(0, total);
    frame.progress->setValue(number);
    frame.progressCaption->setText(
        AppLanguageStore::fillPlaceholders(language.t(formatKey), {locale.toString(number), locale.toString(total)}));
    // Its name says what its caption says.
    frame.progress->setAccessibleName(frame.progressCaption->text());
}

// takeWidget has to come before setWidget, because a scroll area deletes the widget it still holds
// as soon as it is given another. Afterwards the scroll area owns the padded wrapper, and the
// content through it.
void setContent(const StepFrame &frame, QWidget *content)
{
    auto *padded = new QWidget;
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
    // Later: the old content may be in the middle of the click that replaced it.
    if (QWidget *old = frame.scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    frame.scroll->setWidget(padded);
}

} // namespace murmela::OnboardingWidgets
