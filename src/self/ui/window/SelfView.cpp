#include "self/ui/window/SelfView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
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
    m_model->setParent(this);
    if (m_player)
        m_player->setParent(this);
    setMinimumSize(880, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_outbox = new SelfCaptureOutboxBanner(
        [this] { detach(m_model->retryOutbox(), QStringLiteral("Self outbox retry")); }, this);
    auto *outboxRow = new QWidget(this);
    auto *outboxLayout = new QVBoxLayout(outboxRow);
    outboxLayout->setContentsMargins(10, 4, 10, 0);
    outboxLayout->addWidget(m_outbox);
    layout->addWidget(outboxRow);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_setup = new SelfSetupColumn(m_model);
    m_setup->setOpenPrivacySettings(actions.openPrivacySettings);
    auto *scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("self-setup-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_setup);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(300);
    m_chat = new SelfChatColumn(m_model, m_player, split);
    m_chat->setOpenPrivacySettings(actions.openPrivacySettings);
    m_chat->setAutoFillBackground(true);
    QPalette chatPalette = m_chat->palette();
    chatPalette.setColor(QPalette::Window, AppearanceStore::shared().palette().panelFill);
    m_chat->setPalette(chatPalette);
    split->addWidget(scroll);
    split->addWidget(m_chat);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({360, 680});
    layout->addWidget(split, 1);
    outboxRow->setVisible(false);
    connect(m_model, &SelfWindowModel::changed, this, [this, outboxRow] {
        outboxRow->setVisible(m_model->outboxPendingCount() >= 1);
        m_outbox->setCount(m_model->outboxPendingCount());
    });
    connect(m_model, &SelfWindowModel::pendingActionChanged, this, &SelfView::onPendingAction);
}

SelfView::~SelfView()
{
    NotificationCenter::shared().stopObserving(this);
}

void SelfView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    detach(m_model->start(), QStringLiteral("Self window start"));
}

void SelfView::onPendingAction()
{
    const std::optional<SelfAction> action = m_model->pendingAction();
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
    const SelfAction chosen = *action;
    connect(m_confirm, &QMessageBox::finished, this, [this, run, chosen](int) {
        QMessageBox *box = m_confirm;
        m_confirm = nullptr;
        const bool confirmed = box && box->clickedButton() == run;
        if (box)
            box->deleteLater();
        if (confirmed)
            detach(m_model->runAction(chosen), QStringLiteral("Self confirmed action"));
        else
            m_model->dismissPendingAction();
    });
    m_confirm->open();
}

} // namespace murmela

#include "moc_SelfView.cpp"
