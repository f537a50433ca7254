/*
 * Stacks a row of help links, the outbox banner and a splitter with the setup and chat columns in
 * one body widget. That body can be thrown away: a language change deletes it and builds another,
 * while the model, the player and the placed sections live on. The model's signals drive the rest:
 * one updates the banner's count, the other opens or closes the confirmation box. The box's answer
 * goes back to the model as a run or a dismissal.
 */
#include "self/ui/window/SelfView.h"

#include <map>

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "self/ui/chat/SelfChatColumn.h"
#include "self/ui/window/SelfBanners.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

SelfView::SelfView(SelfWindowModel *model, SelfChatTTSPlayer *player, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_player(player)
{
    setObjectName(QStringLiteral("self-view"));
    // The model and the player become children of the view, so they outlive each body and are
    // deleted with the view. The player may be null.
    m_model->setParent(this);
    if (m_player)
        m_player->setParent(this);
    setMinimumSize(880, 560);
    // Must be set before build(), which hands openPrivacySettings to both columns.
    m_actions = std::move(actions);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build();
    connect(m_model, &SelfWindowModel::changed, this, &SelfView::refresh);
    connect(m_model, &SelfWindowModel::pendingActionChanged, this, &SelfView::onPendingAction);
    // A new UI language builds the columns again; the state stays in the model.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &SelfView::build);
}

void SelfView::build()
{
    // The sections are taken out before m_body is deleted, or they would be deleted along with the
    // old column. On the first call m_setup is null and the map stays empty.
    std::map<SelfSetupSlot, QWidget *> placed;
    if (m_setup) {
        placed = m_setup->takeSections();
        delete m_body;
    }
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The help articles of the section, as the other windows' toolbars offer theirs.
    auto *help = new QWidget(m_body);
    help->setObjectName(QStringLiteral("self-help-links"));
    auto *helpLayout = new QHBoxLayout(help);
    helpLayout->setContentsMargins(10, 2, 10, 0);
    helpLayout->addStretch(1);
    const std::pair<const char *, const char16_t *> articles[] = {{"onboarding", u"self.help.onboarding"},
        {"why-empty", u"self.help.whyEmpty"}, {"capture-loop", u"self.help.captureLoop"}};
    for (const auto &[slug, key] : articles) {
        auto *link = new HelpArticleButton(QStringLiteral("self"), QString::fromLatin1(slug), help);
        link->setText(uitext::t(key));
        helpLayout->addWidget(link);
    }
    layout->addWidget(help);
    m_outbox = new SelfCaptureOutboxBanner(
        [this] { detach(m_model->retryOutbox(), QStringLiteral("Self outbox retry")); }, m_body);
    m_outboxRow = new QWidget(m_body);
    auto *outboxLayout = new QVBoxLayout(m_outboxRow);
    outboxLayout->setContentsMargins(10, 4, 10, 0);
    outboxLayout->addWidget(m_outbox);
    layout->addWidget(m_outboxRow);

    auto *split = new QSplitter(Qt::Horizontal, m_body);
    split->setChildrenCollapsible(false);
    m_setup = new SelfSetupColumn(m_model);
    m_setup->setOpenPrivacySettings(m_actions.openPrivacySettings);
    for (const auto &[slot, section] : placed)
        m_setup->placeSection(slot, section);
    auto *scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("self-setup-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_setup);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(300);
    m_chat = new SelfChatColumn(m_model, m_player, split);
    m_chat->setOpenPrivacySettings(m_actions.openPrivacySettings);
    // Without this the Window colour set below would not be painted.
    m_chat->setAutoFillBackground(true);
    QPalette chatPalette = m_chat->palette();
    chatPalette.setColor(QPalette::Window, AppearanceStore::shared().palette().panelFill);
    m_chat->setPalette(chatPalette);
    split->addWidget(scroll);
    split->addWidget(m_chat);
    // Extra width goes to the chat: a splitter widened by 200 pixels leaves the setup column as it
    // is and adds 200 to the chat.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({360, 680});
    layout->addWidget(split, 1);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(m_body);
    // The new banner has seen no changed signal yet, so its count is filled in here.
    refresh();
}

void SelfView::refresh()
{
    // The whole row is hidden at a count of 0, so its margins take no space either.
    m_outboxRow->setVisible(m_model->outboxPendingCount() >= 1);
    m_outbox->setCount(m_model->outboxPendingCount());
}

SelfView::~SelfView()
{
    NotificationCenter::shared().stopObserving(this);
}

void SelfView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide, but the model is started once only.
    if (m_started)
        return;
    m_started = true;
    detach(m_model->start(), QStringLiteral("Self window start"));
}

void SelfView::onPendingAction()
{
    const std::optional<SelfAction> action = m_model->pendingAction();
    // The model has withdrawn its action. Closing the box emits finished, so the handler below
    // cleans up as for a cancel.
    if (!action) {
        if (m_confirm)
            m_confirm->close();
        return;
    }
    if (m_confirm)
        m_confirm->deleteLater();
    m_confirm = new QMessageBox(QMessageBox::Question, uitext::t(u"self.companion.confirmAction"),
        uitext::t(u"self.companion.confirmBody"), QMessageBox::NoButton, this);
    m_confirm->setObjectName(QStringLiteral("self-confirm-action"));
    QPushButton *run = m_confirm->addButton(action->label, QMessageBox::AcceptRole);
    m_confirm->addButton(uitext::t(u"clipboard.cancel"), QMessageBox::RejectRole);
    // A copy, so that what runs is the action named on the button, even if the model's pending
    // action has changed since.
    const SelfAction chosen = *action;
    connect(m_confirm, &QMessageBox::finished, this, [this, run, chosen](int) {
        QMessageBox *box = m_confirm;
        // Cleared before the model is called, so a pendingActionChanged raised from there finds no
        // box to close.
        m_confirm = nullptr;
        // Only a click on the run button confirms; Cancel, Escape and a close from code all
        // dismiss.
        const bool confirmed = box && box->clickedButton() == run;
        if (box)
            box->deleteLater();
        if (confirmed)
            detach(m_model->runAction(chosen), QStringLiteral("Self confirmed action"));
        else
            m_model->dismissPendingAction();
    });
    // Returns at once; the answer arrives through finished.
    m_confirm->open();
}

} // namespace murmela

#include "moc_SelfView.cpp"
