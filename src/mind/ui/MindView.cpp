#include "mind/ui/MindView.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The place of a pane that a later version fills: its name, centred in a framed box.
QWidget *placeholderPane(const QString &name, const QString &objectName, QWidget *extra = nullptr)
{
    auto *pane = new QFrame;
    pane->setObjectName(objectName);
    pane->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(pane);
    auto *title = new QLabel(name);
    title->setObjectName(QStringLiteral("paneName"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title, 0, Qt::AlignTop | Qt::AlignHCenter);
    if (extra)
        layout->addWidget(extra, 1);
    else
        layout->addStretch(1);
    return pane;
}

QLabel *banner(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setMargin(8);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::AlternateBase);
    label->hide();
    return label;
}

void openFileDialog(QWidget *parent, std::function<void(QStringList)> done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Either signal comes once: the choice, or nothing for a cancel.
    auto finish = std::make_shared<std::function<void(QStringList)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [finish](const QStringList &files) {
        if (auto run = std::exchange(*finish, nullptr))
            run(files);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [finish] {
        if (auto run = std::exchange(*finish, nullptr))
            run({});
    });
    dialog->open();
}

} // namespace

MindView::MindView(MindWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_outboxBanner(new CaptureOutboxBanner(CaptureOutboxKind::mind, 0, {}))
    , m_offlineBanner(banner(QStringLiteral("mindOfflineBanner")))
    , m_errorBanner(banner(QStringLiteral("mindErrorBanner")))
    , m_panes(new QStackedWidget)
    , m_library(new QListWidget)
    , m_notebookTitle(new QLabel)
    , m_sourceList(new QListWidget)
    , m_uploadProgress(new QLabel)
    , m_chooseFiles(openFileDialog)
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("mindView"));
    setMinimumSize(880, 560);

    m_library->setObjectName(QStringLiteral("mindLibraryList"));
    m_panes->addWidget(placeholderPane(text(u"mind.pane.library"), QStringLiteral("mindLibraryPane"), m_library));

    auto *lockedLabel = new QLabel(text(u"mind.window.locked"));
    lockedLabel->setAlignment(Qt::AlignCenter);
    lockedLabel->setWordWrap(true);
    m_lockedPane = placeholderPane(text(u"mind.pane.password"), QStringLiteral("mindPasswordPane"), lockedLabel);
    m_panes->addWidget(m_lockedPane);

    m_workspace = new QWidget;
    auto *workspace = new QVBoxLayout(m_workspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    QFont titleFont = m_notebookTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_notebookTitle->setFont(titleFont);
    auto *header = new QHBoxLayout;
    auto *back = new QPushButton(text(u"mind.pane.library"));
    back->setObjectName(QStringLiteral("mindBackToLibrary"));
    connect(back, &QPushButton::clicked, this, [this] { m_model->selectNotebook(std::nullopt); });
    header->addWidget(back);
    header->addWidget(m_notebookTitle, 1);
    m_uploadProgress->setObjectName(QStringLiteral("mindUploadProgress"));
    header->addWidget(m_uploadProgress);
    auto *addFiles = new QPushButton(text(u"mind.uploadFiles"));
    addFiles->setObjectName(QStringLiteral("mindUploadFiles"));
    connect(addFiles, &QPushButton::clicked, this, [this] { m_model->setShowFileImporter(true); });
    header->addWidget(addFiles);
    workspace->addLayout(header);
    auto *columns = new QHBoxLayout;
    m_sourceList->setObjectName(QStringLiteral("mindSourceList"));
    columns->addWidget(placeholderPane(text(u"mind.pane.sources"), QStringLiteral("mindSourcesPane"), m_sourceList), 1);
    columns->addWidget(placeholderPane(text(u"mind.pane.chat"), QStringLiteral("mindChatPane")), 2);
    columns->addWidget(placeholderPane(text(u"mind.pane.studio"), QStringLiteral("mindStudioPane")), 1);
    workspace->addLayout(columns, 1);
    m_panes->addWidget(m_workspace);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_outboxBanner);
    layout->addWidget(m_offlineBanner);
    layout->addWidget(m_errorBanner);
    layout->addWidget(m_panes, 1);

    connect(m_library, &QListWidget::itemActivated, this,
        [this](QListWidgetItem *item) { m_model->selectNotebook(item->data(Qt::UserRole).toString()); });
    connect(m_model, &MindWindowModel::changed, this, &MindView::refresh);
    connect(m_outboxBanner->retryButton(), &QPushButton::clicked, this,
        [this] { detach(m_model->retryOutbox(), QStringLiteral("Mind outbox retry")); });
    m_outboxBanner->setOnDiscard([this](const QString &id) { m_model->discardOutboxEntry(id); });
    refresh();
}

void MindView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_model->start();
    refresh();
}

QString MindView::outboxBannerText() const
{
    return m_outboxBanner->isHidden() ? QString() : m_outboxBanner->message();
}

QString MindView::currentPane() const
{
    if (m_panes->currentWidget() == m_lockedPane)
        return QStringLiteral("locked");
    if (m_panes->currentWidget() == m_workspace)
        return QStringLiteral("notebook");
    return QStringLiteral("library");
}

void MindView::presentFileImporter()
{
    if (m_importerOpen || !m_model->showFileImporter())
        return;
    m_importerOpen = true;
    QPointer<MindView> self(this);
    m_chooseFiles(this, [self](QStringList files) {
        if (!self)
            return;
        self->m_importerOpen = false;
        MindWindowModel *model = self->m_model;
        model->setShowFileImporter(false);
        // The files go to the notebook open when the choice is made; with none open they are dropped.
        const auto notebook = model->selectedID();
        if (!files.isEmpty() && notebook)
            detach(model->uploadFiles({files, std::nullopt}, *notebook), QStringLiteral("Mind file upload"));
    });
}

void MindView::refresh()
{
    presentFileImporter();
    const int pending = m_model->outboxPendingCount();
    m_outboxBanner->setCount(pending);
    QList<CaptureOutboxFailedEntry> failed;
    for (const MindOutboxEntry &entry : m_model->failedOutboxEntries())
        failed.append({entry.id, entry.text});
    m_outboxBanner->setFailedEntries(failed);
    m_outboxBanner->setVisible(pending > 0);

    const auto cachedAt = m_model->offlineCachedAt();
    m_offlineBanner->setVisible(m_model->showingOffline());
    if (cachedAt)
        m_offlineBanner->setText(AppLanguageStore::fillPlaceholders(
            text(u"mind.window.offline"), {QLocale().toString(cachedAt->toLocalTime(), QLocale::ShortFormat)}));

    const auto error = m_model->errorMessage();
    m_errorBanner->setVisible(error.has_value());
    m_errorBanner->setText(error.value_or(QString()));

    const QList<MindClient::Notebook> notebooks = m_model->notebooks();
    m_library->clear();
    for (const MindClient::Notebook &notebook : notebooks) {
        auto *item = new QListWidgetItem(notebook.title, m_library);
        item->setData(Qt::UserRole, notebook.id);
    }

    const auto notebook = m_model->selectedNotebook();
    if (!notebook) {
        m_panes->setCurrentIndex(0);
        return;
    }
    if (!m_model->notebookUnlocked()) {
        m_panes->setCurrentWidget(m_lockedPane);
        return;
    }
    m_notebookTitle->setText(notebook->title);
    m_uploadProgress->setVisible(m_model->uploadTotal() > 0);
    m_uploadProgress->setText(AppLanguageStore::fillPlaceholders(text(u"mind.uploadProgress"),
        {QString::number(m_model->uploadDone()), QString::number(m_model->uploadTotal())}));
    m_sourceList->clear();
    for (const MindClient::Source &source : m_model->sources())
        new QListWidgetItem(source.title.isEmpty() ? source.id : source.title, m_sourceList);
    m_panes->setCurrentWidget(m_workspace);
}

} // namespace murmela
