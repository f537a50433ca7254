/*
 * Edits the repetition, channels and place of a reminder draft held by reference. A control's
 * handler writes to the draft and emits draftChanged; refresh() goes the other way and copies the
 * draft into the controls. The preset kinds derive their cron expression from the draft's date,
 * while the custom field has its own text in m_customCron. Turning the location on is
 * asynchronous: two flags, busy and unavailable, decide with the coordinates what the location box
 * shows until and after the answer.
 */
#include "notes/ui/editor/ReminderRecurrenceView.h"

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/reminders/ReminderLocationCapture.h"
#include "notes/ui/editor/NoteShownGuard.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

// The order here is the order of the combo box rows. The constructor adds one row per entry,
// retranslate() fills them by index, and refresh() and onRecurrenceActivated() convert between
// index and kind, so rows and entries must match one to one.
constexpr std::array kKinds {ReminderRecurrenceKind::once, ReminderRecurrenceKind::daily,
    ReminderRecurrenceKind::weekdays, ReminderRecurrenceKind::weekly, ReminderRecurrenceKind::monthly,
    ReminderRecurrenceKind::customCron};

const char16_t *labelKey(ReminderRecurrenceKind kind)
{
    switch (kind) {
    case ReminderRecurrenceKind::once:
        return u"reminders.recurrence.once";
    case ReminderRecurrenceKind::daily:
        return u"reminders.recurrence.daily";
    case ReminderRecurrenceKind::weekdays:
        return u"reminders.recurrence.weekdays";
    case ReminderRecurrenceKind::weekly:
        return u"reminders.recurrence.weekly";
    case ReminderRecurrenceKind::monthly:
        return u"reminders.recurrence.monthly";
    case ReminderRecurrenceKind::customCron:
        break;
    }
    return u"reminders.recurrence.custom";
}

// A stepper: the buttons and arrow keys move it, typing does not.
class RadiusStepper final : public QSpinBox
{
public:
    explicit RadiusStepper(QWidget *parent)
        : QSpinBox(parent)
    {
        // The buttons and arrow keys belong to the spin box and still work when its line edit is
        // read-only.
        lineEdit()->setReadOnly(true);
    }
};

QCheckBox *toggle(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// The controls are built without texts, which retranslate() supplies at the end, and the draft's
// values arrive with refresh() on the first show. The draft must outlive the view; the capture may
// be null, in which case turning the location on reports it as unavailable.
ReminderRecurrenceView::ReminderRecurrenceView(ReminderDraft &draft, ReminderLocationCapture *capture, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_capture(capture)
{
    using namespace ScreenStyle;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignTop);

    m_recurrenceTitle = label(this, TextRole::Body, Tone::Primary, true);
    m_recurrence = new QComboBox(this);
    m_recurrence->setObjectName(QStringLiteral("reminders.recurrence"));
    // Empty rows as places for the names, so that a language change can rename them without
    // touching the selection.
    for (int i = 0; i < int(kKinds.size()); ++i)
        m_recurrence->addItem(QString());
    m_customCronField = new QLineEdit(this);
    m_customCronField->setObjectName(QStringLiteral("reminders.recurrence.custom"));
    m_channelsTitle = label(this, TextRole::Body, Tone::Primary, true);
    m_notification = toggle(this, "reminders.channel.notification");
    m_email = toggle(this, "reminders.channel.email");
    m_self = toggle(this, "reminders.channel.self");
    m_location = toggle(this, "reminders.location.enable");

    m_locationBox = new QWidget(this);
    auto *place = new QVBoxLayout(m_locationBox);
    place->setContentsMargins(0, 0, 0, 0);
    m_locationHint = label(m_locationBox, TextRole::Caption, Tone::Secondary);
    m_locationHint->setWordWrap(true);
    m_locationProgress = new QProgressBar(m_locationBox);
    m_locationProgress->setObjectName(QStringLiteral("reminders.location.busy"));
    // An empty range makes the bar a moving busy indicator without a percentage.
    m_locationProgress->setRange(0, 0);
    m_locationProgress->setTextVisible(false);
    m_locationProgress->setMaximumSize(120, 8);
    m_coordinates = label(m_locationBox, TextRole::Caption2, Tone::Secondary);
    m_coordinates->setObjectName(QStringLiteral("reminders.location.coordinates"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_coordinates->font().pointSizeF());
    m_coordinates->setFont(mono);
    m_unavailable = label(m_locationBox, TextRole::Caption, Tone::Warning);
    m_unavailable->setObjectName(QStringLiteral("reminders.location.unavailable"));
    m_unavailable->setWordWrap(true);
    m_radius = new RadiusStepper(m_locationBox);
    m_radius->setObjectName(QStringLiteral("reminders.location.radius"));
    // The same bounds as the clamp in refresh(); change them together.
    m_radius->setRange(50, 1000);
    m_radius->setSingleStep(50);
    m_radius->setGroupSeparatorShown(true);
    // Leading-aligned at their own widths; the texts that wrap take the whole width.
    for (QWidget *widget :
        std::initializer_list<QWidget *> {m_locationHint, m_locationProgress, m_coordinates, m_unavailable, m_radius})
        place->addWidget(
            widget, 0, widget == m_locationHint || widget == m_unavailable ? Qt::Alignment() : Qt::AlignLeft);
    for (QWidget *widget : std::initializer_list<QWidget *> {m_recurrenceTitle, m_recurrence, m_customCronField,
             m_channelsTitle, m_notification, m_email, m_self, m_location})
        layout->addWidget(widget, 0, widget == m_customCronField ? Qt::Alignment() : Qt::AlignLeft);
    layout->addWidget(m_locationBox);

    // activated fires for a choice by the user, not for setCurrentIndex(), so showing a draft does
    // not rewrite its expression.
    connect(m_recurrence, &QComboBox::activated, this, &ReminderRecurrenceView::onRecurrenceActivated);
    // Every change of the text, typed or set through accessibility.
    connect(m_customCronField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // refresh() sets the field to m_customCron, which is equal here and so does not count as
        // an edit.
        if (text != m_customCron)
            onCustomCronEdited(text);
    });
    for (const auto &[box, channel] : {std::pair {m_notification, ReminderChannel::notification},
             {m_email, ReminderChannel::email}, {m_self, ReminderChannel::selfMessage}}) {
        // A copy for the lambdas, which run long after the loop's own variable is gone.
        const ReminderChannel each = channel;
        // The first lambda reads the channel's state from the draft, the second writes it there.
        onCheckedByUser(
            box, this, [this, each] { return m_draft.channels.contains(each); },
            [this, each](bool on) { setChannel(each, on); });
    }
    onCheckedByUser(
        m_location, this, [this] { return locationEnabled(); }, [this](bool on) { setLocationEnabled(on); });
    // valueChanged also fires for values set by code, which is why refresh() blocks the signals of
    // this box.
    connect(m_radius, &QSpinBox::valueChanged, this, &ReminderRecurrenceView::onRadiusChanged);
    connect(
        &AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &ReminderRecurrenceView::retranslate);

    retranslate();
}

ReminderRecurrenceView::~ReminderRecurrenceView() = default;

// Builds the five cron fields: minute, hour, day of month, month, day of week, in local time. For
// Wednesday the 15th at 09:30, weekdays gives "30 9 * * 1-5", weekly "30 9 * * 3" and monthly "30
// 9 15 * *". The remaining kinds share the daily form "30 9 * * *".
QString ReminderRecurrenceView::presetCron(ReminderRecurrenceKind kind, const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const QString minuteHour = QString::number(local.time().minute()) + u' ' + QString::number(local.time().hour());
    switch (kind) {
    case ReminderRecurrenceKind::weekdays:
        return minuteHour + QStringLiteral(" * * 1-5");
    case ReminderRecurrenceKind::weekly:
        // Qt counts Monday 1 to Sunday 7; cron Sunday 0 to Saturday 6.
        return minuteHour + QStringLiteral(" * * ") + QString::number(local.date().dayOfWeek() % 7);
    case ReminderRecurrenceKind::monthly:
        return minuteHour + u' ' + QString::number(local.date().day()) + QStringLiteral(" * *");
    case ReminderRecurrenceKind::once:
    case ReminderRecurrenceKind::daily:
    case ReminderRecurrenceKind::customCron:
        break;
    }
    return minuteHour + QStringLiteral(" * * *");
}

void ReminderRecurrenceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The draft may have changed while the view was hidden, so the field's text is taken from it
    // again.
    m_customCron = m_draft.cron;
    // A repeating preset without an expression gets one now, and the host is told because the
    // draft changed. A single reminder needs none, and an empty custom expression is left for the
    // user to fill.
    if (m_draft.cron.isEmpty() && m_draft.recurrence != ReminderRecurrenceKind::once
        && m_draft.recurrence != ReminderRecurrenceKind::customCron) {
        m_draft.cron = presetCron(m_draft.recurrence, m_draft.date);
        Q_EMIT draftChanged();
    }
    refresh();
}

// Sets texts alone and leaves the draft untouched, so it can run at each language change.
void ReminderRecurrenceView::retranslate()
{
    m_recurrenceTitle->setText(notesUiText(u"reminders.recurrence.title"));
    m_recurrence->setAccessibleName(m_recurrenceTitle->text());
    for (int i = 0; i < int(kKinds.size()); ++i)
        m_recurrence->setItemText(i, notesUiText(labelKey(kKinds[size_t(i)])));
    m_customCronField->setPlaceholderText(notesUiText(u"reminders.recurrence.cronPlaceholder"));
    m_channelsTitle->setText(notesUiText(u"reminders.channels.title"));
    m_notification->setText(notesUiText(u"reminders.channel.notification"));
    m_email->setText(notesUiText(u"reminders.channel.email"));
    m_self->setText(notesUiText(u"reminders.channel.self"));
    m_location->setText(notesUiText(u"reminders.location.enable"));
    m_locationHint->setText(notesUiText(u"reminders.location.hint"));
    m_unavailable->setText(notesUiText(u"reminders.location.unavailable"));
    // The radius sits inside its format, written in the UI language's own digits and grouping.
    const QString format = notesUiText(u"reminders.location.radius");
    // With a format such as "Radius: %d m" the prefix is "Radius: ", the suffix " m" and the
    // accessible name "Radius:". Without "%d" the box shows the bare number and the whole format
    // becomes its accessible name.
    const qsizetype at = format.indexOf(QLatin1String("%d"));
    m_radius->setPrefix(at < 0 ? QString() : format.left(at));
    m_radius->setSuffix(at < 0 ? QString() : format.mid(at + 2));
    m_radius->setLocale(QLocale(toRaw(AppLanguageStore::shared().current())));
    m_radius->setAccessibleName(format.left(at < 0 ? format.size() : at).trimmed());
}

// Copies the draft and the location flags into the controls, and never writes to the draft.
// Handlers call it after changing the draft, so that controls depending on each other agree.
void ReminderRecurrenceView::refresh()
{
    const auto kind = std::find(kKinds.begin(), kKinds.end(), m_draft.recurrence);
    {
        const QSignalBlocker block(m_recurrence);
        m_recurrence->setCurrentIndex(int(kind - kKinds.begin()));
    }
    m_customCronField->setVisible(m_draft.recurrence == ReminderRecurrenceKind::customCron);
    // Setting an equal text again would move the cursor while the user types.
    if (m_customCronField->text() != m_customCron)
        m_customCronField->setText(m_customCron);
    m_notification->setChecked(m_draft.channels.contains(ReminderChannel::notification));
    m_email->setChecked(m_draft.channels.contains(ReminderChannel::email));
    m_self->setChecked(m_draft.channels.contains(ReminderChannel::selfMessage));
    const bool located = locationEnabled();
    m_location->setChecked(located);
    // Open while asking too, so that the busy indicator shows under the toggle.
    m_locationBox->setVisible(located || m_locationBusy || m_locationUnavailable);
    // While busy, the bar and the radius show; with coordinates, their text and the radius; after
    // a failed request, the warning alone.
    m_locationProgress->setVisible(m_locationBusy);
    m_coordinates->setVisible(!m_locationBusy && located);
    // Both coordinates are optional and may be read only once locationEnabled() has found them
    // set.
    if (located)
        m_coordinates->setText(QString::asprintf("%.4f, %.4f", *m_draft.locationLat, *m_draft.locationLng));
    m_unavailable->setVisible(!m_locationBusy && !located && m_locationUnavailable);
    m_radius->setVisible(located || m_locationBusy);
    {
        // A draft radius of 20 is shown as 50. Unblocked, that would reach onRadiusChanged() and
        // overwrite the draft as if the user had edited it.
        const QSignalBlocker block(m_radius);
        m_radius->setValue(int(std::clamp<qint64>(m_draft.locationRadiusM, 50, 1000)));
    }
}

// Drops the busy and unavailable states and rereads the expression, for a draft whose content was
// replaced. It does not emit draftChanged.
void ReminderRecurrenceView::restart()
{
    ++m_generation;
    m_locationBusy = false;
    m_locationUnavailable = false;
    m_customCron = m_draft.cron;
    refresh();
}

// A preset replaces the expression at once, computed from the draft's present date. Choosing the
// custom kind leaves the draft's expression as it stands until the field is edited.
void ReminderRecurrenceView::onRecurrenceActivated(int index)
{
    if (index < 0 || index >= int(kKinds.size()))
        return;
    const ReminderRecurrenceKind kind = kKinds[size_t(index)];
    m_draft.recurrence = kind;
    // A custom expression is the field's once edited; a single reminder repeats by none.
    if (kind == ReminderRecurrenceKind::once)
        m_draft.cron.clear();
    else if (kind != ReminderRecurrenceKind::customCron)
        m_draft.cron = presetCron(kind, m_draft.date);
    Q_EMIT draftChanged();
    refresh();
}

void ReminderRecurrenceView::onCustomCronEdited(const QString &text)
{
    // Taken as typed: the service reads the expression.
    m_customCron = text;
    // Both copies change before the signal, so a refresh() caused by it finds the field up to date
    // and leaves it alone.
    m_draft.cron = text;
    Q_EMIT draftChanged();
}

// Turning a channel on twice adds it once. With email as the sole channel, turning it off leaves
// the notification on instead.
void ReminderRecurrenceView::setChannel(ReminderChannel channel, bool on)
{
    if (on) {
        if (!m_draft.channels.contains(channel))
            m_draft.channels.append(channel);
    } else {
        m_draft.channels.removeAll(channel);
    }
    // The last channel cannot go: the notification comes back.
    if (m_draft.channels.isEmpty())
        m_draft.channels = {ReminderChannel::notification};
    Q_EMIT draftChanged();
    // The fallback may have turned on a channel other than the one toggled, or the same one again,
    // so all boxes are set anew.
    refresh();
}

// One coordinate without the other counts as no location.
bool ReminderRecurrenceView::locationEnabled() const
{
    return m_draft.locationLat && m_draft.locationLng;
}

// Turning off takes effect at once; turning on waits for a position, and the toggle reads as off
// until the coordinates are in the draft. The radius is kept throughout, so it applies again when
// the location returns.
void ReminderRecurrenceView::setLocationEnabled(bool on)
{
    if (!on) {
        m_draft.locationLat.reset();
        m_draft.locationLng.reset();
        m_locationUnavailable = false;
        Q_EMIT draftChanged();
        refresh();
        return;
    }
    m_locationUnavailable = false;
    // Without a capture there is nobody to ask, so this ends as a failed request does: no
    // coordinates, and the warning shown.
    if (!m_capture) {
        m_locationUnavailable = true;
        m_draft.locationLat.reset();
        m_draft.locationLng.reset();
        Q_EMIT draftChanged();
        refresh();
        return;
    }
    // Set and shown before the request, so that an answer arriving during the call still has the
    // last word on the busy state.
    m_locationBusy = true;
    refresh();
    // The capture may outlive the view, and the draft it was asked for.
    NoteShownGuard view(this);
    m_capture->request([view](std::optional<GeoPosition> position) {
        // Must come first: the lines below use the view's members and its draft.
        if (!view)
            return;
        view->m_locationBusy = false;
        // No position means failure: the warning appears and both coordinates are cleared, so the
        // draft never holds half a place.
        view->m_locationUnavailable = !position;
        view->m_draft.locationLat = position ? std::optional(position->latitude) : std::nullopt;
        view->m_draft.locationLng = position ? std::optional(position->longitude) : std::nullopt;
        Q_EMIT view->draftChanged();
        view->refresh();
    });
}

// No refresh() is needed, as the box already shows the value and no other control depends on it.
void ReminderRecurrenceView::onRadiusChanged(int radius)
{
    m_draft.locationRadiusM = radius;
    Q_EMIT draftChanged();
}

} // namespace murmela

#include "moc_ReminderRecurrenceView.cpp"
#include "foundation/ui/PickedButton.h"
