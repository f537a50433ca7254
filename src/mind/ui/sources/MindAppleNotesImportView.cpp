#include "mind/ui/sources/MindAppleNotesImportView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "mind/MindHost.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/ingest/MindAppleNotesExporter.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

MindAppleNotesImportView::MindAppleNotesImportView(
    QString notebookID, MindIntegrationBindings &bindings, MindAppleNotesExporter *exporter, QWidget *parent)
    : MindIntegrationCard(parent)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_exporter(exporter ? *exporter : MindAppleNotesExporter::platform())
    , m_import(new QPushButton(integrationText(u"mind.appleNotes.import")))
{
    setObjectName(QStringLiteral("mindAppleNotesImportView"));
    title()->setText(integrationText(u"mind.appleNotes.sectionTitle"));
    body()->addWidget(integrationCaption(integrationText(u"mind.appleNotes.hint")));
    m_import->setObjectName(QStringLiteral("mindAppleNotesImport"));
    body()->addWidget(m_import, 0, Qt::AlignLeft);
    connect(m_import, &QPushButton::clicked, this,
        [this] { detach(importNotes(), QStringLiteral("Mind notes application import")); });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindAppleNotesImportView::update);
    update();
}

void MindAppleNotesImportView::update()
{
    m_import->setEnabled(!m_bindings.busy());
}

QCoro::Task<void> MindAppleNotesImportView::importNotes()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    QList<MindClient::AppleNotesItem> items;
    try {
        items = m_exporter.exportRecent(kNoteLimit);
    } catch (const std::exception &error) {
        m_bindings.setErrorMessage(mindFailureText(error, QStringLiteral("Mind notes import")));
        co_return;
    }
    if (items.isEmpty()) {
        m_bindings.setErrorMessage(integrationText(u"mind.appleNotes.empty"));
        co_return;
    }
    QCoro::Task<QList<MindClient::Source>> importing
        = MindClient::importAppleNotes(context->baseURL, context->token, m_notebookID, items);
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(importing));
    if (!(co_await std::move(pendingMindAttempt)) || !guard)
        co_return;
    m_bindings.setErrorMessage(std::nullopt);
    auto pendingComplete = m_bindings.complete();
    co_await std::move(pendingComplete);
}

} // namespace murmela

#include "moc_MindAppleNotesImportView.cpp"
