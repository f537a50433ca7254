/*
 * Builds the dialog that asks before a link from outside acts, and prepares the link's text for
 * display. The dialog opens without blocking, and the answer comes back through a callback that
 * both its closing and its destruction can trigger, whichever is first. Anything but a click on
 * the allow button counts as a refusal.
 */
#include "app/links/DeepLinkConfirmation.h"

#include <memory>
#include <utility>

#include <QMessageBox>
#include <QPushButton>

#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::t;

namespace {

// Counted in UTF-16 units, before control characters are written out.
constexpr qsizetype kShownTextLimit = 400;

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
    // A kind without a question of its own yields an empty text; one that newly needs confirmation
    // must get a case here.
    default:
        break;
    }
    return {};
}

bool isBidiControl(char32_t c)
{
    // The Arabic letter mark, the left-to-right and right-to-left marks, the embeddings and
    // overrides, and the isolates. All lie below U+10000, so testing one QChar at a time finds
    // each of them.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString shownLinkText(const QString &text)
{
    // The cut comes first, so the result can be longer than the limit: each control character
    // grows from one unit to eight, as U+061C becomes "[U+061C]", padded to four digits.
    const QString cut = text.size() <= kShownTextLimit ? text : text.left(kShownTextLimit) + QStringLiteral("…");
    QString shown;
    shown.reserve(cut.size());
    for (const QChar c : cut) {
        if (isBidiControl(c.unicode()))
            shown += QStringLiteral("[U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u']';
        else
            shown += c;
    }
    return shown;
}

QMessageBox *confirmDeepLink(const DeepLinkAction &action, std::function<void(bool allowed)> answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, t(u"deeplink.confirm.title"), question(action));
    box->setObjectName(QStringLiteral("deepLinkConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(t(u"deeplink.confirm.hint"));
    if (!action.text.isEmpty()) {
        // The text itself is what the user must judge: shown as plain text, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(question(action) + QStringLiteral("\n\n“") + shownLinkText(action.text) + QStringLiteral("”"));
    }
    QPushButton *allow = box->addButton(t(u"deeplink.confirm.allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allow"));
    QPushButton *cancel = box->addButton(t(u"deeplink.confirm.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter and Escape both refuse: agreeing takes a deliberate choice of the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Once, whichever way the dialog goes: the next question waits for this answer.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answered));
    // The function is emptied before it is called. After a click on allow, finished answers true;
    // the destruction that follows finds nothing left to call.
    const auto answer = [pending](bool allowed) {
        if (const std::function<void(bool)> call = std::exchange(*pending, nullptr))
            call(allowed);
    };
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer] { answer(box->clickedButton() == allow); });
    // Covers a box deleted without having finished; otherwise the caller would wait for an answer
    // for good.
    QObject::connect(box, &QObject::destroyed, [answer] { answer(false); });
    box->open();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace murmela
