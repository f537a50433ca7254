/*
 * Shows who has access to a notebook and lets its owner change the mode, add members and remove
 * them. load() fetches the access list and the team, save() sends the mode with the whole list,
 * and both redraw through update(), which rebuilds the rows from m_items. An edit changes the
 * local state first and is saved afterwards; a failed save loads the server's list again. Edits
 * need m_loaded, so that a list which never arrived is not written back. Requests are coroutines
 * that can outlast the widget or the shown notebook, so they check both after waiting.
 */
#include "mind/ui/library/MindNotebookACLView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindCallOutcome.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString aclText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Everything but the exact word "restricted" counts as "team", an empty or unknown mode included,
// so a server's answer fits one of the picker's two entries.
QString normalisedMode(const QString &mode)
{
    return mode == u"restricted" ? QStringLiteral("restricted") : QStringLiteral("team");
}

// A missing or empty name falls back to the email, and a missing email to the user id.
QString entryName(const MindClient::NotebookACLEntry &entry)
{
    if (entry.name && !entry.name->isEmpty())
        return *entry.name;
    return entry.email.value_or(entry.user_id);
}

} // namespace

QString MindNotebookACLRoleLabel::label(const QString &role)
{
    if (role == u"viewer")
        return aclText(u"mind.aclRoleView");
    if (role == u"editor")
        return aclText(u"mind.aclRoleEdit");
    if (role == u"owner")
        return aclText(u"mind.aclRoleOwner");
    if (role == u"commenter")
        return aclText(u"mind.aclRoleComment");
    // A role unknown here is shown by its raw word.
    return role;
}

// Sends no request: the first load waits for showEvent() or setNotebook(). The closing update()
// brings the widgets in line with the still empty state.
MindNotebookACLView::MindNotebookACLView(QString notebookID, std::optional<QString> initialRole, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_initialRole(std::move(initialRole))
    , m_badge(plainLabel())
    , m_errorLabel(plainLabel())
    , m_retry(new QPushButton(aclText(u"common.retry")))
    , m_ownerPart(new QWidget)
    , m_mode(new QComboBox)
    , m_empty(plainLabel(aclText(u"mind.aclEmpty")))
    , m_rows(new QVBoxLayout)
    , m_addRow(new QWidget)
    , m_addMember(new QComboBox)
    , m_addRole(new QComboBox)
    , m_add(new QPushButton(aclText(u"common.add")))
{
    setObjectName(QStringLiteral("mindNotebookACLView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = plainLabel(aclText(u"mind.aclTitle").toUpper());
    QFont bold = title->font();
    bold.setBold(true);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_badge->setObjectName(QStringLiteral("mindACLRoleBadge"));
    header->addWidget(m_badge);
    layout->addLayout(header);
    auto *hint = plainLabel(aclText(u"mind.aclHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *legend = plainLabel(aclText(u"mind.aclRoleLegend"));
    legend->setWordWrap(true);
    legend->setEnabled(false);
    layout->addWidget(legend);
    m_errorLabel->setObjectName(QStringLiteral("mindACLError"));
    ScreenStyle::applyTone(m_errorLabel, ScreenStyle::Tone::Danger);
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_errorLabel);
    m_retry->setObjectName(QStringLiteral("mindACLRetry"));
    // In a dialog a push button is an auto-default one, which Enter may press; this one answers
    // only when meant.
    m_retry->setAutoDefault(false);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    connect(m_retry, &QPushButton::clicked, this, [this] { detach(load(), QStringLiteral("Mind access list")); });

    auto *owner = new QVBoxLayout(m_ownerPart);
    owner->setContentsMargins(0, 0, 0, 0);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(plainLabel(aclText(u"mind.aclAccessMode")));
    m_mode->setObjectName(QStringLiteral("mindACLMode"));
    // The order counts: update() picks index 1 for "restricted" and 0 otherwise. The data word,
    // not the translated label, is what gets saved.
    m_mode->addItem(aclText(u"mind.aclModeTeam"), QStringLiteral("team"));
    m_mode->addItem(aclText(u"mind.aclModeRestricted"), QStringLiteral("restricted"));
    modeRow->addWidget(m_mode, 1);
    owner->addLayout(modeRow);
    m_empty->setEnabled(false);
    owner->addWidget(m_empty);
    owner->addLayout(m_rows);
    auto *add = new QHBoxLayout(m_addRow);
    add->setContentsMargins(0, 0, 0, 0);
    m_addMember->setObjectName(QStringLiteral("mindACLAddMember"));
    m_addRole->setObjectName(QStringLiteral("mindACLAddRole"));
    m_addRole->addItem(aclText(u"mind.aclViewer"), QStringLiteral("viewer"));
    m_addRole->addItem(aclText(u"mind.aclEditor"), QStringLiteral("editor"));
    m_addRole->setFixedWidth(100);
    m_add->setObjectName(QStringLiteral("mindACLAdd"));
    add->addWidget(plainLabel(aclText(u"mind.aclAddMember")));
    add->addWidget(m_addMember, 1);
    add->addWidget(m_addRole);
    add->addWidget(m_add);
    owner->addWidget(m_addRow);
    layout->addWidget(m_ownerPart);
    layout->addStretch(1);

    // Only the user's own pick writes: the picker also changes when a load shows another mode.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const QString mode = m_mode->itemData(index).toString();
        // Without a loaded list there is nothing to save the mode with, so update() puts the
        // picker back to m_accessMode.
        if (!m_loaded) {
            update();
            return;
        }
        // activated also fires when the entry already chosen is picked again.
        if (mode == m_accessMode)
            return;
        // Set ahead of the request, so that a redraw while it runs keeps the user's choice in the
        // picker.
        m_accessMode = mode;
        detach(save(mode, m_items), QStringLiteral("Mind access mode"));
    });
    connect(m_addMember, &QComboBox::currentIndexChanged, this, &MindNotebookACLView::update);
    connect(m_add, &QPushButton::clicked, this, &MindNotebookACLView::addMember);
    update();
}

void MindNotebookACLView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads; hiding and showing again keeps the list. If setNotebook() ran
    // before the first show, this starts a second load, and the load number makes the earlier one
    // drop out.
    if (!std::exchange(m_shownOnce, true))
        detach(load(), QStringLiteral("Mind access list"));
}

// The former notebook's entries, role and error go before the new load starts, so they are neither
// shown nor saved under the new id. m_members stays, since the team is fetched without a notebook
// id. The same id is ignored, even with another initial role.
void MindNotebookACLView::setNotebook(const QString &notebookID, const std::optional<QString> &initialRole)
{
    if (notebookID == m_notebookID)
        return;
    m_notebookID = notebookID;
    m_initialRole = initialRole;
    m_items.clear();
    m_myRole.clear();
    m_loaded = false;
    m_accessMode = QStringLiteral("team");
    m_error.reset();
    update();
    detach(load(), QStringLiteral("Mind access list"));
}

// Gives the team members not yet on the list: with A, B and C in the team and B listed, A and C
// remain. A member without a user id is left out, as no entry could refer to it.
QList<MindClient::TeamMember> MindNotebookACLView::availableMembers() const
{
    QList<MindClient::TeamMember> available;
    for (const MindClient::TeamMember &member : m_members) {
        const bool listed = std::any_of(
            m_items.cbegin(), m_items.cend(), [&member](const auto &entry) { return entry.user_id == member.user_id; });
        if (!member.user_id.isEmpty() && !listed)
            available.append(member);
    }
    return available;
}

QCoro::Task<void> MindNotebookACLView::load()
{
    QPointer guard(this);
    // Each load takes the next number. If load 3 starts while load 2 waits, load 2 finds
    // m_loadNumber at 3 on resuming and leaves the state to the newer one.
    const int number = ++m_loadNumber;
    const QString id = m_notebookID;
    auto pendingMindHostSession = mindHostSession();
    const auto session = co_await std::move(pendingMindHostSession);
    // `guard` is tested first: once the widget is gone, m_loadNumber must not be read.
    if (!guard || !session || number != m_loadNumber)
        co_return;
    m_busy = true;
    update();
    // Both requests run at once; the list is awaited first.
    auto aclTask = outcomeOf([&] { return MindClient::fetchNotebookACL(session->baseURL, session->token, id); });
    auto teamTask = outcomeOf([&] { return MindClient::fetchTeam(session->baseURL, session->token); });
    const auto acl = co_await std::move(aclTask);
    const auto team = co_await std::move(teamTask);
    // The answer of a notebook no longer shown is dropped.
    if (!guard || number != m_loadNumber)
        co_return;
    if (!acl) {
        // An empty or stale list must not be the base of the owner's next change.
        m_loaded = false;
        m_error = acl.failure;
        // A role known from an earlier answer is kept; the initial role only fills a gap.
        if (m_myRole.isEmpty())
            m_myRole = m_initialRole.value_or(QString());
        m_busy = false;
        update();
        co_return;
    }
    m_accessMode = normalisedMode(acl.value->access_mode);
    m_items = acl.value->items;
    m_loaded = true;
    m_myRole = !acl.value->my_role.isEmpty() ? acl.value->my_role : m_initialRole.value_or(QString());
    // A failed team request is not reported: the access list still shows, and the add picker keeps
    // the members it had.
    if (team)
        m_members = team.value->members;
    m_error.reset();
    m_busy = false;
    update();
}

// Mode and entries are taken by value, because the coroutine waits for the session before it uses
// them and m_items may change meanwhile.
QCoro::Task<void> MindNotebookACLView::save(QString mode, QList<MindClient::NotebookACLEntry> entries)
{
    // Only an owner whose list has loaded may write, since what is sent is the complete list and
    // not a single change.
    if (m_myRole != u"owner" || !m_loaded)
        co_return;
    QPointer guard(this);
    const QString id = m_notebookID;
    auto pendingMindHostSession = mindHostSession();
    const auto session = co_await std::move(pendingMindHostSession);
    if (!guard || !session)
        co_return;
    m_busy = true;
    update();
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::putNotebookACL(session->baseURL, session->token, id, mode, entries); });
    const auto saved = co_await std::move(pendingOutcomeOf);
    // An answer that belongs to another notebook would overwrite the list now shown.
    if (!guard || id != m_notebookID)
        co_return;
    if (saved) {
        m_accessMode = normalisedMode(saved.value->access_mode);
        m_items = saved.value->items;
        m_myRole = saved.value->my_role;
        m_error.reset();
    } else {
        auto pendingLoad = load();
        co_await std::move(pendingLoad);
        if (!guard)
            co_return;
        // Set after the reload, because a load that succeeds clears m_error and the reason for the
        // failed save would be lost.
        m_error = saved.failure;
    }
    m_busy = false;
    update();
}

void MindNotebookACLView::removeEntry(const QString &userID)
{
    if (!m_loaded)
        return;
    // The row goes before the server has agreed; if the save fails, the reload inside save()
    // replaces the local list.
    m_items.removeIf([&userID](const auto &entry) { return entry.user_id == userID; });
    update();
    detach(save(m_accessMode, m_items), QStringLiteral("Mind access remove"));
}

void MindNotebookACLView::addMember()
{
    const QString userID = m_addMember->currentData().toString();
    // The picker's first entry carries an empty id, so Add does nothing while no member is chosen.
    if (userID.isEmpty() || !m_loaded)
        return;
    MindClient::NotebookACLEntry entry;
    entry.user_id = userID;
    entry.role = m_addRole->currentData().toString();
    // Email and name come from the team list, so the new row can show a name before the server's
    // answer replaces the entries.
    for (const MindClient::TeamMember &member : m_members) {
        if (member.user_id == userID) {
            entry.email = member.email;
            entry.name = member.name;
            break;
        }
    }
    m_items.append(entry);
    // A change of index already runs update(), which refills the picker, so the id and the role
    // have to be read before this.
    m_addMember->setCurrentIndex(0);
    update();
    detach(save(m_accessMode, m_items), QStringLiteral("Mind access add"));
}

// Hides QWidget::update() within this class: a bare update() here rebuilds the contents from the
// members instead of asking for a repaint.
void MindNotebookACLView::update()
{
    const bool showBadge = !m_myRole.isEmpty() && m_myRole != u"owner";
    m_badge->setVisible(showBadge);
    m_badge->setText(
        AppLanguageStore::fillPlaceholders(aclText(u"mind.aclRole"), {MindNotebookACLRoleLabel::label(m_myRole)}));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // Offered only when the list itself is missing. After a failed save whose reload worked, the
    // error shows without it.
    m_retry->setVisible(!m_loaded && m_error.has_value());
    m_retry->setEnabled(!m_busy);
    m_ownerPart->setVisible(m_myRole == u"owner" && m_loaded);
    m_mode->setCurrentIndex(m_accessMode == u"restricted" ? 1 : 0);
    m_mode->setEnabled(!m_busy);
    m_empty->setVisible(m_items.isEmpty());

    // A row's button may be the one being clicked: its widgets go once the click is over.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            // Deleting a layout leaves its widgets alive, so each row is emptied before the row
            // goes.
            while (QLayoutItem *inner = row->takeAt(0)) {
                if (QWidget *widget = inner->widget()) {
                    // Hidden at once, as deleteLater() would leave it on screen until the event
                    // loop runs again.
                    widget->hide();
                    widget->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    for (const MindClient::NotebookACLEntry &entry : m_items) {
        auto *row = new QHBoxLayout;
        auto *name = plainLabel(entryName(entry) + QStringLiteral("\n") + MindNotebookACLRoleLabel::label(entry.role));
        row->addWidget(name, 1);
        auto *remove = new QPushButton(aclText(u"common.remove"));
        remove->setObjectName(QStringLiteral("mindACLRemove-") + entry.user_id);
        remove->setEnabled(!m_busy);
        connect(remove, &QPushButton::clicked, this, [this, id = entry.user_id] { removeEntry(id); });
        row->addWidget(remove);
        m_rows->addLayout(row);
    }

    const auto available = availableMembers();
    // Remembered by user id and not by index, because positions shift when a member joins or
    // leaves the access list.
    const QString picked = m_addMember->currentData().toString();
    // Refilling changes the current index, which is connected to update(); without the blocker
    // this function would call itself.
    const QSignalBlocker blocker(m_addMember);
    m_addMember->clear();
    m_addMember->addItem(aclText(u"mind.aclPickMember"), QString());
    for (const MindClient::TeamMember &member : available) {
        m_addMember->addItem(member.name.isEmpty() ? member.email : member.name, member.user_id);
        if (member.user_id == picked)
            m_addMember->setCurrentIndex(m_addMember->count() - 1);
    }
    m_addRow->setVisible(!available.isEmpty());
    // Read after the refill: if the picked member is no longer available, the picker stands on its
    // empty first entry and Add is disabled.
    m_add->setEnabled(!m_busy && !m_addMember->currentData().toString().isEmpty());
}

} // namespace murmela

#include "moc_MindNotebookACLView.cpp"
