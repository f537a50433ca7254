/*
 * Builds one card per permission and keeps each in line with the model's flags. The constructor
 * creates the widgets once and stores those that vary in m_cards; from then on refresh() only
 * updates them, on each changed signal of the model. A card's button calls the model, and showing
 * the step asks the model to check again. Card texts, actions, flags and m_cards are matched by
 * index alone, so their order must stay microphone, accessibility, notifications.
 */
#include "foundation/ui/ScreenStyle.h"
#include "onboarding/ui/PermissionsPrimerView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/audio/MicrophoneDevices.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingWidgets.h"

namespace murmela {

using uitext::t;

namespace {

// The fixed part of a card. Titles and reasons are translation keys, looked up when the card is
// built.
struct CardText
{
    const char16_t *title;
    const char16_t *why;
    // Untranslated suffix of the object names: "Microphone" gives the card "permissionMicrophone"
    // and its button "openMicrophone".
    const char *name;
    const char *icon;
    const char16_t *action; // what the card's button does
};

// Linux grants no microphone: its button opens the input the recorder will use and says so.
const CardText kCards[] = {
    {u"main.mic", u"onboarding.permissions.whyMic", "Microphone", "status/audio-input-microphone-symbolic",
        u"onboarding.permissions.testMic"},
    {u"onboarding.accessibility", u"onboarding.permissions.whyAx", "Accessibility",
        "status/preferences-desktop-accessibility-symbolic", u"onboarding.error.openSettings"},
    {u"onboarding.permissions.notifications", u"onboarding.permissions.whyNotifications", "Notifications",
        "onboarding/bell", u"onboarding.error.openSettings"},
};

} // namespace

PermissionsPrimerView::PermissionsPrimerView(OnboardingModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("wizardPermissions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(OnboardingWidgets::headline(t(u"onboarding.step.permissions.title")));
    column->addWidget(OnboardingWidgets::caption(t(u"onboarding.step.permissions.subtitle")));
    // Same order as kCards. The lambdas hold the model by reference, so it must outlive the
    // buttons.
    const std::function<void()> actions[] = {
        [&model] { model.openMicrophone(); },
        [&model] { model.openAccessibility(); },
        [&model] { model.openNotifications(); },
    };
    for (int i = 0; i < 3; ++i) {
        const CardText &text = kCards[i];
        QFrame *card = OnboardingWidgets::tinted(palette().color(QPalette::WindowText), 8);
        card->setObjectName(QStringLiteral("permission") + QString::fromLatin1(text.name));
        // The frame's style sheet selects it by object name. Having been renamed, the card would
        // no longer match "#tinted" and would lose its tint, so the selector is rewritten to the
        // new name, such as "#permissionMicrophone".
        card->setStyleSheet(
            card->styleSheet().replace(QStringLiteral("#tinted"), QStringLiteral("#") + card->objectName()));
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(12, 12, 12, 12);
        inner->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *symbol = new QLabel;
        symbol->setFixedWidth(28);
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *titleRow = new QHBoxLayout;
        QLabel *title = OnboardingWidgets::body(t(text.title));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        titleRow->addWidget(title, 1);
        auto *status = new QLabel;
        status->setObjectName(QStringLiteral("status"));
        titleRow->addWidget(status);
        texts->addLayout(titleRow);
        texts->addWidget(OnboardingWidgets::caption(t(text.why)));
        // Each card gets this line, empty and hidden, but refresh() fills in the microphone's
        // only.
        QLabel *reason = OnboardingWidgets::caption({});
        reason->setObjectName(QStringLiteral("reason"));
        ScreenStyle::applyTone(reason, ScreenStyle::Tone::Warning);
        reason->hide();
        texts->addWidget(reason);
        row->addLayout(texts, 1);
        inner->addLayout(row);
        auto *buttons = new QHBoxLayout;
        QPushButton *open = OnboardingWidgets::button(
            t(text.action), QStringLiteral("open") + QString::fromLatin1(text.name), actions[i]);
        buttons->addWidget(open);
        buttons->addStretch();
        inner->addLayout(buttons);
        column->addWidget(card);
        // The order follows the fields of Card: symbol, status, button, reason. refresh() reads
        // these pointers, so every card must be stored before it first runs.
        m_cards[i] = {symbol, status, open, reason};
    }
    column->addStretch();
    connect(&model, &OnboardingModel::changed, this, &PermissionsPrimerView::refresh);
    refresh();
}

// Runs on each showing, so a permission changed while the step was hidden is looked up again.
void PermissionsPrimerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.refreshPermissions();
    // The start-up probe may not have reached the recorder's input (a monitor as the default).
    m_model.probeMicrophone();
}

// Brings all three cards to the model's present flags. It creates no widgets and may run as often
// as the model reports a change.
void PermissionsPrimerView::refresh()
{
    const bool granted[] = {m_model.micOK(), m_model.axOK(), m_model.notificationsOK()};
    for (int i = 0; i < 3; ++i) {
        Card &card = m_cards[i];
        // A granted permission needs no way to grant it; the button returns should the permission
        // be lost.
        card.button->setVisible(!granted[i]);
        card.status->setText(granted[i] ? QStringLiteral("✓") : QStringLiteral("○"));
        // The mark is a bare symbol, so assistive technology gets a word for the state instead.
        card.status->setAccessibleName(granted[i] ? QStringLiteral("granted") : QStringLiteral("missing"));
        // The colour is drawn into the pixmap, so a change of state needs a new one: the success
        // tone when granted, the highlight colour when missing.
        card.symbol->setPixmap(OnboardingWidgets::symbol(QString::fromLatin1(kCards[i].icon), 22,
            granted[i] ? ScreenStyle::toneColor(this, ScreenStyle::Tone::Success)
                       : palette().color(QPalette::Highlight)));
        ScreenStyle::applyTone(card.status, granted[i] ? ScreenStyle::Tone::Success : ScreenStyle::Tone::Secondary);
    }
    // A microphone that cannot be granted because no sound server answers says so.
    const bool noServer = !granted[0] && MicrophoneDevices::list().isEmpty() && !MicrophoneDevices::serverReachable();
    m_cards[0].reason->setVisible(noServer);
    m_cards[0].reason->setText(noServer ? MicrophoneDevices::noDeviceText() : QString());
}

} // namespace murmela

#include "moc_PermissionsPrimerView.cpp"
