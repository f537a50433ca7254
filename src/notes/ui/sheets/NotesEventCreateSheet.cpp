/*
 * Turns a note, or a snippet selected from it, into a calendar event once the user confirms. The
 * constructor fills in missing writer functions and builds the form; each showing by the program
 * then prefills the title and loads the writable calendars asynchronously. On confirmation,
 * draft() gathers the form into a request for the writer, and the callbacks run after it succeeds.
 * refresh() turns m_busy, m_errorMessage and m_calendars into what the widgets show, so a change
 * to any of them has to be followed by a call to it.
 */
#include "notes/ui/sheets/NotesEventCreateSheet.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

constexpr int kEventTitlePrefillLength = 80;

// The size is relative to the font passed in: 10 points with a factor of 1.4 become 14.
QFont eventSheetFont(QFont font, qreal factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

NotesEventCreateSheet::NotesEventCreateSheet(const NoteItem &note, QString selectionSnippet,
    std::function<void(const QString &)> onCreated, std::function<void()> onDismiss, Writer writer, QWidget *parent)
    : QWidget(parent)
    , m_note(note)
    , m_snippet(std::move(selectionSnippet))
    , m_onCreated(std::move(onCreated))
    , m_onDismiss(std::move(onDismiss))
    , m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("notes.eventCreate.sheet"));
    // The gaps are filled before build(), which already calls m_writer.now() for the start time.
    if (!m_writer.writableCalendars)
        m_writer.writableCalendars = [] { return NotesEventKitWriter::writableCalendars(); };
    if (!m_writer.createConfirmed)
        m_writer.createConfirmed
            = [](NotesEventCreateDraft draft) { return NotesEventKitWriter::createConfirmed(std::move(draft)); };
    if (!m_writer.now)
        m_writer.now = [] { return QDateTime::currentDateTime(); };
    build();
    refresh();
}

NotesEventCreateSheet::~NotesEventCreateSheet() = default;

QString NotesEventCreateSheet::prefilledTitle(const NoteItem &note, const QString &selectionSnippet)
{
    // With no title, a snippet of 200 characters gives its first 80. With neither, the field stays
    // empty and canConfirm() refuses until something is typed.
    return note.title.isEmpty() ? selectionSnippet.left(kEventTitlePrefillLength) : note.title;
}

void NotesEventCreateSheet::build()
{
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *heading = plainLabel(notesUiText(u"notes.eventCreate.title"), this);
    heading->setFont(eventSheetFont(heading->font(), 1.4, true));
    auto *hint = plainLabel(notesUiText(u"notes.eventCreate.hint"), this);
    hint->setWordWrap(true);
    hint->setFont(eventSheetFont(hint->font(), 0.92));
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addWidget(hint);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("notes.eventCreate.titleField"));
    m_title->setPlaceholderText(notesUiText(u"notes.noteTitle"));
    // refresh() uses widgets created further down, so the title must not be set until build() has
    // finished; showEvent() fills it in.
    connect(m_title, &QLineEdit::textChanged, this, &NotesEventCreateSheet::refresh);
    form->addRow(notesUiText(u"notes.noteTitle"), m_title);

    // Proposes a start one hour ahead: a sheet built at 14:20 offers 15:20.
    m_start = new QDateTimeEdit(m_writer.now().addSecs(3600), this);
    m_start->setObjectName(QStringLiteral("notes.eventCreate.start"));
    m_start->setCalendarPopup(true);
    m_start->setLocale(notesUiLocale());
    m_start->setDisplayFormat(notesShortDateFormat() + QStringLiteral(" HH:mm"));
    form->addRow(notesUiText(u"notes.eventCreate.start"), m_start);

    m_durationLabel = plainLabel(this);
    m_durationLabel->setObjectName(QStringLiteral("notes.eventCreate.durationLabel"));
    m_duration = new QSpinBox(this);
    m_duration->setObjectName(QStringLiteral("notes.eventCreate.duration"));
    m_duration->setRange(kMinimumMinutes, kMaximumMinutes);
    m_duration->setSingleStep(kStepMinutes);
    // Set before the signal is connected, so the label gets its first text from the
    // refreshDuration() call that ends build().
    m_duration->setValue(60);
    // A stepper: only its arrows change it, so the minutes stay on the 15-minute grid.
    if (auto *field = m_duration->findChild<QLineEdit *>())
        field->setReadOnly(true);
    m_duration->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    connect(m_duration, &QSpinBox::valueChanged, this, &NotesEventCreateSheet::refreshDuration);
    form->addRow(m_durationLabel, m_duration);

    m_calendarLabel = plainLabel(notesUiText(u"notes.eventCreate.calendar"), this);
    m_calendar = new QComboBox(this);
    m_calendar->setObjectName(QStringLiteral("notes.eventCreate.calendar"));
    connect(m_calendar, &QComboBox::currentIndexChanged, this, &NotesEventCreateSheet::onCalendarChosen);
    form->addRow(m_calendarLabel, m_calendar);
    layout->addLayout(form);

    if (!m_snippet.isEmpty()) {
        auto *snippet = plainLabel(m_snippet, this);
        snippet->setObjectName(QStringLiteral("notes.eventCreate.snippet"));
        // The snippet is note text, so anything in it that looks like markup is shown literally.
        snippet->setTextFormat(Qt::PlainText);
        snippet->setWordWrap(true);
        snippet->setFont(eventSheetFont(snippet->font(), 0.85));
        snippet->setForegroundRole(QPalette::PlaceholderText);
        snippet->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        // The background reuses the placeholder colour at an alpha of 20 out of 255, so the tint
        // matches the palette in use.
        const QColor tint = palette().color(QPalette::PlaceholderText);
        snippet->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, 20); border-radius: 6px; "
                                              "padding: 8px; }")
                                   .arg(tint.red())
                                   .arg(tint.green())
                                   .arg(tint.blue()));
        layout->addWidget(snippet);
    }

    m_error = plainLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("notes.eventCreate.error"));
    m_error->setWordWrap(true);
    m_error->setFont(eventSheetFont(m_error->font(), 0.85));
    ScreenStyle::applyTone(m_error, ScreenStyle::Tone::Danger);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    auto *dismiss = new QPushButton(notesUiText(u"common.dismiss"), this);
    dismiss->setObjectName(QStringLiteral("notes.eventCreate.dismiss"));
    // Keeps Return for the sheet's confirm action instead of this button.
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("notes.eventCreate.confirm"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &NotesEventCreateSheet::pressConfirm);
    buttons->addWidget(dismiss);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    refreshDuration();
}

void NotesEventCreateSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Going on would overwrite a title the user has already edited.
    if (event->spontaneous())
        return;
    m_title->setText(prefilledTitle(m_note, m_snippet));
    detach(loadCalendars(), QStringLiteral("calendars for a new event"));
}

void NotesEventCreateSheet::keyPressEvent(QKeyEvent *event)
{
    // The sheet's default action, wherever the focus is; the title field passes Return on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is consumed even when pressConfirm() does nothing because the title is blank or
        // a creation is running.
        pressConfirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> NotesEventCreateSheet::loadCalendars()
{
    // Each load takes a number. If the sheet is shown again while load 1 is waiting, load 2
    // begins, and the answer to load 1 is dropped whenever it arrives.
    const int load = ++m_loads;
    m_calendarsLoaded = false;
    QPointer<NotesEventCreateSheet> self(this);
    QCoro::Task<QList<SystemCalendarInfo>> loading = m_writer.writableCalendars();
    QList<SystemCalendarInfo> calendars = co_await std::move(loading);
    // A later showing asked again; its answer counts.
    if (!self || load != m_loads)
        co_return;
    m_calendars = std::move(calendars);
    // Clearing and refilling the box would otherwise emit index changes and call
    // onCalendarChosen() midway. The selected ID is therefore set by hand below.
    const QSignalBlocker blocker(m_calendar);
    m_calendar->clear();
    for (const SystemCalendarInfo &calendar : std::as_const(m_calendars))
        m_calendar->addItem(calendar.title, calendar.identifier);
    m_calendar->setCurrentIndex(m_calendars.isEmpty() ? -1 : 0);
    // The first calendar is preselected. Without any, the ID is nullopt, and draft() passes that
    // on.
    m_selectedCalendarID
        = m_calendars.isEmpty() ? std::nullopt : std::optional<QString>(m_calendars.constFirst().identifier);
    m_calendarsLoaded = true;
    refresh();
}

void NotesEventCreateSheet::onCalendarChosen(int index)
{
    // A combo box without a selection reports index -1, which must not reach the list.
    if (index < 0 || index >= m_calendars.size())
        return;
    m_selectedCalendarID = m_calendars.at(index).identifier;
}

NotesEventCreateDraft NotesEventCreateSheet::draft() const
{
    NotesEventCreateDraft request;
    // The title goes out as typed; canConfirm() trims it only for its own check.
    request.title = m_title->text();
    request.startDate = m_start->dateTime();
    request.durationMinutes = m_duration->value();
    request.calendarIdentifier = m_selectedCalendarID;
    request.noteID = m_note.id;
    // The whole snippet is sent, even where the prefilled title holds just its first 80
    // characters.
    request.bodySnippet = m_snippet;
    return request;
}

bool NotesEventCreateSheet::canConfirm() const
{
    // A title of spaces counts as empty. A calendar is not required.
    return !m_busy && !m_title->text().trimmed().isEmpty();
}

void NotesEventCreateSheet::pressConfirm()
{
    if (canConfirm())
        detach(confirm(), QStringLiteral("event creation"));
}

QCoro::Task<void> NotesEventCreateSheet::confirm()
{
    // Checked here as well, so that a direct call obeys the same rule as the button. Because
    // m_busy is set before the first suspension, a second press during the creation does nothing.
    if (!canConfirm())
        co_return;
    QPointer<NotesEventCreateSheet> self(this);
    // A sheet closed meanwhile still reports the event it made.
    const auto onCreated = m_onCreated;
    const auto onDismiss = m_onDismiss;
    // The writer's function is copied like the callbacks, so it stays alive if the sheet is
    // destroyed while the creation is pending.
    const auto create = m_writer.createConfirmed;
    m_busy = true;
    refresh();
    QString eventID;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> creating = create(draft());
        eventID = co_await std::move(creating);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // A failure leaves the sheet open with its form intact and the button enabled again, so the
    // user can retry. Neither callback runs.
    if (failure) {
        if (self) {
            m_errorMessage = failure;
            m_busy = false;
            refresh();
        }
        co_return;
    }
    // The new event is reported before the sheet is dismissed.
    if (onCreated)
        onCreated(eventID);
    if (onDismiss)
        onDismiss();
    // Either callback may have destroyed the sheet, so the pointer is tested after both have run.
    if (self) {
        m_busy = false;
        refresh();
    }
}

void NotesEventCreateSheet::refreshDuration()
{
    // The minutes are written in the locale of the notes interface and put into the translated
    // text's placeholder.
    m_durationLabel->setText(AppLanguageStore::fillPlaceholders(
        notesUiText(u"notes.eventCreate.duration"), {notesUiLocale().toString(m_duration->value())}));
}

void NotesEventCreateSheet::refresh()
{
    // Label and box are hidden together, so no empty calendar row shows before the first load or
    // when there is no writable calendar.
    m_calendarLabel->setVisible(!m_calendars.isEmpty());
    m_calendar->setVisible(!m_calendars.isEmpty());
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    m_confirm->setText(m_busy ? notesUiText(u"notes.eventCreate.working") : notesUiText(u"notes.eventCreate.confirm"));
    m_confirm->setEnabled(canConfirm());
}

} // namespace murmela

#include "moc_NotesEventCreateSheet.cpp"
