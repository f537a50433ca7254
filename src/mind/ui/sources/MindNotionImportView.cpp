/*
 * Lists the pages a typed token can reach and imports the chosen one into the notebook. Both
 * requests follow the same path: wait for the host session, hold the shared busy flag, run the
 * call through mindAttempt, then look whether the pane still exists before touching it. A
 * successful listing fills the picker and chooses the first page; a successful import runs the
 * shared completion. update derives the widgets' state from the token, the pages, the choice and
 * the busy flag.
 */
#include "mind/ui/sources/MindNotionImportView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "mind/MindHost.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "mind/client/MindClient.h"

namespace murmela {

MindNotionImportView::MindNotionImportView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_token(new QLineEdit)
    , m_list(new QPushButton(integrationText(u"mind.notion.listPages")))
    , m_import(new QPushButton(integrationText(u"mind.notion.importPage")))
    , m_picker(new QComboBox)
{
    setObjectName(QStringLiteral("mindNotionImportView"));
    title()->setText(integrationText(u"mind.notion.sectionTitle"));
    m_token->setObjectName(QStringLiteral("mindNotionToken"));
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setPlaceholderText(integrationText(u"mind.notion.tokenPlaceholder"));
    body()->addWidget(m_token);
    auto *buttons = new QHBoxLayout;
    m_list->setObjectName(QStringLiteral("mindNotionList"));
    m_import->setObjectName(QStringLiteral("mindNotionImport"));
    buttons->addWidget(m_list);
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    body()->addLayout(buttons);
    m_picker->setObjectName(QStringLiteral("mindNotionPicker"));
    body()->addWidget(m_picker);

    connect(m_token, &QLineEdit::textChanged, this, &MindNotionImportView::update);
    connect(m_list, &QPushButton::clicked, this, [this] { detach(loadPages(), QStringLiteral("Mind Notion pages")); });
    connect(m_import, &QPushButton::clicked, this, [this] {
        // The button is hidden without a choice, but the check is what keeps the dereference
        // valid.
        if (m_selected)
            detach(importPage(*m_selected), QStringLiteral("Mind Notion import"));
    });
    // activated is sent only for the user's own choice, so refilling the picker in update does not
    // come back here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // The first row, the prompt, carries no data: its invalid variant becomes no selection,
        // which hides the import button.
        const QVariant id = m_picker->itemData(index);
        setSelectedPageID(id.isValid() ? std::optional(id.toString()) : std::nullopt);
    });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindNotionImportView::update);
    update();
}

// The id is not compared with the listed pages. One that is not among them still shows the import
// button, while the picker stays on its prompt.
void MindNotionImportView::setSelectedPageID(const std::optional<QString> &id)
{
    m_selected = id;
    update();
}

void MindNotionImportView::update()
{
    const bool busy = m_bindings.busy();
    // A token of blanks counts as typed: the service says whether it is one.
    m_list->setEnabled(!busy && !m_token->text().isEmpty());
    m_import->setVisible(m_selected.has_value());
    m_import->setEnabled(!busy);
    m_picker->setVisible(!m_pages.isEmpty());
    // Refilled on each update, also for each letter of the token, so the current row must be
    // restored from m_selected. With the prompt in row 0, the second page is added as the third
    // item and selected as index 3 - 1 = 2.
    m_picker->clear();
    m_picker->addItem(integrationText(u"mind.notion.pickPage"));
    for (const MindClient::NotionPage &page : m_pages) {
        m_picker->addItem(page.title, page.id);
        if (m_selected == page.id)
            m_picker->setCurrentIndex(m_picker->count() - 1);
    }
}

QCoro::Task<void> MindNotionImportView::loadPages()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    // Taken only once the session is there, so the early return above never touches the flag. It
    // is released on each way out below, also when the request failed.
    const MindBusyScope busy(m_bindings);
    // The token is read now, while the pane is known to exist; after the next wait it may not.
    QCoro::Task<QList<MindClient::NotionPage>> listing
        = MindClient::listNotionPages(context->baseURL, context->token, m_token->text());
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(listing));
    std::optional<QList<MindClient::NotionPage>> pages = co_await std::move(pendingMindAttempt);
    // A failed listing keeps the pages and the choice shown before.
    if (!pages || !guard)
        co_return;
    m_pages = std::move(*pages);
    // Replaces any earlier choice: pages A and B select A, and an empty listing selects nothing,
    // which hides both picker and import button.
    m_selected = m_pages.isEmpty() ? std::nullopt : std::optional(m_pages.first().id);
    m_bindings.setErrorMessage(std::nullopt);
    update();
}

// The id is taken by value because the coroutine outlives the call that started it, and the
// selection may change meanwhile.
QCoro::Task<void> MindNotionImportView::importPage(QString pageID)
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    QCoro::Task<MindClient::Source> importing
        = MindClient::importNotionPage(context->baseURL, context->token, m_notebookID, m_token->text(), pageID);
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(importing));
    // The answer is awaited first and the guard read after it, so the guard tells whether the pane
    // outlived the request. On failure mindAttempt has already set the error text.
    if (!(co_await std::move(pendingMindAttempt)) || !guard)
        co_return;
    m_bindings.setErrorMessage(std::nullopt);
    // The busy scope is still open here, so the sheet stays blocked until the reload is done. The
    // reload may replace this pane, hence no member is used after the wait.
    auto pendingComplete = m_bindings.complete();
    co_await std::move(pendingComplete);
}

} // namespace murmela

#include "moc_MindNotionImportView.cpp"
