/*
 * Renders the state of a health store as rows of labels and keeps them current. Store, offer and
 * language signals lead straight to refresh(), which rebuilds the rows and rewords the fixed
 * labels. While the section is visible, a timer also runs tick(), which moves m_now, asks the
 * store to recheck the permissions and then refreshes. m_now is the shared time base: a refresh
 * caused by a signal reuses the time of the last tick. Apart from those permission checks the
 * section writes nothing to the store, and repair is left to the callback.
 */
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/DesktopShortcutOfferView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/AppConfig.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// `key`'s text with its "%d" taken by `count` in the UI language's digits.
QString countText(QStringView key, qint64 count)
{
    // Only the first "%d" is replaced, and a text without one comes back unchanged. With "%d s
    // ago" and 5 the result is "5 s ago".
    QString text = t(key);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at >= 0)
        text.replace(at, 2, QLocale(toRaw(AppLanguageStore::shared().current())).toString(count));
    return text;
}

// The phase's raw value is the last part of the text key, so renaming a raw value also requires
// renaming its text.
QString phaseKey(DictationPhase phase)
{
    return QStringLiteral("settings.shortcuts.health.phase.") + toRaw(phase);
}

} // namespace

// Without a store, the shared store and the shared offer are used. With one, the section creates
// an offer on that same store and owns it as its child, so the key named in the test prompt fits
// the rows. The store is held by reference and must outlive the section.
HotkeyHealthSection::HotkeyHealthSection(std::function<void()> onRepair, HotkeyHealthStore *store, QWidget *parent)
    : QWidget(parent)
    , m_onRepair(std::move(onRepair))
    , m_store(store ? *store : HotkeyHealthStore::shared())
    , m_offer(store ? new DesktopShortcutOffer(store, this) : &DesktopShortcutOffer::shared())
    , m_now(QDateTime::currentDateTime())
    , m_timer(new QTimer(this))
    , m_header(ScreenStyle::label(this, ScreenStyle::TextRole::Headline))
    , m_rowsLayout(new QVBoxLayout)
    , m_repair(new QPushButton(this))
    , m_testPrompt(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_footer(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
{
    // The interval is set here but the timer starts in showEvent, so a section that is never shown
    // does no polling.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &HotkeyHealthSection::tick);
    connect(m_repair, &QPushButton::clicked, this, [this] {
        // The callback may be empty; a press then does nothing.
        if (m_onRepair)
            m_onRepair();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_rowsLayout);
    // Below the note that the desktop binds no shortcuts: the one it can make of its own.
    layout->addWidget(new DesktopShortcutOfferView(nullptr, this));
    layout->addWidget(m_repair, 0, Qt::AlignLeft);
    m_testPrompt->setObjectName(QStringLiteral("testPrompt"));
    layout->addWidget(m_testPrompt);
    m_footer->setWordWrap(true);
    layout->addWidget(m_footer);
    layout->addStretch();

    // The braced list has to deduce a single member pointer type, so a signal with other
    // parameters needs a connect of its own. A store property that is shown in refresh() but has
    // no signal here would stay stale until the next tick.
    for (auto signal : {&HotkeyHealthStore::accessibilityTrustedChanged, &HotkeyHealthStore::micAuthorizedChanged,
             &HotkeyHealthStore::eventTapActiveChanged, &HotkeyHealthStore::globalCaptureActiveChanged,
             &HotkeyHealthStore::lastHotkeyEventAtChanged, &HotkeyHealthStore::dictationPhaseChanged,
             &HotkeyHealthStore::tapRecoveryCountChanged, &HotkeyHealthStore::bindingDisplayNameChanged,
             &HotkeyHealthStore::unapprovedShortcutsChanged, &HotkeyHealthStore::shortcutsUnavailableChanged,
             &HotkeyHealthStore::desktopTriggerChanged, &HotkeyHealthStore::cancelKeyUnboundChanged,
             &HotkeyHealthStore::holdEndsAtOtherKeysChanged})
        connect(&m_store, signal, this, &HotkeyHealthSection::refresh);
    // Whether the desktop answered for the key, and whether its service is gone.
    connect(m_offer, &DesktopShortcutOffer::changed, this, &HotkeyHealthSection::refresh);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HotkeyHealthSection::refresh);
    // Fills the labels and builds the first rows, since no signal has fired yet.
    refresh();
}

HotkeyHealthSection::~HotkeyHealthSection() = default;

HotkeyHealthSection::Status HotkeyHealthSection::status(bool ok, bool optional)
{
    // Tested first, so status(false, true) gives optional and not missing.
    if (optional)
        return Status::optional;
    return ok ? Status::ok : Status::missing;
}

QString HotkeyHealthSection::lastEventLabel(const std::optional<QDateTime> &lastEvent, const QDateTime &now)
{
    if (!lastEvent)
        return t(u"settings.shortcuts.health.never");
    // Whole seconds, truncated toward zero.
    const qint64 seconds = lastEvent->msecsTo(now) / 1000;
    // Negative values land here too: an event that arrives after the last tick is later than
    // m_now. An event 400 ms ahead gives -400 / 1000 = 0, and one 1999 ms old gives 1; both read
    // as just now.
    if (seconds <= 1)
        return t(u"settings.shortcuts.health.justNow");
    // Covers 2 to 59 seconds: 59999 ms is still 59 seconds, while 60000 ms becomes 1 minute.
    if (seconds < 60)
        return countText(u"settings.shortcuts.health.secondsAgo", seconds);
    // Minutes are rounded down and never turn into hours: 125 seconds give 2 minutes, and 7200
    // seconds give 120.
    return countText(u"settings.shortcuts.health.minutesAgo", seconds / 60);
}

bool HotkeyHealthSection::isTicking() const
{
    return m_timer->isActive();
}

void HotkeyHealthSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting a running timer restarts it, so repeated show events do not add a second tick.
    m_timer->start();
    // Opened, the screen says what the microphone answers now, as the permission check does,
    // not only what the last dictation found.
    m_store.refreshPermissionsAskingMicrophone();
    // Brings the times up to date at once; otherwise the rows would show the old m_now for the
    // first second.
    tick();
}

void HotkeyHealthSection::hideEvent(QHideEvent *event)
{
    // Ends the permission polling while nobody can see the rows; store signals still refresh them.
    m_timer->stop();
    QWidget::hideEvent(event);
}

void HotkeyHealthSection::tick()
{
    // Set before the permission check, because a change found there can call refresh() through a
    // signal, which reads m_now.
    m_now = QDateTime::currentDateTime();
    m_store.refreshPermissions();
    // Needed even when no permission changed, since the age of the last event has moved on.
    refresh();
}

void HotkeyHealthSection::refresh()
{
    // The rows are few and cheap: rebuilt whole, so the recoveries row comes and goes.
    delete m_rows;
    // Deleting the old container removed it from m_rowsLayout together with its rows and notes.
    // Pointers to a row therefore do not survive a refresh; look the row up again by its object
    // name.
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    const bool trusted = m_store.accessibilityTrusted();
    rows->addWidget(statusRow(t(u"settings.shortcuts.health.ax"), trusted, false));
    rows->addWidget(statusRow(t(u"settings.shortcuts.health.mic"), m_store.micAuthorized(), false));
    // Without the accessibility permission the row reads as optional, whatever the tap's state.
    // With it, eventTapActive() alone chooses between ok and missing.
    rows->addWidget(
        statusRow(t(u"settings.shortcuts.health.eventTap"), m_store.eventTapActive() || !trusted, !trusted));
    rows->addWidget(statusRow(t(u"settings.shortcuts.health.globalCapture"), m_store.globalCaptureActive(), false));
    // Notes are children of m_rows, so they go with it at the next rebuild. At most one of the
    // three below is shown: unavailable shortcuts come first, then an unbound cancel key, then a
    // hold that ends at other keys.
    const auto addNote = [this, rows](const QString &name, const QString &text) {
        auto *note = ScreenStyle::label(m_rows, ScreenStyle::TextRole::Body);
        note->setObjectName(name);
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        note->setText(text);
        rows->addWidget(note);
    };
    // GNOME's own shortcut is told by the offer below it; the note names the rest once.
    if (m_store.shortcutsUnavailable())
        addNote(QStringLiteral("shortcutsUnavailable"),
            t(DesktopShortcutOffer::shared().offered() ? u"shortcuts.unavailable.hudBody"
                                                       : u"shortcuts.unavailable.body"));
    else if (m_store.cancelKeyUnbound())
        addNote(QStringLiteral("cancelKeyUnbound"),
            AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.health.cancelKeyAlone"),
                QStringList {AppConfig::defaultCancelHotkey().displayName()}));
    else if (m_store.holdEndsAtOtherKeys())
        addNote(QStringLiteral("cancelDuringHold"), t(u"settings.shortcuts.health.cancelDuringHold"));
    // What the desktop bound, which may be less than the binding says (a Ctrl without its side).
    if (!m_store.desktopTrigger().isEmpty())
        rows->addWidget(textRow(t(u"settings.shortcuts.health.desktopTrigger"), m_store.desktopTrigger()));
    // What the desktop left unbound is said, never assumed bound.
    if (!m_store.unapprovedShortcuts().isEmpty())
        rows->addWidget(
            textRow(t(u"settings.shortcuts.health.unbound"), m_store.unapprovedShortcuts().join(QStringLiteral(", "))));
    rows->addWidget(textRow(t(u"settings.shortcuts.health.phase"), t(phaseKey(m_store.dictationPhase()))));
    // Uses m_now rather than the current time, so that now() tells exactly what the label was
    // measured against.
    rows->addWidget(
        textRow(t(u"settings.shortcuts.health.lastEvent"), lastEventLabel(m_store.lastHotkeyEventAt(), m_now)));
    // The row is left out at zero, so it appears with the first recovery.
    if (m_store.tapRecoveryCount() >= 1)
        rows->addWidget(
            textRow(t(u"settings.shortcuts.health.recoveries"), QString::number(m_store.tapRecoveryCount())));
    // Added to the inner layout, which holds the rows' place between the header and the offer
    // however often they are rebuilt.
    m_rowsLayout->addWidget(m_rows);

    m_header->setText(t(u"settings.shortcuts.health"));
    m_repair->setText(t(u"settings.shortcuts.health.repair"));
    // The key that works, as the desktop bound it; none to try where it is unbound, its service
    // is gone or the desktop binds none: the texts above say what works there.
    const DesktopShortcutOffer::DictationKey key = m_offer->dictationKey(m_store.bindingDisplayName());
    // Visibility is decided anew at each refresh, so the prompt returns once a key holds again.
    m_testPrompt->setVisible(key.holds());
    m_testPrompt->setText(
        AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.health.testPrompt"), QStringList {key.key}));
    m_footer->setText(t(u"settings.shortcuts.healthHint"));
}

QWidget *HotkeyHealthSection::textRow(const QString &title, const QString &value)
{
    // Created without a parent; the caller's addWidget() gives it to m_rows, which then owns it.
    auto *row = new QWidget;
    row->setObjectName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(plainLabel(title, row));
    layout->addStretch();
    auto *valueLabel = ScreenStyle::label(row, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Secondary);
    valueLabel->setObjectName(QStringLiteral("value"));
    valueLabel->setText(value);
    layout->addWidget(valueLabel);
    return row;
}

QWidget *HotkeyHealthSection::statusRow(const QString &title, bool ok, bool optional)
{
    auto *row = new QWidget;
    // The object name is the translated title, so finding a row by name depends on the current
    // language. Its value label is called "value" in each language.
    row->setObjectName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(plainLabel(title, row), 0, Qt::AlignVCenter);
    layout->addStretch();
    auto *label = ScreenStyle::label(row, ScreenStyle::TextRole::Caption);
    label->setObjectName(QStringLiteral("value"));
    // Each case sets both the text and the tone, so the mark, the word and the colour stay in
    // step.
    switch (status(ok, optional)) {
    case Status::optional:
        label->setText(QStringLiteral("⊖ ") + t(u"settings.shortcuts.health.optional"));
        ScreenStyle::applyTone(label, ScreenStyle::Tone::Secondary);
        break;
    case Status::ok:
        label->setText(QStringLiteral("✓ ") + t(u"settings.shortcuts.health.ok"));
        ScreenStyle::applyTone(label, ScreenStyle::Tone::Success);
        break;
    case Status::missing:
        label->setText(QStringLiteral("✕ ") + t(u"settings.shortcuts.health.missing"));
        ScreenStyle::applyTone(label, ScreenStyle::Tone::Warning);
        break;
    }
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return row;
}

} // namespace murmela

#include "moc_HotkeyHealthSection.cpp"
