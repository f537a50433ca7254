/*
 * Shows one desktop shortcut offer as a text, a button and a warning line, all derived anew from
 * the offer's state. A press calls add() or remove() on the offer and changes no widget itself;
 * the offer's changed signal then leads to refresh(). A language change takes the same path, so
 * refresh() is the one place where texts and visibility are set.
 */
#include "dictation/hotkeys/ui/DesktopShortcutOfferView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela {

// A null offer means the shared one. The view keeps a reference and does not own the offer, which
// must therefore outlive it.
DesktopShortcutOfferView::DesktopShortcutOfferView(DesktopShortcutOffer *offer, QWidget *parent)
    : QWidget(parent)
    , m_offer(offer ? *offer : DesktopShortcutOffer::shared())
    , m_text(ScreenStyle::label(this, ScreenStyle::TextRole::Body))
    , m_button(new QPushButton(this))
    , m_outcome(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Warning))
{
    setObjectName(QStringLiteral("desktopShortcutOffer"));
    m_text->setObjectName(QStringLiteral("desktopShortcutText"));
    m_button->setObjectName(QStringLiteral("desktopShortcutButton"));
    m_outcome->setObjectName(QStringLiteral("desktopShortcutOutcome"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outcome->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    layout->addWidget(m_outcome);
    // Read at the press: the desktop's settings may have changed since the text was written.
    connect(m_button, &QPushButton::clicked, this, [this] {
        // An empty key means that no shortcut is bound, the same test by which refresh() words the
        // button.
        if (m_offer.boundKey().isEmpty())
            m_offer.add();
        else
            m_offer.remove();
    });
    connect(&m_offer, &DesktopShortcutOffer::changed, this, &DesktopShortcutOfferView::refresh);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &DesktopShortcutOfferView::refresh);
    refresh();
}

void DesktopShortcutOfferView::refresh()
{
    // The signals stay connected while the view is hidden, so it can show itself again once
    // something is offered.
    setVisible(m_offer.offered());
    const QString key = m_offer.boundKey();
    m_text->setText(key.isEmpty() ? uitext::t(u"shortcuts.gnome.offer")
                                  : AppLanguageStore::fillPlaceholders(uitext::t(u"shortcuts.gnome.bound"), {key}));
    m_button->setText(uitext::t(key.isEmpty() ? u"shortcuts.gnome.add" : u"shortcuts.gnome.remove"));
    QString outcome;
    switch (m_offer.lastOutcome()) {
    case DesktopShortcutOffer::Outcome::everyKeyTaken:
        outcome = uitext::t(u"shortcuts.gnome.taken");
        break;
    case DesktopShortcutOffer::Outcome::notKept:
        outcome = uitext::t(u"shortcuts.gnome.notKept");
        break;
    case DesktopShortcutOffer::Outcome::notRemoved:
        outcome = uitext::t(u"shortcuts.gnome.notRemoved");
        break;
    // Success needs no line of its own: the text and the button already show the new state.
    case DesktopShortcutOffer::Outcome::none:
    case DesktopShortcutOffer::Outcome::added:
    case DesktopShortcutOffer::Outcome::removed:
        break;
    }
    m_outcome->setText(outcome);
    // Hidden when empty, so that the layout keeps no blank line under the button.
    m_outcome->setVisible(!outcome.isEmpty());
}

} // namespace murmela

#include "moc_DesktopShortcutOfferView.cpp"
