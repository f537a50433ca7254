#pragma once

#include <functional>
#include <optional>

#include <QPushButton>

namespace murmela {

struct AppConfig;
enum class AppLanguage;

// A small link-style "learn more" button that opens one help article of the web hub.
class HelpArticleButton final : public QPushButton
{
    Q_OBJECT

public:
    using Opener = std::function<void(const QString &category, const QString &slug)>;

    HelpArticleButton(QString category, QString slug, QWidget *parent = nullptr);
    // Opens through `opener` instead of the installed one; a null opener does nothing.
    HelpArticleButton(QString category, QString slug, Opener opener, QWidget *parent = nullptr);

    const QString &category() const { return m_category; }
    const QString &slug() const { return m_slug; }

    // The application's way of opening articles; while none is installed the button does nothing.
    static void setOpener(Opener opener);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void takeLinkColour();

    QString m_category;
    QString m_slug;
    std::optional<Opener> m_opener;
};

// Opens a help article in the desktop's browser, addressed from the configuration's hub and API
// bases and the UI language.
void openHelpArticle(const AppConfig &config, AppLanguage language, const QString &category, const QString &slug);
// The same for the help home page.
void openHelp(const AppConfig &config, AppLanguage language);

} // namespace murmela
