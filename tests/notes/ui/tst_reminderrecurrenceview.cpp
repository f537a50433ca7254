/*
 * Drives the recurrence, channel and location controls of the reminder form and reads the results
 * back from the draft. Form owns the draft, a fake position source and the view; the view writes
 * user input straight into that draft, while a change made to the draft directly shows after
 * refresh(). Widgets are looked up by object name, and the tests act on them as a user would, by
 * clicking, typing or picking an entry. Position fixes arrive only when a test emits them, so the
 * state in between can be checked.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/reminders/ReminderLocationCapture.h"
#include "notes/ui/editor/ReminderRecurrenceView.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"

using namespace murmela;
using murmela::test::FakePlaces;

// Needed to carry the enum through QVariant in the data rows.
Q_DECLARE_METATYPE(murmela::ReminderRecurrenceKind)

namespace {

// Tuesday 4 March 2025, 09:05 local time.
const QDateTime kTuesday(QDate(2025, 3, 4), QTime(9, 5));

// The form offscreen, shown, over its draft.
struct Form
{
    // The draft is filled first, since the view works on it by reference from its construction on.
    // Without places, capture stays null and the view is handed a null pointer, which stands for
    // having no location service.
    explicit Form(ReminderDraft start, bool withPlaces = true)
        : draft(std::move(start))
    {
        if (withPlaces) {
            auto source = std::make_unique<FakePlaces>();
            // The raw pointer is taken before ownership moves into the capture. It stays valid as
            // long as the capture does and lets a test emit signals and read the counters.
            places = source.get();
            capture = std::make_unique<ReminderLocationCapture>(std::move(source));
        }
        view = std::make_unique<ReminderRecurrenceView>(draft, capture.get());
        view->show();
    }

    // A missing child ends the run through qFatal, so callers may use the result without a null
    // check.
    template <typename T> T *find(const char *name) const
    {
        T *child = view->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s", name);
        return child;
    }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. The enum value doubles as the row, so the entries must stand
    // in the order of the enum.
    void pick(ReminderRecurrenceKind kind) const
    {
        auto *picker = find<QComboBox>("reminders.recurrence");
        const int index = int(kind);
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }
    // As a user clicks it.
    void click(const char *name) const { find<QCheckBox>(name)->click(); }
    bool checked(const char *name) const { return find<QCheckBox>(name)->isChecked(); }
    // isVisible is true only when the parents are shown too, which is why the constructor shows
    // the view.
    bool showing(const char *name) const { return find<QWidget>(name)->isVisible(); }

    // Members are destroyed in reverse order: the view goes first, then the capture it points to,
    // and the draft last. Reordering them would leave the view with dangling references while it
    // is torn down.
    ReminderDraft draft;
    FakePlaces *places = nullptr;
    std::unique_ptr<ReminderLocationCapture> capture;
    std::unique_ptr<ReminderRecurrenceView> view;
};

ReminderDraft draftOf(ReminderRecurrenceKind kind, const QDateTime &date = kTuesday, const QString &cron = {})
{
    ReminderDraft draft;
    draft.text = QStringLiteral("Water the plants");
    draft.date = date;
    draft.recurrence = kind;
    draft.cron = cron;
    return draft;
}

} // namespace

class TestReminderRecurrenceView : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<test::TempHome>();
        // The tests compare literal English texts, so the language is fixed before a form is
        // built.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }

    void openingFillsThePresetExpression_data()
    {
        QTest::addColumn<ReminderRecurrenceKind>("kind");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("cron");
        QTest::addColumn<QString>("filled");
        using K = ReminderRecurrenceKind;
        const QDateTime sunday(QDate(2025, 3, 9), QTime(10, 30));
        // The fields are minute, hour, day of month, month and weekday: Sunday at 10:30 gives "30
        // 10 * * 0". QDate numbers Sunday as 7, while the expression has to say 0.
        QTest::newRow("weekly on a Sunday") << K::weekly << sunday << QString() << u"30 10 * * 0"_qs;
        QTest::newRow("weekly on a Tuesday") << K::weekly << kTuesday << QString() << u"5 9 * * 2"_qs;
        QTest::newRow("weekdays") << K::weekdays << kTuesday << QString() << u"5 9 * * 1-5"_qs;
        // 4 March puts a 4 into the day-of-month field and leaves the weekday open.
        QTest::newRow("monthly") << K::monthly << kTuesday << QString() << u"5 9 4 * *"_qs;
        QTest::newRow("daily") << K::daily << kTuesday << QString() << u"5 9 * * *"_qs;
        QTest::newRow("once has none") << K::once << kTuesday << QString() << QString();
        QTest::newRow("custom stays empty") << K::customCron << kTuesday << QString() << QString();
        // Only an empty expression is filled. Monday at 08:00 stays, although the date is a
        // Tuesday at 09:05.
        QTest::newRow("a stored expression stays") << K::weekly << kTuesday << u"0 8 * * 1"_qs << u"0 8 * * 1"_qs;
    }

    void openingFillsThePresetExpression()
    {
        QFETCH(ReminderRecurrenceKind, kind);
        QFETCH(QDateTime, date);
        QFETCH(QString, cron);
        QFETCH(QString, filled);
        Form form(draftOf(kind, date, cron));
        // Nothing has been picked yet, so opening the form is enough to write the expression into
        // the draft.
        QCOMPARE(form.draft.cron, filled);
        QCOMPARE(form.find<QComboBox>("reminders.recurrence")->currentIndex(), int(kind));
        QCOMPARE(form.showing("reminders.recurrence.custom"), kind == ReminderRecurrenceKind::customCron);
    }

    void switchingTheRecurrenceSetsTheExpression()
    {
        using K = ReminderRecurrenceKind;
        Form form(draftOf(K::daily));
        QCOMPARE(form.find<QComboBox>("reminders.recurrence")->count(), 6);
        QCOMPARE(form.find<QComboBox>("reminders.recurrence")->itemText(5), u"Custom (cron)"_qs);
        form.pick(K::weekly);
        QCOMPARE(form.draft.recurrence, K::weekly);
        QCOMPARE(form.draft.cron, u"5 9 * * 2"_qs);

        // Custom keeps the expression until its field is edited, and takes the edit as typed.
        form.pick(K::customCron);
        QCOMPARE(form.draft.cron, u"5 9 * * 2"_qs);
        QVERIFY(form.showing("reminders.recurrence.custom"));
        auto *field = form.find<QLineEdit>("reminders.recurrence.custom");
        // The typed text takes the place of the weekly expression and is not appended to it. It is
        // no valid cron, which shows that the field passes input on unchecked.
        QTest::keyClicks(field, u"*/15 * * not cron"_qs);
        QCOMPARE(form.draft.cron, u"*/15 * * not cron"_qs);

        // A single reminder repeats by no expression, whatever stood before.
        form.pick(K::once);
        QCOMPARE(form.draft.recurrence, K::once);
        QCOMPARE(form.draft.cron, QString());
        QVERIFY(!form.showing("reminders.recurrence.custom"));

        // A later change of the date does not recompute it.
        form.pick(K::monthly);
        // The date moves from 4 to 7 March, yet the expression keeps day 4: refresh() displays the
        // draft and computes nothing anew.
        form.draft.date = kTuesday.addDays(3);
        form.view->refresh();
        QCOMPARE(form.draft.cron, u"5 9 4 * *"_qs);
    }

    void theLastChannelCannotBeSwitchedOff()
    {
        Form form(draftOf(ReminderRecurrenceKind::once));
        QVERIFY(form.checked("reminders.channel.notification"));
        // The click unticks the box before the view can react, so the view has to put the channel
        // and the tick back. Checking the draft alone would miss a box left empty.
        form.click("reminders.channel.notification");
        QVERIFY((form.draft.channels == QList {ReminderChannel::notification}));
        QVERIFY(form.checked("reminders.channel.notification"));

        form.click("reminders.channel.email");
        QVERIFY((form.draft.channels == QList {ReminderChannel::notification, ReminderChannel::email}));
        form.click("reminders.channel.self");
        form.click("reminders.channel.notification");
        // With email and self on, the notification channel may go, and the others keep their
        // order.
        QVERIFY((form.draft.channels == QList {ReminderChannel::email, ReminderChannel::selfMessage}));
        form.click("reminders.channel.email");
        form.click("reminders.channel.self");
        // Switching off email leaves self alone, and switching that off would leave an empty list.
        // The draft then falls back to notification, not to the channel just clicked, so the self
        // box ends up unticked.
        QVERIFY((form.draft.channels == QList {ReminderChannel::notification}));
        QVERIFY(form.checked("reminders.channel.notification"));
        QVERIFY(!form.checked("reminders.channel.self"));
    }

    void theLocationToggleFollowsTheCoordinates()
    {
        Form form(draftOf(ReminderRecurrenceKind::once));
        // A radius and a label without coordinates do not count as a location, so the radius field
        // stays hidden.
        form.draft.locationRadiusM = 200;
        form.draft.locationLabel = u"Home"_qs;
        form.view->refresh();
        QVERIFY(!form.showing("reminders.location.radius"));

        // On only once the position came; busy meanwhile.
        form.click("reminders.location.enable");
        // The click ticked the box, and the view takes the tick back until a position arrives.
        QVERIFY(!form.checked("reminders.location.enable"));
        QVERIFY(form.showing("reminders.location.busy"));
        QCOMPARE(form.places->starts, 1);
        // The checks below run without a turn of the event loop, so the position has to be applied
        // while the signal is being emitted.
        Q_EMIT form.places->positionChanged({55.75580, 37.61730, 20});
        // One position is enough: the source is stopped after the first.
        QCOMPARE(form.places->stops, 1);
        QVERIFY(form.checked("reminders.location.enable"));
        QVERIFY(!form.showing("reminders.location.busy"));
        QCOMPARE(form.draft.locationLat, std::optional(55.75580));
        QCOMPARE(form.draft.locationLng, std::optional(37.61730));
        QCOMPARE(form.find<QLabel>("reminders.location.coordinates")->text(), u"55.7558, 37.6173"_qs);
        QVERIFY(form.showing("reminders.location.coordinates"));

        // The stepper: 200 shown, steps of 50 between 50 and 1,000.
        auto *radius = form.find<QSpinBox>("reminders.location.radius");
        QVERIFY(radius->isVisible());
        QCOMPARE(radius->text(), u"Radius: 200 m"_qs);
        radius->stepUp();
        // One step up: 200 + 50 = 250. At 1000 a further step up changes nothing, nor does a step
        // down at 50.
        QCOMPARE(form.draft.locationRadiusM, qint64(250));
        radius->setValue(1000);
        radius->stepUp();
        QCOMPARE(form.draft.locationRadiusM, qint64(1000));
        QCOMPARE(radius->text(), u"Radius: 1,000 m"_qs);
        radius->setValue(50);
        radius->stepDown();
        QCOMPARE(form.draft.locationRadiusM, qint64(50));

        // Off clears the coordinates only.
        form.click("reminders.location.enable");
        QCOMPARE(form.draft.locationLat, std::nullopt);
        QCOMPARE(form.draft.locationLng, std::nullopt);
        // The 50 is left over from the last step down, so switching the location off does not
        // bring back the 200 it started with.
        QCOMPARE(form.draft.locationRadiusM, qint64(50));
        QCOMPARE(form.draft.locationLabel, u"Home"_qs);
        QVERIFY(!form.showing("reminders.location.coordinates"));
    }

    void withoutALocationServiceTheToggleStaysOff_data()
    {
        QTest::addColumn<bool>("withPlaces");
        QTest::newRow("the service refuses") << true;
        QTest::newRow("no service at all") << false;
    }

    void withoutALocationServiceTheToggleStaysOff()
    {
        QFETCH(bool, withPlaces);
        ReminderDraft draft = draftOf(ReminderRecurrenceKind::once);
        Form form(draft, withPlaces);
        form.click("reminders.location.enable");
        // With a service the refusal arrives as a signal after the click. Without one places is
        // null and must not be used, and the click alone has to lead to the same end state.
        if (withPlaces)
            Q_EMIT form.places->unavailable();
        QVERIFY(!form.checked("reminders.location.enable"));
        QCOMPARE(form.draft.locationLat, std::nullopt);
        QVERIFY(!form.showing("reminders.location.busy"));
        QVERIFY(!form.showing("reminders.location.coordinates"));
        QVERIFY(form.showing("reminders.location.unavailable"));
    }
};

MURMELA_TEST_MAIN(TestReminderRecurrenceView)
#include "tst_reminderrecurrenceview.moc"
