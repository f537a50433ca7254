#include "foundation/ui/HelpArticleButton.h"

#include <QDesktopServices>

#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

namespace {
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
        if (const Opener &opener = m_opener ? *m_opener : installedOpener())
            opener(m_category, m_slug);
    });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HelpArticleButton::retranslate);
    retranslate();
}

HelpArticleButton::HelpArticleButton(QString category, QString slug, Opener opener, QWidget *parent)
    : HelpArticleButton(std::move(category), std::move(slug), parent)
{
    m_opener = std::move(opener);
}

void HelpArticleButton::takeLinkColour()
{
    QPalette linkPalette = palette();
    if (linkPalette.color(QPalette::ButtonText) == linkPalette.color(QPalette::Link))
        return;
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    setPalette(linkPalette);
}

void HelpArticleButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A new scheme brings a new link colour.
    if (event->type() == QEvent::PaletteChange)
        takeLinkColour();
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
