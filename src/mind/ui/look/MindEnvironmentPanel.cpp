/*
 * Builds a popup that stacks a replaceable slot for style pickers above the customise and rules
 * controls, and opens it next to a button. The constructor lays out the fixed parts once and hands
 * the same preferences store to both groups of controls. A gallery made by styleTiles() has its
 * own scrolling and size limits lifted so that it fits the slot, which setStylePickers() fills or
 * empties. popUp() works from the size set in the constructor.
 */
#include "mind/ui/look/MindEnvironmentPanel.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "mind/ui/look/MindEnvironmentCustomizeControls.h"
#include "mind/ui/look/MindEnvironmentRulesControls.h"
#include "mind/ui/style/MindEnvironmentGallery.h"

namespace murmela {

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("mind-environment-divider"));
    return line;
}

} // namespace

MindEnvironmentPanel::MindEnvironmentPanel(MindEnvironmentPreferencesStore &prefs, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_customize(new MindEnvironmentCustomizeControls(prefs))
    , m_rules(new MindEnvironmentRulesControls(prefs))
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("mind-environment-panel"));
    setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    // An empty nested layout holds the place above the customise controls, so setStylePickers()
    // can fill it later without counting the rows around it.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_slot);
    layout->addWidget(m_customize);
    layout->addWidget(divider());
    layout->addWidget(m_rules);
    layout->addStretch(1);
    // The scroll view takes `content` and with it the widgets laid out there, which were created
    // without a parent.
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    setFixedWidth(380);
    setMaximumHeight(560);
    // popUp() reads width() and height() before the first show, so the panel needs its real size
    // already here.
    resize(380, 560);
}

QWidget *MindEnvironmentPanel::styleTiles(std::optional<QString> notebookId, MindReadingStyleStore &store)
{
    // The gallery is made for a popover of its own; here the panel scrolls and sets the width.
    auto *gallery = new MindEnvironmentGallery(std::move(notebookId), store);
    gallery->setMinimumWidth(0);
    gallery->setMaximumWidth(QWIDGETSIZE_MAX);
    gallery->setMaximumHeight(QWIDGETSIZE_MAX);
    gallery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own margins frame the tiles.
    gallery->widget()->layout()->setContentsMargins(0, 0, 0, 0);
    // With its scroll bar off, the gallery has to be as tall as its tiles. The hint is read after
    // the margins are cleared, because they count towards it.
    gallery->setMinimumHeight(gallery->widget()->sizeHint().height());
    return gallery;
}

void MindEnvironmentPanel::setStylePickers(QWidget *pickers)
{
    // Pickers and divider go in as a pair and come out as a pair: once the pickers are removed,
    // the divider has moved up to index 0, where takeAt() finds it.
    if (m_pickers) {
        m_slot->removeWidget(m_pickers);
        delete m_pickers;
        // The divider under the old pickers.
        if (QLayoutItem *item = m_slot->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_pickers = pickers;
    if (pickers) {
        m_slot->addWidget(pickers);
        m_slot->addWidget(divider());
    }
}

void MindEnvironmentPanel::setNotebookId(std::optional<QString> notebookId)
{
    m_rules->setNotebookId(std::move(notebookId));
}

void MindEnvironmentPanel::popUp(QWidget *anchor)
{
    // Lines up the right edges, 4 pixels below the anchor: under a button 80 wide, the 380 wide
    // panel starts at x = -300 in the button's coordinates.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height() + 4));
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // std::clamp needs a lower bound that is not above the upper one. The inner std::max
        // ensures that on a screen smaller than the panel, which then starts at the left or top
        // edge. On a screen from 0 to 1919 the panel's x is at most 1539.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

} // namespace murmela

#include "moc_MindEnvironmentPanel.cpp"
