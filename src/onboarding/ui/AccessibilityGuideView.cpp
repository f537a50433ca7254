/*
 * Builds the whole card once, in the constructor: title, explanation, a smaller reinstall note,
 * four numbered steps and two buttons. The flag only chooses the title and the explanation, and
 * nothing here listens for changes, so another wording or interface language needs a new card. The
 * buttons do no work themselves; they hand the presses to the two callbacks.
 */
#include "onboarding/ui/AccessibilityGuideView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "onboarding/ui/OnboardingWidgets.h"

namespace murmela {

AccessibilityGuideView::AccessibilityGuideView(
    bool needsRetoggle, std::function<void()> onOpenSettings, std::function<void()> onRecheck, QWidget *parent)
    : QFrame(parent)
{
    const auto t = [](QStringView key) { return AppLanguageStore::shared().t(key); };
    using namespace OnboardingWidgets;
    setObjectName(QStringLiteral("accessibilityGuide"));
    setAttribute(Qt::WA_StyledBackground);
    // The rule names the object, as a plain QFrame selector would also tint the labels inside,
    // QLabel being a QFrame. The alpha is 12 percent of 255 in whole numbers: 3060 / 100 gives 30.
    setStyleSheet(
        QStringLiteral("QFrame#accessibilityGuide { background-color: rgba(%1,%2,%3,%4); border-radius: 8px; }")
            .arg(kOrange.red())
            .arg(kOrange.green())
            .arg(kOrange.blue())
            .arg(12 * 255 / 100));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    QLabel *title = ScreenStyle::label(nullptr, ScreenStyle::TextRole::Headline, ScreenStyle::Tone::Warning, true);
    title->setObjectName(QStringLiteral("guideTitle"));
    title->setText(t(needsRetoggle ? u"ax.retoggleTitle" : u"ax.title"));
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel *bodyText = markdown(t(needsRetoggle ? u"ax.retoggleBody" : u"ax.body"));
    bodyText->setObjectName(QStringLiteral("guideBody"));
    column->addWidget(bodyText);
    QLabel *reinstall = markdown(t(u"ax.reinstall"), true);
    reinstall->setObjectName(QStringLiteral("guideReinstall"));
    QFont small = reinstall->font();
    // Relative to the label's own size: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    reinstall->setFont(small);
    column->addWidget(reinstall);
    auto *steps = new QVBoxLayout;
    steps->setSpacing(6);
    // The step numbers follow the interface language's locale, not the system's, to match the text
    // beside them.
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    int number = 0;
    for (const char16_t *key : {u"ax.step1", u"ax.step2", u"ax.step3", u"ax.step4"}) {
        auto *row = new QHBoxLayout;
        QLabel *index = body(locale.toString(++number) + QLatin1Char('.'), true);
        // The fixed width leaves the rest of the row to the step's text.
        index->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(index, 0, Qt::AlignTop);
        row->addWidget(markdown(t(key), true), 1);
        steps->addLayout(row);
    }
    column->addLayout(steps);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(
        button(t(u"ax.openSettings"), QStringLiteral("guideOpenSettings"), std::move(onOpenSettings), true));
    buttons->addWidget(button(t(u"ax.checkAgain"), QStringLiteral("guideCheckAgain"), std::move(onRecheck)));
    // Takes up the spare width, so that the buttons stay together at the leading edge.
    buttons->addStretch();
    column->addLayout(buttons);
}

} // namespace murmela

#include "moc_AccessibilityGuideView.cpp"
