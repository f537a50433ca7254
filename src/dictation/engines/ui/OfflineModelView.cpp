/*
 * Shows the on-device model's state in a small panel and starts its download. The widgets hold no
 * state of their own: a click or a show only starts work in the manager, the manager's signals
 * lead back to refresh, and refresh writes every text and the button's state anew. A language
 * change takes the same path, so there is one place that decides what the panel shows.
 */
#include "dictation/engines/ui/OfflineModelView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "dictation/engines/ModelManager.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace

OfflineModelView::OfflineModelView(ModelManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager ? *manager : ModelManager::shared())
    , m_title(ScreenStyle::label(this, ScreenStyle::TextRole::Title3, ScreenStyle::Tone::Primary, true))
    , m_subtitle(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_statusTitle(plainLabel(this))
    , m_status(plainLabel(this))
    , m_error(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Danger))
    , m_download(new QPushButton(this))
    , m_modelInfo(ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(Grid::page, Grid::page, Grid::page, Grid::page);
    stack->setSpacing(Grid::margin);
    stack->addWidget(m_title);
    m_subtitle->setWordWrap(true);
    stack->addWidget(m_subtitle);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_statusTitle);
    ScreenStyle::applyText(m_status, ScreenStyle::TextRole::Body, false, true);
    statusRow->addWidget(m_status);
    statusRow->addStretch();
    stack->addLayout(statusRow);
    m_error->setWordWrap(true);
    stack->addWidget(m_error);
    stack->addWidget(m_download, 0, Qt::AlignLeft);
    m_modelInfo->setWordWrap(true);
    stack->addWidget(m_modelInfo);
    stack->addStretch();
    setFixedWidth(360);

    // The click touches no widget: the button's text and its disabled state follow from
    // isDownloadingChanged, whoever started the download.
    connect(m_download, &QPushButton::clicked, this,
        [this] { detach(m_manager.downloadOfflineModel(), QStringLiteral("on-device model download")); });
    connect(&m_manager, &ModelManager::stateChanged, this, &OfflineModelView::refresh);
    connect(&m_manager, &ModelManager::isDownloadingChanged, this, &OfflineModelView::refresh);
    connect(&m_manager, &ModelManager::lastErrorChanged, this, &OfflineModelView::refresh);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &OfflineModelView::refresh);
    // The labels have no text until this first call.
    refresh();
}

OfflineModelView::~OfflineModelView() = default;

void OfflineModelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The answer is not awaited here; the panel shows the state already known until stateChanged
    // brings the new one.
    detach(m_manager.refreshState(), QStringLiteral("on-device model state"));
}

void OfflineModelView::refresh()
{
    m_title->setText(t(u"offline.title"));
    m_subtitle->setText(t(u"offline.subtitle"));
    m_statusTitle->setText(t(u"offline.status"));
    m_status->setText(m_manager.localizedStatusLabel());
    const auto &error = m_manager.lastError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const bool downloading = m_manager.isDownloading();
    m_download->setText(t(downloading ? u"offline.downloading" : u"offline.download"));
    // Off during a download, so a second cannot be started from here, and off once the model is
    // ready. After a failed download it is on again, as long as the state is not ready.
    m_download->setEnabled(!downloading && !m_manager.state().isReady());
    const QString engine = m_manager.engineName();
    // With an engine name the label has two parts, the engine line and the general text below it;
    // without one, the general text alone.
    m_modelInfo->setText(engine.isEmpty() ? t(u"offline.modelInfo")
                                          : AppLanguageStore::fillPlaceholders(t(u"offline.engine"), {engine})
                + QLatin1Char('\n') + t(u"offline.modelInfo"));
}

} // namespace murmela

#include "moc_OfflineModelView.cpp"
