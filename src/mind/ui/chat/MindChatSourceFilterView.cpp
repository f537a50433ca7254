/*
 * Shows a chip that sums up which sources are in use, and a menu for ticking them one by one or
 * all at once. The state is the source list, the scope map from source id to a yes or no, and the
 * busy flag; the setters that change it call refresh, which redraws the chip. The menu is not
 * touched by refresh but built by fillMenu on opening. Edits made through setAll and setIncluded
 * are reported with scopeEdited, while a scope set from outside is not.
 */
#include "mind/ui/chat/MindChatSourceFilterView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "foundation/ui/InstantMenuButton.h"
#include "mind/ui/chat/MindChatStyle.h"

namespace murmela {

namespace {

// The match is exact and case-sensitive; a source with any other status is shown as still
// processing and left out of the counts.
bool isReady(const MindClient::Source &source)
{
    return source.status == QLatin1String("ready");
}

} // namespace

MindChatSourceFilterView::MindChatSourceFilterView(QWidget *parent)
    : QWidget(parent)
    , m_chip(new InstantMenuButton)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("mind-chat-source-filter"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chip->setObjectName(QStringLiteral("mind-chat-source-filter-chip"));
    m_chip->setToolTip(MindChatStyle::t(u"mind.chat.sourceFilterTitle"));
    m_chip->setFont(MindChatStyle::font(11, QFont::Medium));
    m_chip->setPopupMode(QToolButton::InstantPopup);
    m_chip->setMenu(m_menu);
    m_chip->setCursor(Qt::PointingHandCursor);
    m_menu->setObjectName(QStringLiteral("mind-chat-source-filter-menu"));
    // The menu is made from the state at the moment it opens.
    connect(m_menu, &QMenu::aboutToShow, this, &MindChatSourceFilterView::fillMenu);
    layout->addWidget(m_chip);
    // There are no sources yet, so this first pass hides the widget.
    refresh();
}

void MindChatSourceFilterView::setSources(const QList<MindClient::Source> &sources)
{
    m_sources = sources;
    refresh();
}

void MindChatSourceFilterView::setScope(const MindChatSourceScope &scope)
{
    // No scopeEdited here, so a host may hand an edited scope straight back without starting a
    // loop.
    if (m_scope == scope)
        return;
    m_scope = scope;
    refresh();
}

void MindChatSourceFilterView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

QList<MindClient::Source> MindChatSourceFilterView::readySources() const
{
    QList<MindClient::Source> ready;
    for (const MindClient::Source &source : m_sources) {
        if (isReady(source))
            ready.append(source);
    }
    return ready;
}

int MindChatSourceFilterView::selectedCount() const
{
    int count = 0;
    // A ready source without an entry in the scope counts as chosen: with a, b and c ready and
    // only b set to false, the result is 2.
    for (const MindClient::Source &source : m_sources)
        count += isReady(source) && m_scope.value(source.id, true) ? 1 : 0;
    return count;
}

bool MindChatSourceFilterView::narrowed() const
{
    const int selected = selectedCount();
    // Choosing none is treated like choosing all: with 3 ready sources, 1 or 2 chosen gives true,
    // 0 or 3 gives false.
    return selected >= 1 && selected < readySources().size();
}

QString MindChatSourceFilterView::triggerLabel() const
{
    const qsizetype ready = readySources().size();
    if (ready == 0)
        return MindChatStyle::t(u"mind.chat.sourceFilterEmpty");
    // With 3 ready, 2 chosen puts 2 into the count text; 0 or 3 chosen falls through to the "all"
    // text with 3.
    if (narrowed())
        return MindChatStyle::t(u"mind.chat.sourceFilterCount")
            .replace(QStringLiteral("{count}"), QString::number(selectedCount()));
    return MindChatStyle::t(u"mind.chat.sourceFilterAll").replace(QStringLiteral("{count}"), QString::number(ready));
}

void MindChatSourceFilterView::setAll(bool checked)
{
    MindChatSourceScope scope = m_scope;
    // Entries of sources that are not ready keep their value. The map is changed in one go, so
    // listeners get a single signal rather than one for each source.
    for (const MindClient::Source &source : m_sources) {
        if (isReady(source))
            scope.insert(source.id, checked);
    }
    m_scope = scope;
    refresh();
    Q_EMIT scopeEdited(m_scope);
}

void MindChatSourceFilterView::setIncluded(const QString &sourceID, bool included)
{
    m_scope.insert(sourceID, included);
    refresh();
    Q_EMIT scopeEdited(m_scope);
}

bool MindChatSourceFilterView::included(const MindClient::Source &source) const
{
    // Without an entry, a ready source shows ticked, matching selectedCount, and one still
    // processing shows unticked. An explicit entry wins in both cases.
    return m_scope.value(source.id, isReady(source));
}

void MindChatSourceFilterView::refresh()
{
    setVisible(!m_sources.isEmpty());
    const MindChatColors colors = MindChatColors::current();
    const bool narrow = narrowed();
    m_chip->setText(QStringLiteral("\u29E9 ") + triggerLabel());
    // Disabling the chip also keeps its menu from being opened by a click while busy or with
    // nothing ready.
    m_chip->setEnabled(!m_busy && !readySources().isEmpty());
    QColor fill = narrow ? colors.accent : colors.page;
    fill.setAlphaF(narrow ? 0.12f : 0.85f);
    QColor border = narrow ? colors.accent : QColor(127, 127, 127);
    border.setAlphaF(narrow ? 0.45f : 0.16f);
    const QColor ink = narrow ? colors.accentInk : colors.secondary;
    // HexArgb carries the alpha set above into the style sheet; plain name() would drop it and
    // give opaque colours.
    m_chip->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 12px; padding: 5px 10px; }"
                       " QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

void MindChatSourceFilterView::fillMenu()
{
    // Clearing deletes the actions the menu owns, and with each widget action its row, so
    // reopening does not pile up old entries.
    m_menu->clear();
    if (!readySources().isEmpty()) {
        m_menu->addAction(MindChatStyle::t(u"mind.chat.sourceFilterSelectAll"), this, [this] { setAll(true); });
        m_menu->addAction(MindChatStyle::t(u"mind.chat.sourceFilterClear"), this, [this] { setAll(false); });
        m_menu->addSeparator();
    }
    const MindChatColors colors = MindChatColors::current();
    for (const MindClient::Source &source : std::as_const(m_sources)) {
        // A toggle in a widget keeps the menu open, so several sources are chosen in one go.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mind-chat-source-filter-") + source.id);
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(10, 3, 10, 3);
        stack->setSpacing(2);
        auto *toggle = new QCheckBox(source.title.isEmpty() ? source.id : source.title);
        toggle->setChecked(included(source));
        toggle->setEnabled(isReady(source) && !m_busy);
        // Connected after setChecked, so the initial tick is not taken for an edit. The id is
        // copied because the list may be replaced while the row exists. The slot leads to refresh,
        // which leaves the open menu and the clicked row in place.
        connect(toggle, &QCheckBox::toggled, this, [this, id = source.id](bool on) { setIncluded(id, on); });
        stack->addWidget(toggle);
        if (!isReady(source)) {
            auto *processing = new QLabel(MindChatStyle::t(u"mind.chat.sourceFilterProcessing"));
            processing->setFont(MindChatStyle::font(10));
            MindChatStyle::tint(processing, colors.secondary);
            processing->setContentsMargins(22, 0, 0, 0);
            stack->addWidget(processing);
        }
        auto *action = new QWidgetAction(m_menu);
        // The action takes ownership of the row, which is why the row is created without a parent.
        action->setDefaultWidget(row);
        m_menu->addAction(action);
    }
}

} // namespace murmela

#include "moc_MindChatSourceFilterView.cpp"
