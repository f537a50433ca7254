/*
 * Builds the dashboard out of plain widgets and keeps it current by building it again. Signals of
 * the state and the stores lead to scheduleRebuild(), which collapses them into one rebuildNow()
 * on a later turn; build() makes a new column from the present values, describe() turns its rows
 * into text, and keepUnchangedRows() moves only the rows whose text differs into the column on
 * screen. Clicks go to the callbacks or to MainWindowState, and what they change in the state
 * comes back as a signal. A pointer to a row must not be kept across a rebuild.
 */
#include "app/shell/MainWindowView.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "account/AuthStore.h"
#include "app/shell/Dashboard.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/capture/NotesHotkeyMonitor.h"
#include "onboarding/ui/AccessibilityGuideView.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/DesktopShortcutOfferView.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/InkedIcon.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using uitext::t;

namespace {

// The tones are base colours: label() and the record button pass them through readableOn() before
// using them for text, while symbols and tinted frames take them as they are.
const QColor kGreen(0x2e, 0x9d, 0x4f);
const QColor kOrange(0xd9, 0x82, 0x2b);
const QColor kPurple(0x8e, 0x44, 0xad);
constexpr int kQuickOpenColumns = 4;
constexpr int kContentAfterFrameMs = 100;

QString fill(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(t(key), arguments);
}

// Between the text and the background, readable on light and dark themes alike.
QColor secondaryColor(const QPalette &palette)
{
    // Mixes 65 % of the text colour with 35 % of the background. Black on white gives 0.35 a
    // channel, a dark grey of about 89 out of 255; white on black gives 0.65, a light grey of
    // about 166.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor back = palette.color(QPalette::Window);
    return QColor::fromRgbF(text.redF() * 0.65f + back.redF() * 0.35f, text.greenF() * 0.65f + back.greenF() * 0.35f,
        text.blueF() * 0.65f + back.blueF() * 0.35f);
}

// Bits to be combined with |, so Caption | Secondary is 3. Bold and Headline have the same effect
// in label(), and Secondary counts only when no colour is passed.
enum Style { Plain = 0, Secondary = 1, Caption = 2, Mono = 4, Bold = 8, Headline = 16 };

// A tone colour as text over the window of the scheme in force: darkened or lightened as far as
// a 4.5:1 contrast needs.
QColor readableOn(const QPalette &palette, const QColor &tone)
{
    // Both the window and the button colour are handed over as backgrounds, because the same
    // function serves the labels and the text of the record button.
    return ReadableInk::nearest({palette.color(QPalette::Window), palette.color(QPalette::Button)}, tone, 4.5);
}

// A label that remembers its heights for the last few widths asked. Every layout pass of the column
// asks each label again, at the scroll area's width with and without its bar, and a selectable
// label answers by laying its text out as a document twice. The dashboard's labels keep their text
// and format once built, so only what changes the text's metrics forgets the heights.
class WrappedLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Looks through the four remembered widths and measures only on a miss. The layout calls this
    // on a const label, which is why m_heights is mutable.
    int heightForWidth(int width) const override
    {
        for (const auto &[known, height] : m_heights) {
            if (known == width)
                return height;
        }
        const int height = QLabel::heightForWidth(width);
        // Turns the array by one place, so the oldest entry lands in front and is overwritten:
        // widths a, b, c, d become new, a, b, c. A hit does not reorder anything, so the entry
        // that goes is the one measured longest ago, not the one used least recently.
        std::rotate(m_heights.rbegin(), m_heights.rbegin() + 1, m_heights.rend());
        m_heights.front() = {width, height};
        return height;
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ApplicationFontChange:
        case QEvent::Polish:
        case QEvent::ScreenChangeInternal:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            // Forgotten before QLabel handles the event, so a layout pass started by that handling
            // measures afresh. A width of -1 marks an empty slot. A new text sends none of these
            // events, so code that changes the text of a label already laid out would have to
            // clear the heights too.
            m_heights.fill({-1, 0});
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    mutable std::array<std::pair<int, int>, 4> m_heights {{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
};

// Makes the label that the rows are built from. It has no parent yet; the layout it is added to
// gives it one, and with that an owner. Callers may still change format, wrapping or font as long
// as they do so before the label is laid out.
QLabel *label(const QString &text, int style = Plain, std::optional<QColor> color = std::nullopt)
{
    auto *result = new WrappedLabel(text);
    // Plain text keeps a transcript, an address or an error that happens to contain tags from
    // being read as rich text, which QLabel would otherwise detect by itself.
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = result->font();
    // The size is relative to the application's font, so a 10 pt font gives captions of 8.5 pt and
    // follows a user who has chosen larger text.
    if (style & Caption)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    if (style & Mono)
        font.setFamily(QStringLiteral("monospace"));
    if (style & (Bold | Headline))
        font.setBold(true);
    result->setFont(font);
    QPalette palette = result->palette();
    // A colour passed in wins over Secondary. With neither, the palette gets no colour of its own
    // and the label keeps the inherited one.
    if (color)
        palette.setColor(QPalette::WindowText, readableOn(palette, *color));
    else if (style & Secondary)
        palette.setColor(QPalette::WindowText, readableOn(palette, secondaryColor(palette)));
    result->setPalette(palette);
    return result;
}

QLabel *markdown(const QString &text, int style = Plain)
{
    QLabel *result = label(text, style);
    result->setTextFormat(Qt::MarkdownText);
    // The label's text is Markdown source, so the accessible name is set separately from
    // AccessibleChoice::plainText().
    result->setAccessibleName(AccessibleChoice::plainText(text));
    return result;
}

// A symbol of the icon theme (the bundled drawing where the theme has none), in `color`: the
// desktop's fonts may have no glyph for a symbol character.
QLabel *symbol(const QString &iconName, const QColor &color, qreal scale = 1.4)
{
    auto *result = plainLabel();
    result->setObjectName(iconName);
    // The symbol grows with the font: a line height of 20 at the default scale of 1.4 gives a side
    // of 28 and a minimum width of 32. The side is in logical pixels, and the device's ratio goes
    // along separately so that the drawing can be sharp on a scaled screen.
    const int side = qRound(result->fontMetrics().height() * scale);
    const qreal ratio = result->devicePixelRatioF();
    result->setPixmap(inkedPixmap(
        QStringLiteral("status/") + iconName,
        [&iconName] { return themedIcon(iconName, QIcon(QStringLiteral(":/icons/status/%1.svg").arg(iconName))); },
        side, color, ratio));
    result->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    result->setMinimumWidth(side + 4);
    return result;
}

QPushButton *button(const QString &title, std::function<void()> action, bool prominent = false)
{
    auto *result = new QPushButton(title);
    // An empty action leaves the button visible but disabled, so a callback that was not supplied
    // needs no check where the row is built. A lambda wrapped around a callback is never empty, so
    // there the wrapper has to check for itself.
    result->setEnabled(bool(action));
    result->setDefault(false);
    // In a dialog an auto-default button can be pressed by the Return key; switched off, these
    // buttons react to Return only as ordinary buttons do.
    result->setAutoDefault(false);
    if (prominent) {
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    if (action)
        QObject::connect(result, &QPushButton::clicked, result, [action = std::move(action)] { action(); });
    return result;
}

QFrame *tinted(const QColor &color, int alphaPercent)
{
    auto *frame = new QFrame;
    // The name limits the style sheet to this frame. QLabel is a QFrame as well, so a rule for
    // QFrame alone would also give the labels inside a background and round corners.
    frame->setObjectName(QStringLiteral("tinted"));
    QColor fillColor = color;
    // Whole-number arithmetic: 12 percent gives 12 * 255 / 100 = 30 and 10 percent gives 25.
    fillColor.setAlpha(alphaPercent * 255 / 100);
    frame->setStyleSheet(QStringLiteral("QFrame#tinted { background-color: rgba(%1,%2,%3,%4); border-radius: 10px; }")
                             .arg(fillColor.red())
                             .arg(fillColor.green())
                             .arg(fillColor.blue())
                             .arg(fillColor.alpha()));
    return frame;
}

// Returns the group and hands its column back through the reference, so the caller can add the
// group to the dashboard first and fill it afterwards. The group owns the column.
QGroupBox *box(QStringView titleKey, QVBoxLayout *&column)
{
    auto *group = new QGroupBox(t(titleKey));
    column = new QVBoxLayout(group);
    column->setSpacing(6);
    return group;
}

// One permission: a check or a warning, the title, and "Enable" while it is missing.
QWidget *permissionRow(const QString &title, bool ok, std::function<void()> action)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The symbol and the button both follow `ok`, so a change of the grant always changes the
    // row's description and has it replaced. The action is used only while the permission is
    // missing.
    layout->addWidget(ok ? symbol(QStringLiteral("emblem-ok-symbolic"), kGreen, 1.0)
                         : symbol(QStringLiteral("dialog-warning-symbolic"), kOrange, 1.0));
    layout->addWidget(label(title), 1);
    if (!ok)
        layout->addWidget(button(t(u"main.enable"), std::move(action)));
    return row;
}

// Names of dynamic properties on the row widgets: the first identifies a row across rebuilds, the
// second holds the text of describe() from when the row was built.
const char *const kRowKey = "dashboardRow";
const char *const kDescriptionKey = "dashboardRowDescription";

// Adds a row of the dashboard under a name of its own, by which a rebuild finds it again.
void addRow(QVBoxLayout &column, QWidget *row, const char *key)
{
    // The key must be unique within the column, since keepUnchangedRows() pairs old and new rows
    // by it. A row that comes and goes, such as "update", keeps its key for each appearance.
    row->setProperty(kRowKey, QLatin1String(key));
    column.addWidget(row);
}

QString rowKey(const QWidget &row)
{
    return row.property(kRowKey).toString();
}

// The named rows of a column, in order.
QList<QWidget *> rowsOf(const QLayout &column)
{
    QList<QWidget *> rows;
    for (int i = 0; i < column.count(); ++i) {
        // The closing stretch is an item without a widget, and a widget without a key is no row;
        // both are passed over.
        if (QWidget *row = column.itemAt(i)->widget(); row && !rowKey(*row).isEmpty())
            rows.append(row);
    }
    return rows;
}

// Holds a row of the dashboard in a widget of its own, so that a row can be replaced alone. It is
// spaced as it was inside the column: a nested layout takes its parent's spacing.
QWidget *section(const QLayout &column, QLayout *layout)
{
    auto *holder = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    // A layout without a parent reports -1 while no spacing was set, and would fall back to the
    // style's value inside the holder. With the dashboard's column the row gets 16; a spacing set
    // by the caller stays.
    if (layout->spacing() < 0)
        layout->setSpacing(column.spacing());
    holder->setLayout(layout);
    return holder;
}

// Writes the arrangement in brackets: the layout's class, spacing, margins and alignment, then its
// items in order, with nested layouts in brackets of their own and `s` for a spacer. This catches
// a changed order or alignment that a list of the widgets alone would miss.
void describeLayout(const QLayout &layout, QString &out)
{
    const QMargins margins = layout.contentsMargins();
    out += QStringLiteral("[%1 %2 %3,%4,%5,%6 %7")
               .arg(QLatin1String(layout.metaObject()->className()))
               .arg(layout.spacing())
               .arg(margins.left())
               .arg(margins.top())
               .arg(margins.right())
               .arg(margins.bottom())
               .arg(int(layout.alignment()));
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        out += QStringLiteral(" %1").arg(int(item->alignment()));
        if (QLayout *inner = item->layout())
            describeLayout(*inner, out);
        else if (QWidget *widget = item->widget())
            out += widget->objectName() + QLatin1String(widget->metaObject()->className());
        else
            out += u's';
    }
    out += u']';
}

// What a row shows and how it is laid out, as text: two rows with the same text look and act
// alike (the same code made both, and every choice it makes shows in a text, a colour or a kind
// of widget), so the one on screen can stay.
QString describe(const QWidget &root)
{
    // Goes through the row and all its descendants and appends whatever was set on them. The text
    // is only compared for equality, so its form is free, but a property that build() starts to
    // vary must be added here, or the old row stays on screen. The same holds for a value that
    // only a click handler captures.
    QString out;
    QList<const QWidget *> widgets {&root};
    for (const QWidget *child : root.findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        out += QStringLiteral("\n%1 %2 %3%4 %5 %6")
                   .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
                   .arg(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden())
                   .arg(widget->testAttribute(Qt::WA_Disabled))
                   .arg(widget->styleSheet(), widget->toolTip());
        // Only a font or palette set on the widget itself is written down. An inherited one
        // reaches a row that stays on screen through its parents, so it is no reason to replace
        // the row.
        if (widget->testAttribute(Qt::WA_SetFont))
            out += widget->font().toString();
        if (widget->testAttribute(Qt::WA_SetPalette)) {
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Window,
                     QPalette::Button, QPalette::Text, QPalette::Base, QPalette::Highlight})
                out += u' ' + widget->palette().color(role).name(QColor::HexArgb);
        }
        out += QStringLiteral(" %1x%2").arg(widget->minimumWidth()).arg(widget->minimumHeight());
        if (const auto *text = qobject_cast<const QLabel *>(widget)) {
            out += QStringLiteral(" %1 %2 %3 %4|")
                       .arg(int(text->textFormat()))
                       .arg(text->wordWrap())
                       .arg(int(text->alignment()))
                       .arg(int(text->textInteractionFlags()))
                + text->text();
            // The pixels are hashed along with their size, so the same icon in another colour or
            // for another screen scale counts as a change even though its object name is the same.
            const QImage image = text->pixmap().toImage();
            if (!image.isNull())
                out += QStringLiteral(" %1x%2:%3")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(qHash(QByteArrayView(image.constBits(), image.sizeInBytes())));
        } else if (const auto *push = qobject_cast<const QPushButton *>(widget)) {
            out += QStringLiteral(" %1%2%3|").arg(push->isFlat()).arg(push->isDefault()).arg(push->isChecked())
                + push->text();
        } else if (const auto *group = qobject_cast<const QGroupBox *>(widget)) {
            out += u'|' + group->title();
        }
        if (const QLayout *layout = widget->layout())
            describeLayout(*layout, out);
    }
    return out;
}

} // namespace

// The stores and the state are held by reference and must outlive the view; the callbacks are
// moved in and are the view's own.
MainWindowView::MainWindowView(AuthStore &authStore, ConfigStore &configStore, ModelManager &models,
    MainWindowState &state, MainWindowCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_authStore(authStore)
    , m_configStore(configStore)
    , m_models(models)
    , m_state(state)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("mainDashboard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMinimumSize(560, 640);
    outer->addWidget(m_scroll);

    // The first content already holds the texts of appearing, so appearing changes none of them.
    m_state.resetLocalizedDefaults();
    // Connected after the texts were reset, so that reset does not queue a second build on top of
    // the one at the end of the constructor.
    connect(&m_state, &MainWindowState::changed, this, &MainWindowView::scheduleRebuild);
    connect(&m_authStore, &AuthStore::isLoggedInChanged, this, &MainWindowView::scheduleRebuild);
    connect(&m_authStore, &AuthStore::emailChanged, this, &MainWindowView::scheduleRebuild);
    connect(&m_models, &ModelManager::stateChanged, this, &MainWindowView::scheduleRebuild);
    // The hotkeys are named as the desktop bound them, or not at all where it binds none.
    connect(&HotkeyHealthStore::shared(), &HotkeyHealthStore::shortcutsUnavailableChanged, this,
        &MainWindowView::scheduleRebuild);
    connect(&HotkeyHealthStore::shared(), &HotkeyHealthStore::desktopTriggerChanged, this,
        &MainWindowView::scheduleRebuild);
    connect(&DesktopShortcutOffer::shared(), &DesktopShortcutOffer::changed, this, &MainWindowView::scheduleRebuild);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &MainWindowView::scheduleRebuild);

    NotificationCenter &center = NotificationCenter::shared();
    center.observe(QStringLiteral("murmela.notesDidChange"), this, [this](const QVariantMap &) {
        // The voice note is over; its stop callback must not run again.
        m_state.setNoteRecording(false);
    });
    // Lighter than refreshAll(): permissions and the service are checked, but the runtime, the
    // model and the session are left alone.
    center.observe(QStringLiteral("murmela.mainWindow.refresh"), this, [this](const QVariantMap &) {
        m_state.refreshPermissions();
        detach(refreshOnNotification(), QStringLiteral("dashboard service check"));
    });
    // Built directly and not scheduled, because the first showEvent() hides the scroll area's
    // widget and therefore needs one to exist.
    rebuildNow();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window
    // returns, and starts no new round of checks.
    if (event->spontaneous())
        return;
    // Only the first appearance puts off the content; later shows display it at once. The rows are
    // hidden before refreshAll(), whose changes arrive in a rebuild on a later turn.
    if (!m_appeared) {
        m_appeared = true;
        showContentAfterFirstFrame();
    }
    refreshAll();
}

void MainWindowView::showContentAfterFirstFrame()
{
    // The window's first frame draws the shell around an empty dashboard, and the rows come in
    // the frame after, once the event loop has turned: drawing both at once held the main
    // thread (and a key pressed meanwhile) for longer than a frame. Laid out already, the rows
    // only wait to be drawn.
    m_scroll->widget()->hide();
    // Two things can end the wait, the first paint and the timer. The flag lets whichever comes
    // first show the content and turns the other into a no-op.
    m_contentWaitsForFrame = true;
    m_scroll->viewport()->installEventFilter(this);
    // A window that is never drawn (no compositor answer, a hidden desktop) shows them all the same.
    QTimer::singleShot(kContentAfterFrameMs, this, &MainWindowView::showContent);
}

bool MainWindowView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_contentWaitsForFrame && watched == m_scroll->viewport() && event->type() == QEvent::Paint) {
        // The filter goes at once, so a second paint cannot queue another call. The zero timer
        // runs after this paint has been handled, and the event itself is passed on, so the empty
        // frame is still drawn.
        m_scroll->viewport()->removeEventFilter(this);
        QTimer::singleShot(0, this, &MainWindowView::showContent);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindowView::showContent()
{
    // Reached a second time when the fallback timer fires after the paint has already brought the
    // content in.
    if (!m_contentWaitsForFrame)
        return;
    m_contentWaitsForFrame = false;
    m_scroll->viewport()->removeEventFilter(this);
    m_scroll->widget()->show();
}

// Runs on each appearance and on the Refresh button. The texts are reset first, so that "checking"
// stands in for the placeholder before the service answers. The service check and the session
// validation are detached: they go on after this returns, independently of each other, and the
// view hears of changes only through the signals connected in the constructor.
void MainWindowView::refreshAll()
{
    m_state.resetLocalizedDefaults();
    m_state.refreshPermissions();
    if (m_callbacks.onRefreshRuntime)
        m_callbacks.onRefreshRuntime();
    detach(m_state.refreshServiceAndModel(), QStringLiteral("dashboard refresh"));
    QString base = m_configStore.config().apiBaseURL;
    detach(m_authStore.validateSession(base), QStringLiteral("dashboard session validation"));
}

QCoro::Task<void> MainWindowView::refreshOnNotification()
{
    // The view may be destroyed while the service check is awaited. After the co_await its members
    // may be touched only once this pointer has been found non-null.
    QPointer<MainWindowView> self(this);
    auto pendingCheckAPI = m_state.checkAPI();
    co_await std::move(pendingCheckAPI);
    // The checker posts the refresh again only when its answer changed, so this ends.
    if (self && m_callbacks.onCheckForUpdates)
        m_callbacks.onCheckForUpdates();
}

void MainWindowView::scheduleRebuild()
{
    // A button may be the sender: the old content goes only once its signal has returned.
    if (m_rebuildPending)
        return;
    // Signals that arrive before the timer fires share one rebuild: a refresh that changes a
    // permission, the service line and the model's state in one turn builds the content once.
    // rebuildNow() clears the flag first, so a change made while building queues a new one.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] { rebuildNow(); });
}

void MainWindowView::rebuildNow()
{
    m_rebuildPending = false;
    // Setting a new widget puts the scroll area back to the top, so the position is taken now and
    // restored after the exchange. When only rows are replaced, the scroll area's widget stays and
    // nothing has to be restored.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    build(*column);
    column->addStretch();
    // Described before they are shown, and kept with them: a shown row is described only once.
    for (QWidget *row : rowsOf(*column))
        row->setProperty(kDescriptionKey, describe(*row));
    // By now the rows that were needed have moved to the column on screen, and deleting the new
    // content removes only those that matched what is already shown.
    if (keepUnchangedRows(*content)) {
        delete content;
        return;
    }
    // Reached on the first build, when there is no widget to take and deleting null does nothing,
    // or when the shown content has no column to compare with.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Brings the column on screen in line with `fresh` and returns true, or returns false without
// changing anything when there is no column to update. Rows that are used leave `fresh`; the rest
// stay there for the caller to delete.
bool MainWindowView::keepUnchangedRows(QWidget &fresh)
{
    // Laying out and drawing the whole dashboard again holds the main thread for tens of
    // milliseconds; most changes touch a row or two, and only those are replaced, added or removed.
    QWidget *shown = m_scroll->widget();
    auto *shownColumn = shown ? qobject_cast<QVBoxLayout *>(shown->layout()) : nullptr;
    auto *freshColumn = qobject_cast<QVBoxLayout *>(fresh.layout());
    if (!shownColumn || !freshColumn)
        return false;
    const QList<QWidget *> freshRows = rowsOf(*freshColumn);
    QStringList freshKeys;
    for (const QWidget *row : freshRows)
        freshKeys.append(rowKey(*row));
    // Rows come in one order: once the ones that went are gone, the shown rows pair up with
    // fresh ones in order, and a fresh row without a partner goes in at its place.
    for (QWidget *row : rowsOf(*shownColumn)) {
        // Deleting a widget also takes its item out of the layout, so the positions used below
        // count only the rows that remain.
        if (!freshKeys.contains(rowKey(*row)))
            delete row;
    }
    // With status and dictate on screen and status, accessibility, dictate in the new column:
    // status pairs at 0 and stays, accessibility meets dictate at 1 and is inserted before it, and
    // dictate then pairs at 2. After each pass the first i + 1 places are in their final order,
    // which is what lets one index serve both columns.
    for (int i = 0; i < freshRows.size(); ++i) {
        QWidget *after = freshRows.at(i);
        // Past the last row this meets the stretch, which has no widget, so a new last row is
        // inserted before the stretch.
        QWidget *before = i < shownColumn->count() ? shownColumn->itemAt(i)->widget() : nullptr;
        const bool paired = before && rowKey(*before) == freshKeys.at(i);
        // Equal descriptions leave the shown row untouched, together with its widgets, any text
        // selected in it and its click handlers.
        if (paired && before->property(kDescriptionKey) == after->property(kDescriptionKey))
            continue;
        // Removing the widget only takes it out of the layout. It becomes a child of the shown
        // content through the replacement or insertion that follows, and so survives the deletion
        // of the new content.
        freshColumn->removeWidget(after);
        if (paired) {
            // replaceWidget() hands the old layout item to the caller and leaves the old widget a
            // child of the content, so the two are deleted separately.
            delete shownColumn->replaceWidget(before, after);
            delete before;
        } else {
            shownColumn->insertWidget(i, after);
        }
        // A change of parent hides a widget, so the moved row has to be shown again.
        after->show();
    }
    return true;
}

// Starts or stops the test according to the state, which is updated before the callback is called.
// An error reported from within the start call is therefore applied after testStarted() and is not
// overwritten by it.
void MainWindowView::toggleTest()
{
    if (m_state.isTestRecording()) {
        m_state.testStopped();
        // The transcript may arrive long after the click. The handler holds a guarded pointer to
        // the state and nothing of the view, so a result still reaches the state when the view is
        // gone and is dropped when the state is.
        QPointer<MainWindowState> state(&m_state);
        if (m_callbacks.onTestRecordStop) {
            m_callbacks.onTestRecordStop([state](const std::optional<QString> &transcript) {
                if (state)
                    state->testFinished(transcript);
            });
        }
        return;
    }
    m_state.testStarted();
    QPointer<MainWindowState> state(&m_state);
    if (m_callbacks.onTestRecordStart) {
        m_callbacks.onTestRecordStart([state](const QString &error) {
            if (state)
                state->testFailed(error);
        });
    }
}

void MainWindowView::toggleNote()
{
    const bool recording = m_state.isNoteRecording();
    // The old value was read first because it also picks the callback below: a running note gets
    // the stop callback, otherwise the start callback. When the note ends by itself, the
    // notification handled in the constructor clears the flag and neither callback runs.
    m_state.setNoteRecording(!recording);
    const auto &callback = recording ? m_callbacks.onRecordNoteStop : m_callbacks.onRecordNoteStart;
    if (callback)
        callback();
}

// Makes the rows from the current values and changes nothing on screen itself. The order of the
// sections has to be the same in every build, as keepUnchangedRows() pairs rows by walking both
// columns forward; a section may be left out but not moved.
void MainWindowView::build(QVBoxLayout &column)
{
    const AppConfig &config = m_configStore.config();
    const bool ready = m_state.micOK() && m_state.axOK();
    const bool signedIn = m_authStore.isLoggedIn();

    // 1. Update banner.
    if (m_callbacks.updateOffer) {
        // Without an offer the row is simply not added, and the next comparison removes a banner
        // still on screen.
        if (const std::optional<QString> latest = m_callbacks.updateOffer()) {
            QFrame *banner = tinted(palette().color(QPalette::Highlight), 12);
            auto *row = new QHBoxLayout(banner);
            row->setContentsMargins(12, 12, 12, 12);
            row->addWidget(symbol(QStringLiteral("folder-download-symbolic"), palette().color(QPalette::Highlight)));
            auto *texts = new QVBoxLayout;
            // The placeholders are filled in order: the offered version first, then the one that
            // is running.
            texts->addWidget(
                label(fill(u"main.updateBanner", {*latest, QApplication::applicationVersion()}), Headline));
            texts->addWidget(label(t(u"main.updateHint"), Caption | Secondary));
            row->addLayout(texts, 1);
            auto *buttons = new QVBoxLayout;
            buttons->addWidget(button(t(u"main.updateButton"), m_callbacks.onOpenUpdate, true));
            QPushButton *dismiss = button(t(u"main.updateDismiss"), m_callbacks.onDismissUpdate);
            dismiss->setFlat(true);
            buttons->addWidget(dismiss);
            row->addLayout(buttons);
            addRow(column, banner, "update");
        }
    }

    // 2. Cloud sign-in card.
    if (!signedIn) {
        // The sign-in card has its own key, so signing in removes it while the account row at the
        // bottom is replaced in place.
        QFrame *card = tinted(kOrange, 10);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setAlignment(Qt::AlignTop);
        row->addWidget(symbol(QStringLiteral("weather-overcast-symbolic"), kOrange), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(t(u"main.cloudSignInTitle"), Headline));
        texts->addWidget(label(t(u"main.cloudSignInHint"), Caption | Secondary));
        auto *signIn = new QHBoxLayout;
        signIn->addWidget(button(t(u"menu.signIn"), m_callbacks.onShowLogin, true));
        signIn->addStretch();
        texts->addLayout(signIn);
        row->addLayout(texts, 1);
        addRow(column, card, "signIn");
    }

    // 3. Status header.
    {
        auto *row = new QHBoxLayout;
        const MainWindowState::Status status = m_state.status();
        const QColor statusColor
            = status == MainWindowState::Status::Ready ? palette().color(QPalette::Highlight) : kOrange;
        // The symbol tells the two problem cases apart, while both use the warning colour: the
        // accessibility figure when only that grant is missing by status(), and the warning sign
        // otherwise.
        const QString glyph = status == MainWindowState::Status::Ready
            ? QStringLiteral("audio-input-microphone-symbolic")
            : status == MainWindowState::Status::AccessibilityMissing
            ? QStringLiteral("preferences-desktop-accessibility-symbolic")
            : QStringLiteral("dialog-warning-symbolic");
        QLabel *statusSymbol = symbol(glyph, statusColor, 2.2);
        // Replaces the icon's name, which symbol() had set, by one that stays the same for each
        // status. A changed icon still shows in the description through its pixels.
        statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
        row->addWidget(statusSymbol);
        auto *title = new QVBoxLayout;
        QLabel *product = label(QStringLiteral("Murmela"), Bold);
        QFont big = product->font();
        // Scales the font that label() has already made bold, so 10 pt becomes 16 pt and the
        // weight stays.
        big.setPointSizeF(big.pointSizeF() * 1.6);
        product->setFont(big);
        title->addWidget(product);
        QLabel *message = label(t(MainWindowState::statusMessageKey(status)), ready ? Plain : Secondary,
            ready ? std::optional<QColor>(kGreen) : std::nullopt);
        message->setObjectName(QStringLiteral("statusMessage"));
        title->addWidget(message);
        title->addStretch();
        row->addLayout(title, 1);
        auto *service = new QVBoxLayout;
        service->setAlignment(Qt::AlignRight | Qt::AlignTop);
        service->addWidget(label(t(u"main.api"), Caption | Secondary), 0, Qt::AlignRight);
        QLabel *api = label(m_state.apiStatus(), Caption | Mono);
        api->setObjectName(QStringLiteral("apiStatus"));
        // The host and the model's state stay on one line at the right edge; wrapped, the layout
        // could squeeze them to a narrow column beside the title.
        api->setWordWrap(false);
        service->addWidget(api, 0, Qt::AlignRight);
        // In the Cloud mode the model's state is not queried by refreshServiceAndModel() either,
        // so no line is shown for it.
        if (config.engineMode != EngineMode::Cloud) {
            service->addWidget(label(t(u"main.offlineModel"), Caption | Secondary), 0, Qt::AlignRight);
            const bool modelReady = m_models.state().isReady();
            QLabel *model = label(m_models.localizedStatusLabel(), Caption | Mono | (modelReady ? 0 : Secondary),
                modelReady ? std::optional<QColor>(kGreen) : std::nullopt);
            model->setObjectName(QStringLiteral("modelStatus"));
            model->setWordWrap(false);
            service->addWidget(model, 0, Qt::AlignRight);
        }
        row->addLayout(service);
        // The header is a bare layout, and section() gives it the widget that a key can be
        // attached to.
        addRow(column, section(column, row), "status");
    }

    // 4. Accessibility guide.
    if (!ready)
        addRow(column,
            new AccessibilityGuideView(
                m_state.needsRetoggle(), m_callbacks.onOpenAccessibility, [this] { refreshAll(); }),
            "accessibility");

    // 5. How to dictate.
    {
        const HotkeyHealthStore &health = HotkeyHealthStore::shared();
        // Decides what this box may promise: the hotkey line, the hint below it and the mention of
        // the menu bar all depend on whether the desktop binds the application's shortcuts.
        const bool unbound = health.shortcutsUnavailable();
        const QString configured = effectiveDictationHotkey(config).displayName();
        const DesktopShortcutOffer::DictationKey key = DesktopShortcutOffer::shared().dictationKey(configured);
        const QString hotkey = key.key;
        QVBoxLayout *inner = nullptr;
        addRow(column, box(u"main.howToDictate", inner), "dictate");
        auto *hotkeyRow = new QHBoxLayout;
        hotkeyRow->addWidget(label(t(u"main.hotkey")));
        // Where the desktop binds nothing, a shortcut of its own that runs the toggle may.
        const QString desktopKey = unbound ? DesktopShortcutOffer::shared().boundKey() : QString();
        // Three cases: with the shortcuts bound, the key from the offer's dictationKey(); without
        // them, the key of the desktop's own shortcut if one exists; otherwise a text saying that
        // none is bound. Only real keys use the monospaced font.
        QLabel *hotkeyLabel = !unbound ? label(hotkey, Mono)
            : desktopKey.isEmpty()     ? label(t(u"main.hotkeyUnbound"), Secondary)
                                       : label(desktopKey, Mono);
        hotkeyLabel->setObjectName(QStringLiteral("hotkeyLabel"));
        hotkeyRow->addWidget(hotkeyLabel, 1);
        inner->addLayout(hotkeyRow);
        // With GNOME's shortcut made, the offer below names its key; the hint names the rest.
        // A key the desktop left unbound (or whose service is gone) is said so, not held.
        QLabel *hint
            = markdown(!unbound ? DesktopShortcutOffer::shared().howToDictate(configured, t(u"main.hotkeyHint"))
                    : desktopKey.isEmpty() ? t(u"main.toggleHint")
                                           : t(u"shortcuts.unavailable.hudBody"));
        hint->setObjectName(QStringLiteral("hotkeyHint"));
        inner->addWidget(hint);
        inner->addWidget(new DesktopShortcutOfferView);
        // The command mode hint names the hotkey, so it appears only when that key is held and not
        // merely pressed to toggle.
        if (key.holds())
            inner->addWidget(markdown(fill(u"main.commandModeHint", {hotkey}), Caption | Secondary));
        QLabel *engine = label(fill(u"main.engine", {engineLabel(config.engineMode)}), Secondary);
        engine->setObjectName(QStringLiteral("engineLine"));
        inner->addWidget(engine);
        inner->addWidget(label(t(u"main.settingsMovedHint"), Caption | Secondary));
        auto *settingsRow = new QHBoxLayout;
        settingsRow->addWidget(button(t(u"app.settings"), m_callbacks.onOpenSettings));
        settingsRow->addStretch();
        inner->addLayout(settingsRow);
        // GNOME shows no tray: where its own shortcut is offered, no text names one.
        if (!(unbound && DesktopShortcutOffer::shared().offered())) {
            inner->addWidget(label(t(u"main.menuBarHint")));
            inner->addWidget(label(t(u"main.menuBarMissing"), Caption | Secondary));
        }
    }

    // 6. Notes.
    {
        QVBoxLayout *inner = nullptr;
        addRow(column, box(u"notes.mainGroup", inner), "notes");
        inner->addWidget(label(t(u"notes.mainHint"), Caption | Secondary));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(button(t(u"notes.openNotes"), m_callbacks.onOpenNotes));
        buttons->addWidget(button(t(u"menu.mind"), m_callbacks.onOpenMind));
        const bool noteRecording = m_state.isNoteRecording();
        // The button goes through toggleNote() and not straight to the callback, so that the state
        // follows. Without a start callback it gets an empty function and is disabled.
        QPushButton *record = button(t(noteRecording ? u"notes.recordStop" : u"notes.recordStart"),
            m_callbacks.onRecordNoteStart ? std::function<void()>([this] { toggleNote(); }) : std::function<void()>(),
            true);
        record->setObjectName(QStringLiteral("recordNote"));
        // Set on the palette and not by a style sheet, so the button keeps the look of the
        // desktop's style. The colour is adjusted against this button's own palette.
        QPalette purple = record->palette();
        purple.setColor(QPalette::ButtonText, readableOn(purple, kPurple));
        record->setPalette(purple);
        buttons->addWidget(record);
        buttons->addStretch();
        inner->addLayout(buttons);
        // The recording key comes from the configuration, with the default where none is set; the
        // key that opens the notes is fixed. Both are named only where the desktop lets the
        // application bind shortcuts.
        const QString recordKey = config.voiceNoteHotkey.value_or(AppConfig::defaultVoiceNoteHotkey()).displayName();
        const QString openKey = NotesHotkeyMonitor::fixedBinding(NotesHotkeyMonitor::kOpenNotesKeyCode).displayName();
        QLabel *keys = label(HotkeyHealthStore::shared().shortcutsUnavailable()
                ? t(u"notes.hotkeysUnbound")
                : fill(u"notes.hotkeysHint", {recordKey, openKey}),
            Caption | Secondary);
        keys->setObjectName(QStringLiteral("notesHotkeysHint"));
        inner->addWidget(keys);
    }

    // 7. Test dictation.
    {
        QVBoxLayout *inner = nullptr;
        addRow(column, box(u"main.testMic", inner), "test");
        // Signed out, the hint depends on the engine: in Cloud mode it says in the warning colour
        // that signing in is required, in Auto mode it is a quieter note about working offline,
        // and in other modes there is none.
        if (!signedIn && config.engineMode == EngineMode::Cloud) {
            QLabel *hint = label(t(u"main.testSignInRequired"), Plain, kOrange);
            hint->setObjectName(QStringLiteral("testHint"));
            inner->addWidget(hint);
        } else if (!signedIn && config.engineMode == EngineMode::Auto) {
            QLabel *hint = label(QStringLiteral("∿ ") + t(u"main.testOfflineHint"), Secondary);
            hint->setObjectName(QStringLiteral("testHint"));
            inner->addWidget(hint);
        }
        QLabel *status = label(m_state.testStatus(), Secondary);
        status->setObjectName(QStringLiteral("testStatus"));
        inner->addWidget(status);
        // The frame and the copy button exist only while there is a result. A test without one
        // shows just the status line, where the state has put its message.
        if (const auto &transcript = m_state.testResult()) {
            QFrame *result = tinted(palette().color(QPalette::PlaceholderText), 12);
            auto *resultLayout = new QVBoxLayout(result);
            resultLayout->setContentsMargins(8, 8, 8, 8);
            QLabel *text = label(*transcript, Mono);
            text->setObjectName(QStringLiteral("testResult"));
            text->setTextFormat(Qt::PlainText);
            resultLayout->addWidget(text);
            inner->addWidget(result);
            QPointer<MainWindowState> state(&m_state);
            // The handler keeps its own copy, as the reference into the state may no longer be
            // valid by the time of the click. The same text stands in the label above, so a new
            // transcript changes the description and the button is replaced along with it.
            const QString copied = *transcript;
            auto *copyRow = new QHBoxLayout;
            QPushButton *copy = button(t(u"main.copyResult"), [state, copied] {
                QApplication::clipboard()->setText(copied);
                // The new status makes the state announce a change while this handler is still
                // running; the rebuild waits for a later turn, so the button is not deleted under
                // its own click.
                if (state)
                    state->setTestStatus(t(u"main.copied"));
            });
            copy->setObjectName(QStringLiteral("copyResult"));
            copyRow->addWidget(copy);
            copyRow->addStretch();
            inner->addLayout(copyRow);
        }
        auto *testRow = new QHBoxLayout;
        // The title follows the state while the handler stays the same, as toggleTest() reads the
        // state again at the click.
        QPushButton *test = button(t(m_state.isTestRecording() ? u"main.testStop" : u"main.testStart"),
            m_callbacks.onTestRecordStart ? std::function<void()>([this] { toggleTest(); }) : std::function<void()>(),
            true);
        test->setObjectName(QStringLiteral("testButton"));
        testRow->addWidget(test);
        testRow->addStretch();
        inner->addLayout(testRow);
    }

    // 8. Permissions.
    {
        QVBoxLayout *inner = nullptr;
        QGroupBox *group = box(u"main.permissionsGroup", inner);
        group->setObjectName(QStringLiteral("permissions"));
        addRow(column, group, "permissions");
        QPointer<MainWindowState> state(&m_state);
        // The permission callbacks report no result, so the grants are read again after a delay. A
        // reading that changed announces itself and replaces this row; a grant given later than
        // that waits for the next refresh.
        const auto refreshLater = [state](int ms) {
            QTimer::singleShot(ms, state, [state] {
                if (state)
                    state->refreshPermissions();
            });
        };
        // The wrapper is never empty, so "Enable" stays clickable without a callback and then only
        // re-reads the grants. The callback is copied into it, so the handler does not depend on
        // the view.
        inner->addWidget(
            permissionRow(t(u"main.mic"), m_state.micOK(), [action = m_callbacks.onMicrophoneAction, refreshLater] {
                if (action)
                    action();
                refreshLater(500);
            }));
        inner->addWidget(permissionRow(
            t(u"main.accessibility"), m_state.axOK(), [action = m_callbacks.onOpenAccessibility, refreshLater] {
                if (action)
                    action();
                refreshLater(1000);
            }));
        if (!m_state.axOK())
            inner->addWidget(label(t(u"main.axReloadHint"), Caption | Secondary));
        // Unlike the other buttons, which are shown disabled without their callback, this one is
        // left out altogether.
        if (m_callbacks.onOpenCaptureHealth) {
            auto *healthRow = new QHBoxLayout;
            healthRow->addWidget(button(t(u"main.captureHealth"), m_callbacks.onOpenCaptureHealth));
            healthRow->addStretch();
            inner->addLayout(healthRow);
        }
    }

    // 9. Account row.
    {
        auto *row = new QHBoxLayout;
        row->addStretch();
        if (signedIn) {
            // A session without a known address shows a general "signed in" text instead.
            QLabel *account = label(m_authStore.email().value_or(t(u"menu.signedIn")), Plain, kGreen);
            account->setObjectName(QStringLiteral("account"));
            account->setWordWrap(false);
            row->addWidget(account);
        } else {
            row->addWidget(button(t(u"menu.signIn"), m_callbacks.onShowLogin, true));
        }
        addRow(column, section(column, row), "account");
    }

    // 10. Quick-open buttons; they wrap, as eleven side by side do not fit the window.
    {
        // Pairs of title key and action, in reading order. Apart from Refresh the actions are the
        // callbacks themselves, so an empty one appears as a disabled button and the grid keeps
        // its shape.
        const std::pair<const char16_t *, std::function<void()>> entries[] = {
            {u"main.refresh", [this] { refreshAll(); }},
            {u"main.openHub", m_callbacks.onOpenHub},
            {u"main.dictionary", m_callbacks.onOpenDictionary},
            {u"main.snippets", m_callbacks.onOpenSnippets},
            {u"main.activity", m_callbacks.onOpenHistory},
            {u"main.voiceLibrary", m_callbacks.onOpenVoiceLibrary},
            {u"main.insights", m_callbacks.onOpenInsights},
            {u"notes.openNotes", m_callbacks.onOpenNotes},
            {u"menu.mind", m_callbacks.onOpenMind},
            {u"menu.meetings", m_callbacks.onOpenMeetings},
            {u"self.openSelf", m_callbacks.onOpenSelf},
        };
        auto *grid = new QGridLayout;
        int index = 0;
        for (const auto &[key, action] : entries) {
            // Fills the grid row by row: entry 3 goes to row 0, column 3, entry 4 to row 1, column
            // 0, and the last, entry 10, to row 2, column 2.
            grid->addWidget(button(t(key), action), index / kQuickOpenColumns, index % kQuickOpenColumns);
            ++index;
        }
        addRow(column, section(column, grid), "open");
    }
}

} // namespace murmela

#include "moc_MainWindowView.cpp"
