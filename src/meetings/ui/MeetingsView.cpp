/*
 * Lays out the meetings window, with the recorder's controls on the left and the local recordings
 * on the right, and passes the user's actions to MeetingsWindowModel or its recorder. The
 * constructor builds both panes before it connects the model and calls refresh(), because
 * refresh() uses their widgets without null checks. From then on the changed signal drives
 * refresh(), which copies the model's state into the widgets and brings the session rows up to
 * date. Other signals open the consent, prompt and detail dialogs, whose results go back to the
 * model. Showing and hiding the view call the model's appear() and disappear().
 */
#include "meetings/ui/MeetingsView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QHideEvent>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PickedButton.h"
#include "meetings/MeetingsText.h"
#include "foundation/ui/ScreenStyle.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/ui/MeetingConsentSheet.h"
#include "meetings/ui/MeetingDetailView.h"
#include "meetings/ui/MeetingLevelMeter.h"
#include "meetings/window/MeetingDetailModel.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "mind/MindHost.h"

namespace murmela {

using MeetingsText::filled;
using MeetingsText::t;

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

// Word wrap lets a long translation grow downwards; the left pane has no horizontal scroll bar to
// reach text that ran past its edge.
QLabel *wrapped(QWidget *parent, TextRole role, Tone tone, const char *name = nullptr)
{
    QLabel *label = ScreenStyle::label(parent, role, tone);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// The label is looked up once, when the button is made; refresh() does not set it again.
QPushButton *button(QWidget *parent, QStringView key, const char *name)
{
    auto *made = new QPushButton(t(key), parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

// Missing and empty text both hide the label, so it takes no room in its layout and callers can
// pass on the model's optional as it is.
void setLine(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value() && !text->isEmpty());
}

} // namespace

MeetingsView::MeetingsView(MeetingsWindowModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_open([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // The view owns the model from here on. The model has to exist before the panes are built,
    // since their slots reach it through m_model.
    m_model->setParent(this);
    setObjectName(QStringLiteral("meetings-view"));
    setMinimumSize(720, 480);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    // The recorder's pane scrolls instead of squeezing its clock when the window is short.
    auto *left = m_leftScroll = new QScrollArea(this);
    left->setObjectName(QStringLiteral("meetings-left-scroll"));
    left->setWidget(buildLeftPane());
    left->setWidgetResizable(true);
    left->setFrameShape(QFrame::NoFrame);
    left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget() switches on the pane's background fill, so the fill is switched off only after
    // that call; with both fills off, the window's own background shows through.
    left->viewport()->setAutoFillBackground(false);
    left->widget()->setAutoFillBackground(false);
    left->setMinimumWidth(280);
    left->setMaximumWidth(400);
    QWidget *right = buildRightPane();
    right->setMinimumWidth(360);
    split->addWidget(left);
    split->addWidget(right);
    // Only the right pane gets a stretch factor, and the left one is capped at 400, so extra width
    // goes to the list of recordings.
    split->setStretchFactor(1, 1);
    split->setSizes({400, 480});
    outer->addWidget(split);

    connect(m_model, &MeetingsWindowModel::changed, this, &MeetingsView::refresh);
    connect(m_model, &MeetingsWindowModel::consentRequested, this, &MeetingsView::showConsent);
    connect(m_model, &MeetingsWindowModel::zoomPromptRequested, this, &MeetingsView::showZoomPrompt);
    connect(m_model, &MeetingsWindowModel::detailRequested, this, &MeetingsView::showDetail);
    refresh();
}

MeetingsView::~MeetingsView() = default;

// Builds the form from top to bottom and wires its controls. The inputs get their values from the
// first refresh(), so a connection that also hears changes made by code must be guarded here or
// there.
QWidget *MeetingsView::buildLeftPane()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *title = ScreenStyle::label(pane, TextRole::Title2, Tone::Primary, true);
    title->setText(t(u"meetings.title"));
    QLabel *subtitle = wrapped(pane, TextRole::Caption, Tone::Secondary);
    subtitle->setText(t(u"meetings.subtitle"));
    m_usage = wrapped(pane, TextRole::Body, Tone::Primary, "meetings-usage");
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addWidget(m_usage);

    auto *group = new QGroupBox(t(u"meetings.newMeeting"), pane);
    auto *form = new QVBoxLayout(group);
    form->setSpacing(8);
    form->setContentsMargins(8, 8, 8, 8);
    m_titleField = new QLineEdit(group);
    m_titleField->setObjectName(QStringLiteral("meetings-title"));
    m_titleField->setPlaceholderText(t(u"meetings.titlePlaceholder"));
    form->addWidget(m_titleField);
    // Every change of the text, typed or set through accessibility.
    connect(m_titleField, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_model->recorder().setTitle(text); });

    auto *modeRow = new QHBoxLayout;
    QLabel *modeLabel = ScreenStyle::label(group, TextRole::Body);
    modeLabel->setText(t(u"meetings.captureMode"));
    modeRow->addWidget(modeLabel);
    m_modeGroup = new QButtonGroup(group);
    for (const auto &[key, mode, name] :
        {std::tuple {u"meetings.captureMic", MeetingCaptureMode::mic, "meetings-mode-mic"},
            std::tuple {u"meetings.captureSystemAudio", MeetingCaptureMode::systemAudio, "meetings-mode-system"}}) {
        QPushButton *choice = button(group, key, name);
        choice->setCheckable(true);
        // The enum value serves as the button's id here and as the index into m_modeButtons in
        // refresh(), so the list above has to follow the order of the enum's values, counted from
        // 0.
        m_modeGroup->addButton(choice, int(mode));
        m_modeButtons.append(choice);
        modeRow->addWidget(choice);
    }
    modeRow->addStretch();
    form->addLayout(modeRow);
    // An id equal to the model's mode stops here, so refresh() checking the button of the current
    // mode cannot set that mode again.
    onPicked(m_modeGroup, this, [this](int id) {
        if (MeetingCaptureMode(id) != m_model->captureMode())
            m_model->setCaptureMode(MeetingCaptureMode(id));
    });
    m_systemAudioHint = wrapped(group, TextRole::Caption2, Tone::Secondary);
    m_systemAudioHint->setText(t(u"meetings.systemAudioHint"));
    form->addWidget(m_systemAudioHint);

    m_keepLocal = new QCheckBox(t(u"meetings.keepLocal"), group);
    m_keepLocal->setObjectName(QStringLiteral("meetings-keep-local"));
    connect(m_keepLocal, &QCheckBox::toggled, this, [this](bool on) { m_model->setKeepLocal(on); });
    form->addWidget(m_keepLocal);
    m_keepLocalHint = wrapped(group, TextRole::Caption2, Tone::Secondary);
    m_keepLocalHint->setText(t(u"meetings.keepLocalHint"));
    form->addWidget(m_keepLocalHint);

    auto *languageRow = new QHBoxLayout;
    QLabel *languageLabel = ScreenStyle::label(group, TextRole::Body);
    languageLabel->setText(t(u"meetings.sttLanguage"));
    m_language = new QComboBox(group);
    m_language->setObjectName(QStringLiteral("meetings-language"));
    // The first entry carries an empty code. refresh() falls back to it, as index 0, when the
    // model's code is not in the list.
    m_language->addItem(MeetingSTTLanguages::displayName({}), QString());
    for (const QString &code : MeetingSTTLanguages::top20())
        m_language->addItem(MeetingSTTLanguages::displayName(code), code);
    connect(m_language, &QComboBox::activated, this,
        [this](int index) { m_model->setSttLanguage(m_language->itemData(index).toString()); });
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(m_language, 1);
    form->addLayout(languageRow);

    auto *promptRow = new QHBoxLayout;
    QLabel *promptLabel = ScreenStyle::label(group, TextRole::Caption);
    promptLabel->setText(QStringLiteral("Zoom / Teams prompt"));
    m_promptSetting = new QComboBox(group);
    m_promptSetting->setObjectName(QStringLiteral("meetings-prompt-setting"));
    // The data strings, not the labels, go to setSystemAudioPref() and are looked up again in
    // refresh(), so a label may change freely while "never" and "ask" have to match what the model
    // holds.
    m_promptSetting->addItem(t(u"meetings.zoomPromptNever"), QStringLiteral("never"));
    m_promptSetting->addItem(QStringLiteral("Ask when detected"), QStringLiteral("ask"));
    connect(m_promptSetting, &QComboBox::activated, this, [this](int index) {
        detach(m_model->setSystemAudioPref(m_promptSetting->itemData(index).toString()),
            QStringLiteral("meetings prompt setting"));
    });
    m_checkNow = new QPushButton(QStringLiteral("Check now"), group);
    m_checkNow->setObjectName(QStringLiteral("meetings-check-now"));
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_model->detectMeetingApp(true); });
    promptRow->addWidget(promptLabel);
    promptRow->addWidget(m_promptSetting, 1);
    promptRow->addWidget(m_checkNow);
    form->addLayout(promptRow);

    auto *plannedRow = new QHBoxLayout;
    QLabel *plannedLabel = ScreenStyle::label(group, TextRole::Caption);
    plannedLabel->setText(t(u"meetings.plannedMinutes"));
    m_planned = new QSlider(Qt::Horizontal, group);
    m_planned->setObjectName(QStringLiteral("meetings-planned"));
    m_planned->setRange(1, 36); // 5 to 180 minutes in steps of 5
    // Connected after setRange(), which moves the slider from 0 to its new minimum of 1 and would
    // otherwise write 5 planned minutes into the model. Step 12 stands for 60 minutes.
    connect(m_planned, &QSlider::valueChanged, this, [this](int step) { m_model->setPlannedMinutes(step * 5); });
    m_plannedValue = ScreenStyle::label(group, TextRole::Caption);
    m_plannedValue->setFont(QFont(QStringLiteral("monospace"), m_plannedValue->font().pointSize()));
    // A fixed width keeps the slider from changing its length as the number goes from one digit
    // (5) to three (180).
    m_plannedValue->setFixedWidth(28);
    m_plannedValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    plannedRow->addWidget(plannedLabel);
    plannedRow->addWidget(m_planned, 1);
    plannedRow->addWidget(m_plannedValue);
    form->addLayout(plannedRow);
    m_quota = wrapped(group, TextRole::Caption, Tone::Secondary, "meetings-quota");
    form->addWidget(m_quota);

    m_meter = new MeetingLevelMeter(group);
    m_meter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    form->addWidget(m_meter);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_start = button(group, u"meetings.start", "meetings-start");
    // This key can stay set for good, unlike those of Mark and Stop: the shortcut of a hidden
    // button does not fire, and refresh() hides Start while a recording is active.
    m_start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_pause = button(group, u"meetings.pause", "meetings-pause");
    m_resume = button(group, u"meetings.resume", "meetings-resume");
    m_mark = button(group, u"meetings.mark", "meetings-mark");
    m_stop = button(group, u"meetings.stop", "meetings-stop");
    m_cancel = button(group, u"meetings.cancel", "meetings-cancel");
    ScreenStyle::applyTone(m_cancel, Tone::Danger);
    m_refreshUsage = button(group, u"meetings.refreshUsage", "meetings-refresh-usage");
    // All six share one row, and refresh() shows those that fit the phase.
    for (QPushButton *control : {m_start, m_pause, m_resume, m_mark, m_stop, m_cancel})
        controls->addWidget(control);
    controls->addStretch();
    form->addLayout(controls);
    // On a line of its own, so that no language's labels squeeze the recorder's buttons.
    auto *refreshRow = new QHBoxLayout;
    refreshRow->addStretch();
    refreshRow->addWidget(m_refreshUsage);
    form->addLayout(refreshRow);
    connect(m_start, &QPushButton::clicked, this, [this] { m_model->requestStart(); });
    connect(m_pause, &QPushButton::clicked, this, [this] { m_model->recorder().pauseRecording(); });
    connect(m_resume, &QPushButton::clicked, this, [this] { m_model->recorder().resume(); });
    connect(m_mark, &QPushButton::clicked, this, [this] { m_model->recorder().addHighlight({}); });
    // The recorder is a parameter of the coroutine and not a capture: parameters are copied into
    // the coroutine's frame, while captures live in the lambda object, which is gone at the end of
    // this statement although the save may still be suspended.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        detach(
            [](MeetingRecorderController *recorder) -> QCoro::Task<void> {
                // What the save returns is not used here; refresh() shows the outcome from the
                // recorder's statusMessage() and lastError().
                auto saving = recorder->stopAndSave();
                co_await saving;
            }(&m_model->recorder()),
            QStringLiteral("meeting save"));
    });
    connect(m_cancel, &QPushButton::clicked, this, &MeetingsView::confirmDiscard);
    connect(m_refreshUsage, &QPushButton::clicked, this,
        [this] { detach(m_model->refreshUsage(), QStringLiteral("meetings usage")); });

    m_softWarn = wrapped(group, TextRole::Caption, Tone::Warning, "meetings-soft-warn");
    m_softWarn->setText(t(u"meetings.softWarn"));
    m_markersLive = wrapped(group, TextRole::Caption, Tone::Secondary, "meetings-markers-live");
    m_status = wrapped(group, TextRole::Caption, Tone::Secondary, "meetings-status");
    m_error = wrapped(group, TextRole::Caption, Tone::Danger, "meetings-error");
    for (QLabel *line : {m_softWarn, m_markersLive, m_status, m_error})
        form->addWidget(line);
    column->addWidget(group);

    m_outbox = wrapped(pane, TextRole::Caption, Tone::Warning, "meetings-outbox");
    column->addWidget(m_outbox);
    column->addStretch();
    return pane;
}

QWidget *MeetingsView::buildRightPane()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    QLabel *title = ScreenStyle::label(pane, TextRole::Headline, Tone::Primary, true);
    title->setText(t(u"meetings.localList"));
    QPushButton *reveal = button(pane, u"meetings.revealFolder", "meetings-reveal");
    // The folder goes through the same opener that showDetail() hands to the detail view for its
    // hub link.
    connect(
        reveal, &QPushButton::clicked, this, [this] { m_open(QUrl::fromLocalFile(MeetingAudioStore::directory())); });
    header->addWidget(title);
    header->addStretch();
    header->addWidget(reveal);
    column->addLayout(header);

    m_sessionsStack = new QStackedWidget(pane);
    QLabel *empty = ScreenStyle::label(pane, TextRole::Body, Tone::Secondary);
    empty->setObjectName(QStringLiteral("meetings-empty"));
    empty->setText(t(u"meetings.emptyLocal"));
    empty->setAlignment(Qt::AlignCenter);
    // Rows of plain widgets in a scroll area, not a list view's cells: a screen reader reaches
    // each row's texts and buttons, which a list view hides behind items without text.
    m_sessions = new QScrollArea(pane);
    m_sessions->setObjectName(QStringLiteral("meetings-sessions"));
    m_sessions->setWidgetResizable(true);
    m_sessions->setFrameShape(QFrame::StyledPanel);
    auto *rowsHost = new QWidget(m_sessions);
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The stretch stays the last item and pushes the rows to the top; refreshSessions() inserts
    // them in front of it.
    m_rows->addStretch();
    m_sessions->setWidget(rowsHost);
    // Page 0 is the notice and page 1 the list. refreshSessions() picks the page by these numbers,
    // so the two calls must keep their order.
    m_sessionsStack->addWidget(empty);
    m_sessionsStack->addWidget(m_sessions);
    column->addWidget(m_sessionsStack, 1);

    m_progress = new QProgressBar(pane);
    m_progress->setObjectName(QStringLiteral("meetings-progress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_uploading = wrapped(pane, TextRole::Caption, Tone::Secondary);
    m_uploading->setText(t(u"meetings.uploading"));
    column->addWidget(m_progress);
    column->addWidget(m_uploading);
    return pane;
}

// Runs at each changed signal, so each widget that can be shown is also hidden again when its
// reason is gone. What it writes into an input must not come back as an edit by the user: texts
// are compared first, the check box and the slider have their signals blocked, and the combo boxes
// are wired to activated, which setCurrentIndex() does not emit.
void MeetingsView::refresh()
{
    MeetingRecorderController &recorder = m_model->recorder();
    const bool active = recorder.isActive();
    const bool saving = recorder.isSaving();
    const auto phase = recorder.phase();

    if (const auto usage = m_model->usage()) {
        // Counts on remainingMinutes() having a value whenever usage() has one, since it is
        // dereferenced without a test.
        m_usage->setText(filled(u"meetings.minutesRemaining",
            {MeetingsWindowModel::formatNum(*m_model->remainingMinutes()),
                MeetingsWindowModel::formatNum(usage->minutes_limit)}));
        m_usage->setVisible(true);
        m_usage->setStyleSheet(
            QStringLiteral("QLabel { padding: 8px; border-radius: 8px; background: palette(alternate-base); }"));
    } else {
        // Takes off the box drawn for the usage figures, so that an error reads as plain text;
        // with neither figures nor an error, setLine() hides the label.
        m_usage->setStyleSheet({});
        setLine(m_usage, m_model->usageError());
    }

    // Written only when different: setText() would throw the cursor to the end while the user
    // types in the middle of the title.
    if (m_titleField->text() != recorder.title())
        m_titleField->setText(recorder.title());
    m_modeButtons.at(int(m_model->captureMode()))->setChecked(true);
    m_systemAudioHint->setVisible(m_model->captureMode() == MeetingCaptureMode::systemAudio);
    {
        const QSignalBlocker quiet(m_keepLocal);
        m_keepLocal->setChecked(m_model->keepLocal());
    }
    m_keepLocalHint->setVisible(m_model->keepLocal());
    // findData() gives -1 for a value that is not in the list, and max() turns that into the first
    // entry: the empty code here, "never" in the line below. Only the display falls back; the
    // model keeps its value.
    m_language->setCurrentIndex(std::max(0, m_language->findData(m_model->sttLanguage())));
    m_promptSetting->setCurrentIndex(std::max(0, m_promptSetting->findData(m_model->systemAudioPref())));
    {
        // The step is rounded down, so the slider must stay quiet: 47 minutes give step 9, and an
        // unblocked valueChanged would write 45 back into the model. The label beside it still
        // shows 47.
        const QSignalBlocker quiet(m_planned);
        m_planned->setValue(int(m_model->plannedMinutes() / 5));
    }
    m_plannedValue->setText(QString::number(int(m_model->plannedMinutes())));
    // The preview needs the remaining minutes to compare the plan with; without them the line is
    // hidden.
    if (const auto remaining = m_model->remainingMinutes())
        setLine(m_quota,
            filled(u"meetings.quotaPreview",
                {MeetingsWindowModel::formatNum(m_model->plannedMinutes()),
                    MeetingsWindowModel::formatNum(*remaining)}));
    else
        setLine(m_quota, std::nullopt);
    // These inputs prepare the next recording, so they are locked as long as one is active.
    for (QWidget *control : std::initializer_list<QWidget *> {m_titleField, m_keepLocal, m_language, m_promptSetting,
             m_checkNow, m_planned, m_modeButtons.at(0), m_modeButtons.at(1)})
        control->setEnabled(!active);

    // A stopped recording whose save runs or failed is held paused, but is no pause: nothing
    // resumes it.
    const bool stopped = saving || recorder.awaitsSave();
    // The order of the tests decides. Saving and a failed save are asked for before the paused
    // phase, which a stopped recording is still in, or both would read as a pause.
    const QString phaseText = phase == MeetingRecorderController::Phase::recording ? t(u"meetings.recording")
        : saving                                                                   ? t(u"meetings.phaseSaving")
        : recorder.awaitsSave()                                                    ? t(u"meetings.phaseNotSaved")
        : phase == MeetingRecorderController::Phase::paused                        ? t(u"meetings.paused")
                                                                                   : t(u"meetings.phaseIdle");
    m_meter->display(
        phase == MeetingRecorderController::Phase::recording, recorder.formattedElapsed(), phaseText, recorder.level());

    const bool recording = phase == MeetingRecorderController::Phase::recording;
    const bool paused = phase == MeetingRecorderController::Phase::paused;
    // Idle shows Start alone. An active recording shows Pause, Mark, Stop and Cancel, and a pause
    // swaps Pause for Resume. A stopped one leaves Stop and Cancel, so after a failed save Stop is
    // the button that calls stopAndSave() again.
    m_start->setVisible(!active);
    m_pause->setVisible(recording);
    m_resume->setVisible(paused && !stopped);
    m_mark->setVisible(active && !stopped);
    m_stop->setVisible(active);
    m_cancel->setVisible(active);
    // The keys of the recording's controls work while recording, not while paused.
    m_mark->setShortcut(recording ? QKeySequence(Qt::CTRL | Qt::Key_H) : QKeySequence());
    m_stop->setShortcut(recording ? QKeySequence(Qt::CTRL | Qt::Key_Return) : QKeySequence());
    // During a save the buttons that are visible stay in place but do not react, so neither a
    // second stop nor a discard can be begun from them.
    for (QPushButton *control : {m_pause, m_resume, m_mark, m_stop, m_cancel})
        control->setEnabled(!saving);
    m_refreshUsage->setEnabled(!active);

    m_softWarn->setVisible(recorder.softLimitReached());
    const int markers = int(recorder.liveMarkers().size());
    // No markers means no line at all, rather than a count of 0.
    setLine(m_markersLive,
        markers > 0 ? std::optional(filled(u"meetings.markersLive", {QString::number(markers)})) : std::nullopt);
    setLine(m_status, recorder.statusMessage());
    setLine(m_error, recorder.lastError());
    // A new outcome (saved, stopped, failed) is scrolled into view, so a loss cannot sit unseen
    // below the fold of a short window.
    const QString lines
        = recorder.statusMessage().value_or(QString()) + QChar(u'\n') + recorder.lastError().value_or(QString());
    // An unchanged pair is not scrolled to again, so the user can scroll away between refreshes.
    // The line break keeps the two texts apart: "x" moving from status to error turns "x\n" into
    // "\nx" and counts as new.
    if (lines != m_linesShown) {
        m_linesShown = lines;
        // An error goes before a status when both are set.
        QLabel *shown = recorder.lastError() ? m_error : m_status;
        // The label has only just been filled and shown, so the scroll waits for the event loop,
        // when the layout can have given it its place. With the view as context, the call is
        // dropped if the view is destroyed first.
        if (recorder.lastError() || recorder.statusMessage())
            QTimer::singleShot(0, this, [this, shown] { m_leftScroll->ensureWidgetVisible(shown, 0, 12); });
    }
    setLine(m_outbox,
        recorder.outboxPending() > 0
            ? std::optional(filled(u"meetings.outboxPending", {QString::number(recorder.outboxPending())}))
            : std::nullopt);

    refreshSessions();
    const bool uploading = m_model->uploadingID().has_value();
    m_progress->setVisible(uploading);
    m_uploading->setVisible(uploading);
    // The progress is taken as a fraction of 1, and int() cuts the decimals: 0.456 becomes 45.
    m_progress->setValue(int(m_model->uploadProgress() * 100));
}

// Builds all rows anew, in the order of sessions(), or leaves all of them as they are; no single
// row is updated in place. A value that a row shows and that can change has to be part of the
// signature, or the change will not appear.
void MeetingsView::refreshSessions()
{
    const QList<LocalMeetingSession> sessions = m_model->recorder().sessions();
    // Rows are made again only when what they show changed, not at every tick.
    QString signature = QString::number(m_model->uploadingID().has_value()) + QString::number(m_model->keepLocal());
    // uploadingID() and keepLocal() were put in first because they decide whether the Upload
    // buttons are enabled, although they belong to no session.
    for (const LocalMeetingSession &session : sessions)
        signature += session.id + session.uploadStatus + session.title + session.serverMeetingId.value_or(QString())
            + QString::number(session.markers.size());
    // With no sessions the signature still holds two digits such as "00", so it differs from an
    // empty one and the first call goes on to choose the page even for an empty list.
    if (signature == m_sessionsSignature)
        return;
    m_sessionsSignature = signature;
    // Later, not now: the press of a row's own button can be what changed the rows.
    for (QWidget *row : std::as_const(m_rowWidgets)) {
        // deleteLater() leaves the old row alive until the event loop runs, so it is taken out of
        // the layout and hidden at once; otherwise it could be seen together with the new rows.
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rowWidgets.clear();
    for (const LocalMeetingSession &session : sessions) {
        QWidget *row = sessionRow(session);
        // With the stretch alone count() is 1, so the first row goes to index 0; then count() is 2
        // and the second goes to 1, which keeps the order of the list.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.append(row);
    }
    m_sessionsStack->setCurrentIndex(sessions.isEmpty() ? 0 : 1);
}

// Makes one row: title and details on the left, at most one button on the right, and a line for
// each marker below. The caller puts it in the layout and keeps it in m_rowWidgets for removal.
QWidget *MeetingsView::sessionRow(const LocalMeetingSession &session)
{
    auto *row = new QFrame(m_sessions->widget());
    row->setObjectName(QStringLiteral("meetings-row-") + session.id);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = ScreenStyle::label(row, TextRole::Body);
    ScreenStyle::applyText(title, TextRole::Body, false, true);
    title->setText(session.title);
    QLabel *details = ScreenStyle::label(row, TextRole::Caption, Tone::Secondary);
    details->setObjectName(QStringLiteral("meetings-row-details"));
    details->setText(sessionDetails(session));
    texts->addWidget(title);
    texts->addWidget(details);
    line->addLayout(texts);
    line->addStretch();
    // An uploaded session offers Details only when it holds the service's id, because the meeting
    // is opened by that id; without one it has no button. Any other status, "queued" included,
    // gets Upload.
    if (session.uploadStatus == QLatin1String("uploaded")) {
        if (session.serverMeetingId && !session.serverMeetingId->isEmpty()) {
            auto *details = new QPushButton(QStringLiteral("Details"), row);
            details->setObjectName(QStringLiteral("meetings-row-open"));
            // `session` refers to an element of the caller's local list, which is gone by the time
            // a button is pressed, so the slots take copies: the id here, the whole session for
            // Upload.
            const QString id = *session.serverMeetingId;
            connect(details, &QPushButton::clicked, this, [this, id] { m_model->setDetailMeetingID(id); });
            line->addWidget(details, 0, Qt::AlignTop);
        }
    } else {
        QPushButton *upload = button(row, u"meetings.upload", "meetings-row-upload");
        // Disabled while any upload runs, so that no row starts a second one, and while recordings
        // are to be kept local. Both values are in the signature, so a change of either makes the
        // rows again.
        upload->setEnabled(!m_model->uploadingID() && !m_model->keepLocal());
        connect(upload, &QPushButton::clicked, this,
            [this, session] { detach(m_model->upload(session), QStringLiteral("meeting upload")); });
        line->addWidget(upload, 0, Qt::AlignTop);
    }
    column->addLayout(line);
    for (const MeetingHighlightMarker &marker : session.markers) {
        QLabel *mark = ScreenStyle::label(row, TextRole::Caption2, Tone::Secondary);
        mark->setObjectName(QStringLiteral("meetings-row-marker"));
        // A marker without a note shows the star and its time alone, with no dash left hanging.
        mark->setText(QStringLiteral("\u2605 ") + MeetingRecorderController::minutesSeconds(marker.atMS)
            + (marker.note.isEmpty() ? QString() : QStringLiteral(" \u2014 ") + marker.note));
        column->addWidget(mark);
    }
    return row;
}

// Only opens the sheet and returns; the answer arrives later in one of the two slots, and the
// model decides what follows from it.
void MeetingsView::showConsent()
{
    auto *sheet = new MeetingConsentSheet(m_model->captureMode(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The model and the sheet are both children of this view. The QPointer turns null when the
    // model is destroyed, so a slot that runs later does nothing.
    QPointer<MeetingsWindowModel> model(m_model);
    connect(sheet, &QDialog::accepted, this, [model] {
        if (model)
            model->acceptConsent();
    });
    connect(sheet, &QDialog::rejected, this, [model] {
        if (model)
            model->declineConsent();
    });
    // open() returns at once, unlike exec(), so whatever depends on the answer has to sit in the
    // slots above.
    sheet->open();
}

void MeetingsView::confirmDiscard()
{
    // Beside "Stop and save", one click must not throw the recording away.
    auto *ask = new QMessageBox(
        QMessageBox::Warning, t(u"meetings.discardTitle"), t(u"meetings.discardTitle"), QMessageBox::NoButton, this);
    ask->setInformativeText(t(u"meetings.discardBody"));
    ask->setObjectName(QStringLiteral("meetings-discard-confirm"));
    ask->setWindowModality(Qt::WindowModal);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *discard = ask->addButton(t(u"meetings.cancel"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("meetings-discard-yes"));
    QPushButton *keep = ask->addButton(t(u"meetings.discardKeep"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("meetings-discard-keep"));
    // Enter, pressed straight away, and Escape or closing the box all choose to keep the
    // recording, so discarding takes a deliberate step to the other button.
    ask->setDefaultButton(keep);
    ask->setEscapeButton(keep);
    QPointer<MeetingsWindowModel> model(m_model);
    // The button is recognised by its pointer, as buttons added with a text of their own have no
    // standard code to compare. Keeping needs no action: the recorder was not touched while the
    // question was open.
    connect(ask, &QMessageBox::buttonClicked, this, [model, discard](QAbstractButton *clicked) {
        if (model && clicked == discard)
            model->recorder().cancel();
    });
    ask->open();
}

// Joins duration, source and status with middle dots, and adds a fourth part for a recovered
// recording.
QString MeetingsView::sessionDetails(const LocalMeetingSession &session)
{
    // Any source other than "system_audio" reads as the microphone, and below any status other
    // than "uploaded" and "queued" reads as local, so an unknown value still gets a text.
    const QString source = session.source == QLatin1String("system_audio") ? t(u"meetings.captureSystemAudio")
                                                                           : t(u"meetings.captureMic");
    const QString status = session.uploadStatus == QLatin1String("uploaded") ? t(u"meetings.statusUploaded")
        : session.uploadStatus == QLatin1String("queued")                    ? t(u"meetings.statusQueued")
                                                                             : t(u"meetings.statusLocal");
    QStringList parts {MeetingRecorderController::minutesSeconds(session.durationMS), source, status};
    // An entry that does not say whether it was recovered counts as not recovered.
    if (session.recovered.value_or(false))
        parts.append(t(u"meetings.recovered"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

void MeetingsView::showZoomPrompt()
{
    // The name is read once, so title and body name the same application even if the model detects
    // another one while the prompt is open.
    const QString name = m_model->detectedAppName();
    const QString title = filled(u"meetings.zoomPromptTitle", {name});
    auto *prompt = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, this);
    prompt->setInformativeText(filled(u"meetings.zoomPromptBody", {name}));
    prompt->setObjectName(QStringLiteral("meetings-zoom-prompt"));
    prompt->setWindowModality(Qt::WindowModal);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *system = prompt->addButton(t(u"meetings.zoomPromptYes"), QMessageBox::AcceptRole);
    QPushButton *mic = prompt->addButton(t(u"meetings.zoomPromptMic"), QMessageBox::AcceptRole);
    QPushButton *never = prompt->addButton(t(u"meetings.zoomPromptNever"), QMessageBox::RejectRole);
    // Escape and closing the box press this button, so dismissing the prompt is passed on as the
    // answer never.
    prompt->setEscapeButton(never);
    QPointer<MeetingsWindowModel> model(m_model);
    // Two of the buttons share AcceptRole, so the role cannot tell them apart; the slot compares
    // pointers instead.
    connect(prompt, &QMessageBox::buttonClicked, this, [model, system, mic](QAbstractButton *clicked) {
        if (!model)
            return;
        // Whatever is neither of the two recording buttons counts as never.
        model->answerZoomPrompt(clicked == system ? MeetingsWindowModel::PromptAnswer::systemAudio
                : clicked == mic                  ? MeetingsWindowModel::PromptAnswer::mic
                                                  : MeetingsWindowModel::PromptAnswer::never);
    });
    prompt->open();
}

// Opens the dialog for one meeting. It gets a model of its own, separate from m_model, which it
// owns and which goes when the dialog closes.
void MeetingsView::showDetail(const QString &meetingID)
{
    // There may be no host installed; the model then gets an empty base URL and the dialog opens
    // all the same.
    const MindHost *host = MindHost::installed();
    auto *model = new MeetingDetailModel(meetingID, host ? host->apiBaseURL() : QString());
    m_detail = new MeetingDetailView(model, m_open, this);
    QPointer<MeetingsWindowModel> windowModel(m_model);
    // finished comes for an accepted and a rejected dialog alike, so however it is closed, the
    // window's model stops naming a meeting that is no longer shown.
    connect(m_detail, &QDialog::finished, this, [windowModel] {
        if (windowModel)
            windowModel->setDetailMeetingID(std::nullopt);
    });
    // open() does not block, so the load begins right after it, with the dialog already shown, and
    // its results reach the dialog through refresh().
    m_detail->open();
    m_detail->load();
}

// Spontaneous events are not left out here as they are in hideEvent(): a window restored after
// being minimised can call appear() again with no disappear() in between, so appear() has to bear
// repeated calls.
void MeetingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

// A spontaneous hide comes from the window system, as when minimising; hide() or close() from
// within the program gives one that is not, and only that kind reaches disappear().
void MeetingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window still records (the meeting is elsewhere on the screen); a closed one
    // is deleted, and its recorder saves what it holds as it goes.
    if (!event->spontaneous())
        m_model->disappear();
}

} // namespace murmela

#include "moc_MeetingsView.cpp"
