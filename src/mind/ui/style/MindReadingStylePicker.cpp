/*
 * Shows the reading style in force as a button with its name and a sample chip, and opens a popup
 * under that button to choose another. The control stores no style: refresh asks the store at
 * construction and after each change signal, so the popup never has to report a choice back to it.
 * The popup is built anew at each opening and deletes itself once closed, and a guarded pointer
 * keeps track of it. A small second widget sets the compact form beside the theme picker.
 */
#include "mind/ui/style/MindReadingStylePicker.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/UiThemeRailPicker.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "mind/ui/style/MindEnvironmentGallery.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString pickerLabel()
{
    return AppLanguageStore::shared().t(u"mind.previewStyleLabel");
}

QColor chromeLabelColor()
{
    return MindColorContrast::readable(MindTheme::lm3TextSurfaces(), QColor::fromRgbF(1, 1, 1, 0.55f), 3);
}

} // namespace

// Both forms share the same trigger; the full one only wraps it in a frame with a caption. The
// store is kept by reference and must outlive the control.
MindReadingStylePicker::MindReadingStylePicker(
    bool compact, std::optional<QString> notebookId, MindReadingStyleStore &store, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_notebookId(std::move(notebookId))
    , m_store(store)
    , m_trigger(new QPushButton)
    , m_name(plainLabel())
    , m_chip(plainLabel(QStringLiteral("Aa")))
{
    setObjectName(QStringLiteral("mind-reading-style-picker"));
    setAccessibleName(pickerLabel());
    m_trigger->setObjectName(QStringLiteral("mind-reading-style-trigger"));
    m_trigger->setFlat(true);
    m_trigger->setCursor(Qt::PointingHandCursor);
    m_trigger->setToolTip(pickerLabel());
    m_trigger->setAccessibleName(pickerLabel());
    auto *label = new QHBoxLayout(m_trigger);
    label->setContentsMargins(4, 0, 4, 0);
    label->setSpacing(compact ? 3 : 6);
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(compact ? 10 : 12);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    QFont chipFont = m_chip->font();
    chipFont.setPointSizeF(compact ? 8 : 11);
    chipFont.setBold(true);
    m_chip->setFont(chipFont);
    m_chip->setObjectName(QStringLiteral("mind-reading-style-chip"));
    for (QLabel *part : {m_name, m_chip}) {
        // The labels lie on top of the button and would otherwise receive the pointer events meant
        // for it.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(part);
    }
    // The button has no text of its own, and its size hint does not count the layout placed inside
    // it, so the width has to be set from that layout.
    m_trigger->setMinimumWidth(label->sizeHint().width());
    connect(m_trigger, &QPushButton::clicked, this, &MindReadingStylePicker::openGallery);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        row->addWidget(m_trigger);
    } else {
        auto *frame = new QFrame;
        // This name is used twice more in refresh, to find the frame and as the selector of its
        // style sheet. All three must agree.
        frame->setObjectName(QStringLiteral("mind-reading-style-full"));
        auto *inner = new QHBoxLayout(frame);
        inner->setContentsMargins(10, 6, 10, 6);
        inner->setSpacing(8);
        auto *symbol = plainLabel(QStringLiteral("Aa"));
        auto *caption = plainLabel(pickerLabel());
        for (QLabel *part : {symbol, caption})
            part->setStyleSheet(QStringLiteral("color: %1;").arg(MindTheme::css(chromeLabelColor())));
        inner->addWidget(symbol);
        inner->addWidget(caption);
        inner->addWidget(m_trigger);
        row->addWidget(frame);
    }
    connect(&store, &MindReadingStyleStore::changed, this, &MindReadingStylePicker::refresh);
    // Comes last because refresh finds the frame only once the row's layout has made it a
    // descendant of this widget.
    refresh();
}

void MindReadingStylePicker::refresh()
{
    const MindReadingStyle style = m_store.effectiveStyle(m_notebookId);
    m_name->setText(MindReadingStyles::label(style.id));
    const int padX = m_compact ? 2 : 5, padY = m_compact ? 0 : 2, radius = m_compact ? 3 : 5;
    // The first arg() call fills %1 and %2 together; each later one fills the lowest number left,
    // so the order radius, vertical, horizontal matters. The compact form ends as a radius of 3px
    // and a padding of 0px 2px.
    m_chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px %5px;")
                              .arg(MindTheme::css(style.background), MindTheme::css(style.readableText()))
                              .arg(radius)
                              .arg(padY)
                              .arg(padX));
    // The compact form has no such frame, so the lookup gives null and the block is skipped.
    if (auto *full = findChild<QFrame *>(QStringLiteral("mind-reading-style-full"))) {
        // The full form sits on the inset of the scope notebook's style, not this picker's.
        full->setStyleSheet(
            QStringLiteral("#mind-reading-style-full { background: %1; border: 1px solid %2; border-radius: 12px; }")
                .arg(MindTheme::css(m_store.effectiveStyle().inset), MindTheme::css(QColor::fromRgbF(1, 1, 1, 0.10f))));
    }
    // Measured after the name and the chip's padding are set, as both change the width; a longer
    // style name would otherwise be squeezed.
    m_trigger->setMinimumWidth(m_trigger->layout()->sizeHint().width());
}

QString MindReadingStylePicker::shownStyleName() const
{
    return m_name->text();
}

MindEnvironmentGallery *MindReadingStylePicker::gallery() const
{
    return m_popover ? m_popover->findChild<MindEnvironmentGallery *>() : nullptr;
}

bool MindReadingStylePicker::galleryOpen() const
{
    // A closed popover is hidden at once but deleted a little later, so the pointer alone does not
    // tell whether it is open.
    return m_popover && m_popover->isVisible();
}

void MindReadingStylePicker::openGallery()
{
    if (galleryOpen())
        return;
    // A popup window closes by itself on a press outside it. As a child of this control it also
    // goes away with it.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("mind-environment-popover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setStyleSheet(QStringLiteral("#mind-environment-popover { background: %1; border: 1px solid %2; }")
                               .arg(MindTheme::css(MindTheme::lm3Panel()), MindTheme::css(QColor(255, 255, 255, 30))));
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *gallery = new MindEnvironmentGallery(m_notebookId, m_store);
    layout->addWidget(gallery);
    connect(gallery, &MindEnvironmentGallery::closeRequested, popover, &QWidget::close);
    m_popover = popover;
    // Until it is shown or adjusted, the popover has only a default size, and the placement below
    // needs its real width and height.
    popover->adjustSize();
    // Under the trigger, kept on its screen.
    QPoint at = m_trigger->mapToGlobal(QPoint(m_trigger->width() / 2 - popover->width() / 2, m_trigger->height() + 4));
    if (const QScreen *screen = m_trigger->screen()) {
        const QRect room = screen->availableGeometry();
        // Example: on a screen from 0 to 1919, a popover 300 wide under a trigger centred at 1900
        // would start at 1750 and is moved to 1619. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp does not allow; a popover wider than the
        // screen starts at its left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popover->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popover->height())));
    }
    popover->move(at);
    popover->show();
}

void MindReadingStylePicker::closeGallery()
{
    if (m_popover)
        m_popover->close();
}

// Passes no notebook to the style picker, so the store is asked for the style in force without
// naming one.
MindStyleInlinePickers::MindStyleInlinePickers(MindReadingStyleStore &store, QWidget *parent)
    : QWidget(parent)
    , m_style(new MindReadingStylePicker(true, std::nullopt, store))
{
    setObjectName(QStringLiteral("mind-style-inline-pickers"));
    m_style->setToolTip(pickerLabel());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_style);
    // The theme picker works on the shared appearance store, not on the store given to this
    // widget.
    row->addWidget(new UiThemeRailPicker(true, AppearanceStore::shared()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

} // namespace murmela

#include "moc_MindReadingStylePicker.cpp"
