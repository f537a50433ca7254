#include "mind/ui/MindView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/MindDetailPaneRouter.h"
#include "mind/ui/MindLibraryHomePane.h"
#include "mind/ui/MindNotebookWorkspacePane.h"
#include "mind/ui/MindPaneLayoutPreferences.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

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
    , m_outboxBanner(banner(QStringLiteral("mindOutboxBanner")))
    , m_layout(new MindPaneLayoutPreferences(nullptr, this))
    , m_router(nullptr)
    , m_chooseFiles(openFileDialog)
{
    m_model->setParent(this);
    m_router = new MindDetailPaneRouter(m_model, m_model->mindDetailCallbacks(), m_layout);
    setObjectName(QStringLiteral("mindView"));
    setMinimumSize(880, 560);
    m_router->workspace()->setPlaceholderSheet([this](const QString &name) { showPlaceholderSheet(name); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_outboxBanner);
    layout->addWidget(m_router, 1);

    connect(m_model, &MindWindowModel::changed, this, &MindView::refresh);
    refresh();
}

void MindView::setSignInHandler(std::function<void()> signIn)
{
    m_router->libraryHome()->setSignInHandler(std::move(signIn));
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
    return m_outboxBanner->isHidden() ? QString() : m_outboxBanner->text();
}

QString MindView::currentPane() const
{
    if (m_router->currentPane() == MindDetailPaneRouter::Pane::LibraryHome)
        return QStringLiteral("library");
    return m_model->notebookUnlocked() ? QStringLiteral("notebook") : QStringLiteral("locked");
}

QString MindView::placeholderSheet() const
{
    return m_sheet ? m_sheet->objectName() : QString();
}

void MindView::showPlaceholderSheet(
    const QString &name, std::function<void()> onClose, std::optional<SheetAction> action)
{
    if (m_sheet)
        return;
    m_sheet = new QDialog(this);
    m_sheet->setObjectName(name);
    m_sheet->setWindowTitle(name);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_sheet);
    auto *title = new QLabel(name);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumSize(360, 160);
    layout->addWidget(title);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, m_sheet, &QDialog::reject);
    if (action) {
        QPushButton *button = buttons->addButton(action->title, QDialogButtonBox::AcceptRole);
        button->setObjectName(QStringLiteral("mind-sheet-action"));
        QDialog *sheet = m_sheet;
        connect(button, &QPushButton::clicked, sheet, [sheet, run = action->run] {
            sheet->reject();
            run();
        });
    }
    layout->addWidget(buttons);
    QPointer<MindView> self(this);
    connect(m_sheet, &QDialog::finished, this, [self, onClose = std::move(onClose)] {
        if (!self)
            return;
        self->m_sheet = nullptr;
        if (onClose)
            onClose();
    });
    m_sheet->open();
}

void MindView::presentAddSources()
{
    if (!m_model->showAddSourcesSheet() || m_sheet)
        return;
    QPointer<MindWindowModel> model(m_model);
    MindPaneState *state = &m_router->state();
    const auto dismiss = [model, state] {
        if (!model)
            return;
        state->addSourcesInitialResearchQuery.clear();
        model->clearAddSourcesInitialValues();
        model->setShowAddSourcesSheet(false);
    };
    // Until the sheet's channels arrive, its files channel is the window's file chooser.
    showPlaceholderSheet(
        mindText(u"mind.addSources.button"), dismiss, SheetAction {mindText(u"mind.uploadFiles"), [model] {
                                                                       if (model)
                                                                           model->setShowFileImporter(true);
                                                                   }});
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
    m_outboxBanner->setText(
        AppLanguageStore::fillPlaceholders(mindText(u"mind.window.outboxPending"), {QString::number(pending)}));
    m_outboxBanner->setVisible(pending > 0);
    m_router->refresh();
    presentAddSources();
}

} // namespace murmela
