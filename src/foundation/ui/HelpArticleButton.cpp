/*
 * Draws a link-like button and, on a click, hands its category and slug to an opener: the button's
 * own if it was given one, otherwise the one installed for the whole application. The colour is
 * worked out again whenever the palette, the parent or the visibility changes. The free functions
 * at the end build a help address and pass it to the desktop.
 */
#include "foundation/ui/HelpArticleButton.h"

#include <QDesktopServices>

#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/config/AppConfig.h"
#include "foundation/ui/TextContrast.h"

namespace murmela {

namespace {
// Returned by reference, so setOpener replaces the very object that the buttons read.
HelpArticleButton::Opener &installedOpener()
{
    static HelpArticleButton::Opener opener;
    return opener;
}
} // namespace

HelpArticleButton::HelpArticleButton(QString category, QString slug, QWidget *parent)
    : QPushButton(parent)
    , m_category(std::move(category))
    , m_slug(std::move(slug))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont small = font();
    small.setPointSizeF(10);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    takeLinkColour();
    connect(this, &QPushButton::clicked, this, [this] {
        // Chosen at the click, not at construction, so an opener installed later also serves
        // buttons that already exist.
        if (const Opener &opener = m_opener ? *m_opener : installedOpener())
            opener(m_category, m_slug);
    });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HelpArticleButton::retranslate);
    retranslate();
}

HelpArticleButton::HelpArticleButton(QString category, QString slug, Opener opener, QWidget *parent)
    : HelpArticleButton(std::move(category), std::move(slug), parent)
{
    // Set even when the opener is null: m_opener then holds a value, and a click does nothing
    // instead of falling back to the installed opener.
    m_opener = std::move(opener);
}

void HelpArticleButton::takeLinkColour()
{
    // The link's hue, made readable on the window and on what the button stands on (a banner).
    QPalette linkPalette = palette();
    const QColor link = ReadableInk::nearest({linkPalette.color(QPalette::Window), TextContrast::groundOf(*this)},
        linkPalette.color(QPalette::Link), TextContrast::kMinimum);
    // setPalette below sends a PaletteChange, which leads back here through changeEvent; that
    // second pass finds the colour already set and stops.
    if (linkPalette.color(QPalette::ButtonText) == link)
        return;
    linkPalette.setColor(QPalette::ButtonText, link);
    setPalette(linkPalette);
}

void HelpArticleButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A new scheme brings a new link colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        takeLinkColour();
}

void HelpArticleButton::showEvent(QShowEvent *event)
{
    // The ground is known once the button sits in its banner.
    takeLinkColour();
    QPushButton::showEvent(event);
}

void HelpArticleButton::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

void HelpArticleButton::retranslate()
{
    setText(AppLanguageStore::shared().t(u"help.learnMore"));
}

void openHelpArticle(const AppConfig &config, AppLanguage language, const QString &category, const QString &slug)
{
    QDesktopServices::openUrl(
        HubHelpLinks::helpArticleURL(config.hubURL, config.apiBaseURL, toRaw(language), category, slug));
}

void openHelp(const AppConfig &config, AppLanguage language)
{
    QDesktopServices::openUrl(HubHelpLinks::helpHomeURL(config.hubURL, config.apiBaseURL, toRaw(language)));
}

} // namespace murmela

#include "moc_HelpArticleButton.cpp"
