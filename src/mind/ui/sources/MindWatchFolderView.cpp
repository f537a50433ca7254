/*
 * Shows the folders watched for a notebook and lets the user register another or sync one at once.
 * A controller holds the watches; its change signal rebuilds the rows, while a change in the
 * shared bindings only switches buttons on or off. Each showing of the card loads the watches and
 * then starts periodic syncing, and hiding it stops that. The longer actions are coroutines that
 * may resume after the card is gone, so they check a guarded pointer before touching it again.
 */
#include "mind/ui/sources/MindWatchFolderView.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/TextContrast.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// A label on a capsule of its tone at 15 % over the card, its text the tone (a translucent one as
// it shows on the capsule) made readable on both.
// The colours are taken where it is shown: in the add-sources sheet the card is dark whatever the
// desktop, and the sheet's style sheet inks every label, so the badge states its own.
class CapsuleLabel final : public QLabel
{
public:
    // Only the tone is kept here. The capsule and text colours depend on what lies beneath, which
    // is unknown until the label has a parent.
    CapsuleLabel(const QString &text, QColor tone)
        : QLabel(text)
        , m_tone(std::move(tone))
    {
        setTextFormat(Qt::PlainText);
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    // Reacts to a new parent and to no other change: restyle() sets a style sheet, which sends
    // change events of its own, and answering those would call it again from within.
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::ParentChange)
            restyle();
    }

    // Restyles before the first paint, since the ground may have changed between being placed and
    // being shown.
    void showEvent(QShowEvent *event) override
    {
        restyle();
        QLabel::showEvent(event);
    }

    // The capsule is drawn first and the label's text over it. The painter must be ended before
    // the base class opens its own on the same widget.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    void restyle()
    {
        // What is drawn beneath: the card's fill, or the ground it stands on.
        const QColor ground = TextContrast::groundOf(parentWidget() ? *parentWidget() : *this);
        // Mixes each channel by hand into an opaque colour: a ground of 0.2 and a tone of 1.0 give
        // 0.17 + 0.15 = 0.32.
        m_fill = QColor::fromRgbF(ground.redF() * 0.85f + m_tone.redF() * 0.15f,
            ground.greenF() * 0.85f + m_tone.greenF() * 0.15f, ground.blueF() * 0.85f + m_tone.blueF() * 0.15f);
        const QString sheet
            = QStringLiteral("QLabel { color: %1; }")
                  .arg(MindColorContrast::readable({m_fill, ground}, TextContrast::over(m_tone, m_fill), 4.5)
                           .name(QColor::HexArgb));
        // Setting a style sheet makes Qt style the widget again, so an identical one is skipped.
        // The repaint below still runs, because the fill can change while the text colour stays
        // the same.
        if (sheet != styleSheet())
            setStyleSheet(sheet);
        update();
    }

    QColor m_tone;
    QColor m_fill;
};

// The two chains must test the states in the same order, as they pick the text and the tone of one
// badge. A state that is none of the three named gets the pending text in the secondary tone.
QLabel *statusBadge(const QWidget *host, const MindClient::SourceWatch &watch)
{
    using State = MindClient::SourceWatch::RunState;
    const State state = watch.runState();
    const QStringView key = state == State::Ok ? u"mind.watchFolder.statusOk"
        : state == State::Degraded             ? u"mind.watchFolder.statusDegraded"
        : state == State::Failed               ? u"mind.watchFolder.statusFailed"
                                               : u"mind.watchFolder.statusPending";
    const ScreenStyle::Tone tone = state == State::Ok ? ScreenStyle::Tone::Success
        : state == State::Degraded                    ? ScreenStyle::Tone::Warning
        : state == State::Failed                      ? ScreenStyle::Tone::Danger
                                                      : ScreenStyle::Tone::Secondary;
    auto *badge = new CapsuleLabel(integrationText(key), ScreenStyle::toneColor(host, tone));
    badge->setObjectName(QStringLiteral("mindWatchStatus"));
    QFont font = badge->font();
    font.setWeight(QFont::DemiBold);
    // Scaled from the label's own font: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    badge->setFont(font);
    return badge;
}

} // namespace

MindWatchFolderView::MindWatchFolderView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent, 10)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_controller(new MindFolderWatchController(this))
    , m_register(new QPushButton(integrationText(u"mind.watchFolder.register")))
    , m_empty(integrationCaption(integrationText(u"mind.watchFolder.empty")))
    , m_rows(new QVBoxLayout)
    , m_message(integrationCaption())
{
    setObjectName(QStringLiteral("mindWatchFolderView"));
    setMinimumWidth(440);
    title()->setText(integrationText(u"mind.watchFolder.title"));
    body()->addWidget(integrationCaption(integrationText(u"mind.watchFolder.subtitle")));
    m_register->setObjectName(QStringLiteral("mindWatchRegister"));
    m_register->setIcon(themedIcon(QStringLiteral("folder-new")));
    m_register->setDefault(true);
    body()->addWidget(m_register, 0, Qt::AlignLeft);
    m_empty->setObjectName(QStringLiteral("mindWatchEmpty"));
    body()->addWidget(m_empty);
    m_rows->setSpacing(8);
    body()->addLayout(m_rows);
    m_message->setObjectName(QStringLiteral("mindWatchMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(m_message);

    // The controller asks for a folder through this callback while it registers one, so the dialog
    // stays with the card. The controller is the card's child, which keeps the captured pointer
    // from outliving its use there.
    m_controller->setFolderChooser([this] { return chooseFolder(); });
    connect(m_register, &QPushButton::clicked, this,
        [this] { detach(registerFolder(), QStringLiteral("Mind watched folder")); });
    // A change in the controller can add, remove or alter watches and needs new rows. The bindings
    // affect just the enabled state, so their signal takes the cheaper path.
    connect(m_controller, &MindFolderWatchController::changed, this, &MindWatchFolderView::rebuildRows);
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindWatchFolderView::update);
    rebuildRows();
}

MindWatchFolderView::~MindWatchFolderView() = default;

// Tries the ISO form with milliseconds first, then the one without; text that fits neither is
// returned as it came. Valid times are turned into local time: 10:00 in UTC reads 12:00 where the
// clock is two hours ahead.
QString MindWatchFolderView::formatWatchDate(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return text;
    // Follows the language chosen in the app, which may differ from the system's.
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    return locale.toString(time.toLocalTime(), QLocale::ShortFormat);
}

// The flag keeps a second show event from loading twice. hideEvent() clears it, so the watches are
// loaded afresh when the card comes back.
void MindWatchFolderView::showEvent(QShowEvent *event)
{
    MindIntegrationCard::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    detach(start(), QStringLiteral("Mind watched folders"));
}

void MindWatchFolderView::hideEvent(QHideEvent *event)
{
    MindIntegrationCard::hideEvent(event);
    // Periodic runs only while the folders are on screen.
    m_controller->stopBackgroundSync();
    // This also reaches a start() that is still waiting for its load: it finds the flag cleared
    // and does not begin syncing.
    m_started = false;
}

QCoro::Task<void> MindWatchFolderView::start()
{
    QPointer guard(this);
    auto pendingLoad = m_controller->load(m_notebookID);
    co_await std::move(pendingLoad);
    // Checked after the wait, because the card may have been hidden or destroyed while the watches
    // were loading.
    if (guard && m_started)
        m_controller->startBackgroundSync(m_notebookID, MindFolderWatchController::kViewIntervalSeconds);
}

QCoro::Task<std::optional<QString>> MindWatchFolderView::chooseFolder()
{
    // The dialog is a child of the card and is deleted with it, possibly during the wait below, so
    // it is held by a guarded pointer and tested again afterwards.
    QPointer<QFileDialog> dialog = new QFileDialog(this, integrationText(u"mind.watchFolder.pickMessage"));
    mindSheetLook(dialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, integrationText(u"mind.watchFolder.register"));
    // open() returns at once and leaves the event loop running. The wait for the signal is set up
    // before control goes back to that loop, so the user's answer cannot be missed.
    dialog->open();
    auto pendingQCoro = qCoro(dialog.data(), &QFileDialog::finished);
    const int result = co_await std::move(pendingQCoro);
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first();
    // Deleted later because the coroutine may be resuming from within the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// The busy scope is a local of the coroutine and so lasts through its waits, the completion
// included. Success clears an earlier error before the host is told; a failure without a message
// leaves the error line as it was.
QCoro::Task<void> MindWatchFolderView::registerFolder()
{
    QPointer guard(this);
    const MindBusyScope busy(m_bindings);
    auto pendingRegisterFolder = m_controller->registerFolder(m_notebookID);
    const bool registered = co_await std::move(pendingRegisterFolder);
    // The members used below belong to the card, which may have been destroyed during the
    // registration.
    if (!guard)
        co_return;
    if (registered) {
        m_bindings.setErrorMessage(std::nullopt);
        auto pendingComplete = m_bindings.complete();
        co_await std::move(pendingComplete);
    } else if (!m_bindings.errorMessage() && m_controller->lastSyncMessage()) {
        // An error the host already shows stays.
        m_bindings.setErrorMessage(m_controller->lastSyncMessage());
    }
}

// The watch is taken by value, so the copy in the coroutine's frame outlives the row it came from,
// which a rebuild may remove in the meantime. Completion is reported whatever the sync came to;
// its message reaches the card through rebuildRows().
QCoro::Task<void> MindWatchFolderView::syncNow(MindClient::SourceWatch watch)
{
    QPointer guard(this);
    const MindBusyScope busy(m_bindings);
    auto pendingSyncWatch = m_controller->syncWatch(std::move(watch), m_notebookID);
    co_await std::move(pendingSyncWatch);
    if (guard) {
        auto pendingComplete = m_bindings.complete();
        co_await std::move(pendingComplete);
    }
}

// Hides QWidget::update() and sets button states, without a rebuild.
void MindWatchFolderView::update()
{
    const bool busy = m_bindings.busy();
    m_register->setEnabled(!busy);
    const std::optional<QString> syncing = m_controller->syncingWatchID();
    // The buttons are found by object name, so the name given in rebuildRows() must match. When no
    // sync runs, the optional is empty and differs from any id, which leaves the buttons to the
    // busy flag.
    for (QPushButton *button : findChildren<QPushButton *>(QStringLiteral("mindWatchSyncNow")))
        button->setEnabled(!busy && button->property("watchID").toString() != syncing);
}

// Builds the whole list again from the controller's current watches.
void MindWatchFolderView::rebuildRows()
{
    // A rebuild can start from a click on a button in one of these rows, so they must not be
    // destroyed on the spot.
    clearRowsLater(m_rows);
    const QList<MindClient::SourceWatch> watches = m_controller->folderWatches();
    m_empty->setVisible(watches.isEmpty());
    const std::optional<QString> syncing = m_controller->syncingWatchID();
    for (const MindClient::SourceWatch &watch : watches) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("mindWatchRow"));
        row->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *target = plainLabel(watch.target_uri);
        target->setObjectName(QStringLiteral("mindWatchTarget"));
        QFont medium = target->font();
        medium.setWeight(QFont::Medium);
        target->setFont(medium);
        target->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(target, 1);
        // The badge has no parent yet; it works out its colours once the layouts place it in the
        // row.
        top->addWidget(statusBadge(this, watch));
        column->addLayout(top);
        // The cadence is always listed; the last run comes before it once there has been one.
        QStringList facts;
        if (watch.last_run_at && !watch.last_run_at->isEmpty())
            facts.append(integrationText(u"mind.watchFolder.lastRun", {formatWatchDate(*watch.last_run_at)}));
        facts.append(integrationText(u"mind.watchFolder.cadence", {watch.cadence}));
        QLabel *line = integrationCaption(facts.join(QStringLiteral("   ")), true);
        line->setObjectName(QStringLiteral("mindWatchFacts"));
        column->addWidget(line);
        if (watch.last_error && !watch.last_error->isEmpty()) {
            auto *error = plainLabel(*watch.last_error);
            error->setObjectName(QStringLiteral("mindWatchError"));
            error->setWordWrap(true);
            // Keeps the message to two lines and a small margin, 34 pixels at a line spacing of
            // 16, so one long error cannot stretch the card.
            error->setMaximumHeight(error->fontMetrics().lineSpacing() * 2 + 2);
            ScreenStyle::applyTone(error, ScreenStyle::Tone::Danger);
            column->addWidget(error);
        }
        auto *buttons = new QHBoxLayout;
        auto *sync = new QPushButton(integrationText(u"mind.watchFolder.syncNow"));
        sync->setObjectName(QStringLiteral("mindWatchSyncNow"));
        // update() reads this id back to tell which button belongs to the running sync.
        sync->setProperty("watchID", watch.id);
        connect(sync, &QPushButton::clicked, this,
            [this, watch] { detach(syncNow(watch), QStringLiteral("Mind watched folder sync")); });
        buttons->addWidget(sync);
        // The busy indicator appears in the row of the watch being synced and in no other.
        if (syncing == watch.id) {
            auto *progress = new QProgressBar;
            progress->setObjectName(QStringLiteral("mindWatchProgress"));
            progress->setRange(0, 0);
            progress->setMaximumWidth(80);
            progress->setTextVisible(false);
            buttons->addWidget(progress);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
        m_rows->addWidget(row);
    }
    const std::optional<QString> message = m_controller->lastSyncMessage();
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    // New buttons start out enabled, so the busy and syncing states have to be applied to them
    // here.
    update();
}

} // namespace murmela

#include "moc_MindWatchFolderView.cpp"
