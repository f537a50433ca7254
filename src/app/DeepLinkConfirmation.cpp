/*
 * Builds the question box for a link action and hands the user's yes back through a callback. The
 * question follows from the action's kind, and the link's text, if it has one, is quoted beneath
 * it. The call returns while the box is still open, so the answer arrives later through the
 * button's signal.
 */
#include "app/DeepLinkConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

constexpr qsizetype kShownTextLimit = 400;

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QString question(const DeepLinkAction &action)
{
    switch (action.kind) {
    case DeepLinkAction::Kind::AskSelf:
        return t(u"deeplink.confirm.askSelf");
    case DeepLinkAction::Kind::SaveToMind:
        return t(u"deeplink.confirm.saveToMind");
    case DeepLinkAction::Kind::SaveNote:
        return t(u"deeplink.confirm.saveNote");
    case DeepLinkAction::Kind::RecordVoiceNote:
        return t(u"deeplink.confirm.recordVoiceNote");
    // Kinds without a question of their own give an empty string.
    default:
        break;
    }
    return {};
}

QString shown(const QString &text)
{
    // A text of 400 UTF-16 units is shown whole; one of 401 loses its last unit and gains the
    // ellipsis. Only the display is shortened, the action keeps its full text.
    if (text.size() <= kShownTextLimit)
        return text;
    return text.left(kShownTextLimit) + QStringLiteral("…");
}

} // namespace

QMessageBox *confirmDeepLink(const DeepLinkAction &action, std::function<void()> proceed)
{
    auto *box = new QMessageBox(QMessageBox::Question, t(u"deeplink.confirm.title"), question(action));
    box->setObjectName(QStringLiteral("deepLinkConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(t(u"deeplink.confirm.hint"));
    if (!action.text.isEmpty()) {
        // The text itself is what the user must judge: shown as plain text, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(question(action) + QStringLiteral("\n\n“") + shown(action.text) + QStringLiteral("”"));
    }
    QPushButton *allow = box->addButton(t(u"deeplink.confirm.allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allow"));
    QPushButton *cancel = box->addButton(t(u"deeplink.confirm.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter and Escape both lead to cancel, so going on takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(
        box, &QMessageBox::buttonClicked, box, [allow, proceed = std::move(proceed)](QAbstractButton *button) {
            if (button == allow && proceed)
                proceed();
        });
    box->open();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace murmela
