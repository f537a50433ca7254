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
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    setPalette(linkPalette);
    connect(this, &QPushButton::clicked, this, [this] {
        if (const Opener &opener = installedOpener())
            opener(m_category, m_slug);
    });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HelpArticleButton::retranslate);
    retranslate();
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
