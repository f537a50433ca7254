#include "mind/ui/sources/MindObsidianImportView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "mind/MindHost.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

MindObsidianImportView::MindObsidianImportView(
    QString notebookID, QString notebookTitle, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent)
    , m_notebookID(std::move(notebookID))
    , m_notebookTitle(std::move(notebookTitle))
    , m_bindings(bindings)
    , m_chooseButton(new QPushButton(integrationText(u"mind.obsidian.chooseVault")))
    , m_sync(new QPushButton(integrationText(u"mind.obsidian.syncNow")))
    , m_path(integrationCaption({}, true))
    , m_lastSync(integrationCaption({}, true))
{
    setObjectName(QStringLiteral("mindObsidianImportView"));
    title()->setText(integrationText(u"mind.obsidian.sectionTitle"));
    auto *buttons = new QHBoxLayout;
    m_chooseButton->setObjectName(QStringLiteral("mindObsidianChoose"));
    m_sync->setObjectName(QStringLiteral("mindObsidianSync"));
    buttons->addWidget(m_chooseButton);
    buttons->addWidget(m_sync);
    buttons->addStretch(1);
    body()->addLayout(buttons);
    m_path->setObjectName(QStringLiteral("mindObsidianPath"));
    m_path->setWordWrap(false);
    body()->addWidget(m_path);
    m_lastSync->setObjectName(QStringLiteral("mindObsidianLastSync"));
    body()->addWidget(m_lastSync);
    connect(m_chooseButton, &QPushButton::clicked, this, &MindObsidianImportView::chooseVault);
    connect(m_sync, &QPushButton::clicked, this, [this] { detach(syncVault(), QStringLiteral("Mind vault sync")); });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindObsidianImportView::update);
    connect(&m_watch, &MindObsidianVaultWatch::changed, this, &MindObsidianImportView::update);
    update();
}

void MindObsidianImportView::chooseVault()
{
    QPointer guard(this);
    m_choose(this, integrationText(u"mind.obsidian.chooseVault"), m_vault.value_or(QString()),
        [guard](const QString &vault) {
            if (guard)
                guard->useVault(vault);
        });
}

void MindObsidianImportView::useVault(const QString &vault)
{
    m_vault = vault;
    startWatch();
    update();
}

void MindObsidianImportView::startWatch()
{
    if (!m_vault)
        return;
    QPointer guard(this);
    // The same watcher for a new vault: notes it has seen unchanged are not sent again.
    m_watch.start(*m_vault, m_notebookID, m_interval, [guard] {
        if (guard)
            detach(guard->syncVault(), QStringLiteral("Mind vault sync"));
    });
}

void MindObsidianImportView::showEvent(QShowEvent *event)
{
    MindIntegrationCard::showEvent(event);
    if (m_vault && !m_watch.isRunning())
        startWatch();
}

void MindObsidianImportView::hideEvent(QHideEvent *event)
{
    MindIntegrationCard::hideEvent(event);
    // Off screen no timer runs; the known notes stay with the watcher.
    m_watch.stop();
}

void MindObsidianImportView::update()
{
    m_sync->setVisible(m_vault.has_value());
    m_sync->setEnabled(!m_bindings.busy());
    m_path->setVisible(m_vault.has_value());
    m_path->setText(m_vault.value_or(QString()));
    const std::optional<QDateTime> last = m_watch.lastSync();
    m_lastSync->setVisible(last.has_value());
    if (last) {
        const QLocale locale(toRaw(AppLanguageStore::shared().current()));
        m_lastSync->setText(
            integrationText(u"mind.obsidian.lastSync", {locale.toString(last->time(), QLocale::ShortFormat)}));
    }
}

QCoro::Task<void> MindObsidianImportView::syncVault()
{
    // A tick while another operation of the sheet runs waits for the next one: clearing the
    // shared busy flag at its end would re-enable the sheet under that operation.
    if (!m_vault || m_bindings.busy())
        co_return;
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context || m_bindings.busy())
        co_return;
    if (!m_watch.isRunning())
        startWatch();
    const MindBusyScope busy(m_bindings);
    auto pendingSync = m_watch.sync(context->baseURL, MindUploadTokens::fromHost(context->baseURL));
    const MindObsidianVaultWatch::SyncOutcome outcome = co_await std::move(pendingSync);
    if (!guard)
        co_return;
    // Notes too large to send are named each time, so the user knows what the notebook lacks,
    // also under a refused batch (nothing of which is booked: it goes again at the next sync).
    QStringList left;
    if (outcome.error)
        left.append(*outcome.error);
    for (const QString &note : outcome.tooLarge)
        left.append(FolderScan::overCapText(note, MindObsidianVaultWatch::kMaxNoteBytes));
    m_bindings.setErrorMessage(left.isEmpty() ? std::nullopt : std::optional(left.join(u'\n')));
    if (outcome.error)
        co_return;
    if (outcome.filesSent > 0) {
        auto pendingComplete = m_bindings.complete();
        co_await std::move(pendingComplete);
    }
}

} // namespace murmela

#include "moc_MindObsidianImportView.cpp"
