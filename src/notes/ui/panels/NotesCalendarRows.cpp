/*
 * Builds the small widgets that day panels share and decides when such a panel loads its day.
 * NotesDayLoads starts no load on its own until shown() is first called; after that, setDate()
 * compares local days and goes to reload() only when the day differs from the one loaded last.
 */
#include "notes/ui/panels/NotesCalendarRows.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>

#include "base/Coro.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

QDate NotesCalendarRows::dayOf(const QDateTime &date)
{
    return date.toLocalTime().date();
}

QWidget *NotesCalendarRows::progress(QWidget *parent, const QString &label)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("notes.calendar.progress"));
    // An equal minimum and maximum make Qt show a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumSize(120, 6);
    bar->setAccessibleName(label);
    return bar;
}

QLabel *NotesCalendarRows::timeLabel(QWidget *parent, const QDateTime &time, ScreenStyle::TextRole role)
{
    QLabel *label = ScreenStyle::label(parent, role, ScreenStyle::Tone::Secondary);
    // The short style without seconds, which some locales' short format carries.
    const QLocale locale = notesUiLocale();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Drops the seconds with the separator before them, so "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    label->setText(locale.toString(time.toLocalTime().time(), format));
    return label;
}

NotesDayLoads::NotesDayLoads(const QDateTime &date, std::unique_ptr<NotesAgendaStore> store)
    : m_date(date)
    , m_store(store ? std::move(store) : std::make_unique<NotesAgendaStore>())
{
}

NotesDayLoads::~NotesDayLoads() = default;

void NotesDayLoads::setDate(const QDateTime &date)
{
    m_date = date;
    if (m_shown && NotesCalendarRows::dayOf(date) != m_loadedDay)
        reload();
}

void NotesDayLoads::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    reload();
}

void NotesDayLoads::reload()
{
    // Noted before the load starts, so a new time within the same day starts no second load
    // meanwhile.
    m_loadedDay = NotesCalendarRows::dayOf(m_date);
    detach(m_store->load(m_date), QStringLiteral("calendar day load"));
}

} // namespace murmela
