/*
 * Exercises the sheet that turns a note into a calendar event, with a fake writer in place of the
 * system calendar. The rig supplies the calendars, the clock and the result of each create
 * attempt, and records the drafts it receives and the callbacks the sheet makes. Tests fill in the
 * form, confirm by mouse or Return key, and compare the recorded draft and the order of callbacks.
 * Failures are queued per attempt and a gate can hold an attempt open, which makes the busy state
 * and a sheet closed midway observable.
 */
#include <QtTest>

#include <QApplication>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSpinBox>

#include <QCoro/QCoroFuture>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/TextContrast.h"
#include "notes/services/NotesEventKitWriter.h"
#include "notes/ui/sheets/NotesEventCreateSheet.h"
#include "support/Screenshots.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;

namespace {

// A time off any round minute or quarter hour, so rounding would show: the start expected one hour
// later is exactly 10:17:23.
const QDateTime kBuilt(QDate(2026, 3, 1), QTime(9, 17, 23));

using murmela::test::t;

// The list is a by-value parameter, so it is kept in the coroutine itself for as long as that
// runs.
QCoro::Task<QList<SystemCalendarInfo>> answerCalendars(QList<SystemCalendarInfo> calendars)
{
    co_return calendars;
}

// Each attempt waits for its gate when the test set one, then fails with `failure` or answers "E1".
QCoro::Task<QString> answerCreate(QFuture<void> gate, bool gated, std::optional<NotesEventKitError::Code> failure)
{
    // The flag is needed beside the future, because a default-constructed QFuture belongs to no
    // promise and must not be taken for a gate.
    if (gated)
        co_await gate;
    // Thrown inside the coroutine, the error reaches the sheet where it awaits the result, not
    // where it makes the call.
    if (failure)
        throw NotesEventKitError(*failure);
    co_return u"E1"_qs;
}

NoteItem note(const QString &title, const QString &body = {})
{
    NoteItem item;
    item.id = u"n1"_qs;
    item.title = title;
    item.body = body;
    return item;
}

// Owns a shown sheet together with everything its callbacks touch. The lambdas capture `this`, so
// the rig has to stay at one address while the sheet or a running attempt can still call them.
struct SheetRig
{
    explicit SheetRig(const NoteItem &item, const QString &snippet = {}, QList<SystemCalendarInfo> calendars = {})
    {
        NotesEventCreateSheet::Writer writer;
        writer.writableCalendars = [calendars] { return answerCalendars(calendars); };
        // The draft is recorded before the outcome is chosen, so the number of drafts is the
        // number of attempts. Each attempt uses up one queued failure: with one entry the first
        // attempt fails and the second succeeds. Failures and gate are read at the call, so a test
        // may set them after the sheet is open.
        writer.createConfirmed = [this](NotesEventCreateDraft draft) {
            drafts.append(draft);
            std::optional<NotesEventKitError::Code> failure;
            if (!failures.isEmpty())
                failure = failures.takeFirst();
            const bool gated = gate != nullptr;
            return answerCreate(gated ? gate->future() : QFuture<void>(), gated, failure);
        };
        writer.now = [] { return kBuilt; };
        sheet = std::make_unique<NotesEventCreateSheet>(
            item, snippet, [this](const QString &id) { calls.append(u"created:"_qs + id); },
            [this] { calls.append(u"dismiss"_qs); }, writer);
        sheet->show();
        // The calendars are awaited, so the constructor returns only once the sheet has them and
        // the picker can be checked.
        QTRY_VERIFY(sheet->calendarsLoaded());
    }

    // Gives null when the sheet has no such widget, which the prefill test uses to tell that no
    // snippet is shown.
    template <typename T> T *child(const QString &name) const { return sheet->findChild<T *>(name); }
    QLineEdit *title() const { return child<QLineEdit>(u"notes.eventCreate.titleField"_qs); }
    QPushButton *confirm() const { return child<QPushButton>(u"notes.eventCreate.confirm"_qs); }
    QLabel *error() const { return child<QLabel>(u"notes.eventCreate.error"_qs); }

    QList<NotesEventKitError::Code> failures;
    std::shared_ptr<QPromise<void>> gate;
    QList<NotesEventCreateDraft> drafts;
    QStringList calls;
    // Declared last and therefore destroyed first, while the lists its callbacks append to still
    // exist.
    std::unique_ptr<NotesEventCreateSheet> sheet;
};

} // namespace

class TestNotesEventCreateSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixed to English because a test compares the literal label "Duration: 45 min".
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void prefillsTheTitle_data()
    {
        QTest::addColumn<QString>("noteTitle");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("title");
        const QString longSnippet = QString(100, QLatin1Char('x'));
        QTest::newRow("the note's title") << u"Plan"_qs << u"Body"_qs << u"Plan"_qs;
        QTest::newRow("a short snippet whole") << QString() << u"Call Anna"_qs << u"Call Anna"_qs;
        // The snippet has 100 characters and the title field gets the first 80. The note's own
        // title, when there is one, wins over the snippet, as the first row shows.
        QTest::newRow("80 characters of a long snippet") << QString() << longSnippet << longSnippet.left(80);
        QTest::newRow("nothing") << QString() << QString() << QString();
        QTest::newRow("markup stays text") << QString() << u"<b>Call</b> Anna"_qs << u"<b>Call</b> Anna"_qs;
    }

    void prefillsTheTitle()
    {
        QFETCH(QString, noteTitle);
        QFETCH(QString, snippet);
        QFETCH(QString, title);
        SheetRig rig(note(noteTitle), snippet);
        QCOMPARE(rig.title()->text(), title);
        QCOMPARE(rig.confirm()->isEnabled(), !title.isEmpty());
        QCOMPARE(rig.child<QLabel>(u"notes.eventCreate.snippet"_qs) != nullptr, !snippet.isEmpty());
        if (const QLabel *shown = rig.child<QLabel>(u"notes.eventCreate.snippet"_qs))
            QCOMPARE(shown->textFormat(), Qt::PlainText);
        // Blank is as good as empty.
        rig.title()->setText(u"  \n "_qs);
        // The Return key must follow the same rule as the button: with a blank title it creates no
        // draft.
        QVERIFY(!rig.confirm()->isEnabled());
        QTest::keyClick(rig.title(), Qt::Key_Return);
        QVERIFY(rig.drafts.isEmpty());
    }

    // The longest snippet the editor hands over (280 characters) shows whole, every line of it.
    void aLongSnippetShowsWhole()
    {
        // The sentence has 48 characters with its final space; six of them make 288, cut to 280.
        const QString snippet
            = QStringLiteral("Ship the beta to the first testers on Thursday. ").repeated(6).left(280);
        SheetRig rig(note(u"Plan"_qs), snippet);
        // Lets the pending layout run, so that the label has its final width and height when
        // measured.
        QApplication::processEvents();
        const QLabel *shown = rig.child<QLabel>(u"notes.eventCreate.snippet"_qs);
        QVERIFY(shown);
        // heightForWidth is the height the wrapped text needs at the label's width; a smaller
        // actual height would cut off lines.
        QVERIFY2(shown->height() >= shown->heightForWidth(shown->width()),
            qPrintable(QStringLiteral("%1 < %2").arg(shown->height()).arg(shown->heightForWidth(shown->width()))));
    }

    void startsAnHourLaterForAnHourInSteps()
    {
        SheetRig rig(note(u"Plan"_qs));
        QCOMPARE(rig.child<QDateTimeEdit>(u"notes.eventCreate.start"_qs)->dateTime(), kBuilt.addSecs(3600));
        auto *duration = rig.child<QSpinBox>(u"notes.eventCreate.duration"_qs);
        QCOMPARE(duration->value(), 60);
        duration->stepDown();
        QCOMPARE(duration->value(), 45);
        QCOMPARE(rig.child<QLabel>(u"notes.eventCreate.durationLabel"_qs)->text(), u"Duration: 45 min"_qs);
        // From 45 the 15-minute steps reach the lower bound after two, and the remaining eight
        // change nothing. Forty steps up from 15 would give 615, so the value stops at 480.
        for (int i = 0; i < 10; ++i)
            duration->stepDown();
        QCOMPARE(duration->value(), 15);
        for (int i = 0; i < 40; ++i)
            duration->stepUp();
        QCOMPARE(duration->value(), 480);
        QCOMPARE(rig.sheet->draft().durationMinutes, 480);
    }

    void offersTheWritableCalendars_data()
    {
        QTest::addColumn<QList<SystemCalendarInfo>>("calendars");
        QTest::addColumn<std::optional<QString>>("chosen");
        // An empty optional stands for "no calendar chosen" and has to reach the draft as such,
        // not as an empty string.
        QTest::newRow("none: no picker, the store's default")
            << QList<SystemCalendarInfo>() << std::optional<QString>();
        QTest::newRow("the first of the store's order") << QList<SystemCalendarInfo> {{u"work"_qs, u"Work"_qs},
            {u"home"_qs, u"Home"_qs}} << std::optional<QString>(u"work"_qs);
    }

    void offersTheWritableCalendars()
    {
        QFETCH(QList<SystemCalendarInfo>, calendars);
        QFETCH(std::optional<QString>, chosen);
        SheetRig rig(note(u"Plan"_qs), u"Body"_qs, calendars);
        auto *picker = rig.child<QComboBox>(u"notes.eventCreate.calendar"_qs);
        // The picker exists even without calendars and is merely hidden. isVisibleTo asks about
        // its own state relative to the sheet.
        QCOMPARE(picker->isVisibleTo(rig.sheet.get()), !calendars.isEmpty());
        QCOMPARE(picker->count(), calendars.size());
        QCOMPARE(rig.sheet->selectedCalendarID(), chosen);
        QTest::keyClick(rig.title(), Qt::Key_Return);
        // Success makes two callbacks, the created id and the dismissal, so two calls mean the
        // attempt is complete.
        QTRY_COMPARE(rig.calls.size(), 2);
        QCOMPARE(rig.drafts.size(), 1);
        const NotesEventCreateDraft &draft = rig.drafts.constFirst();
        QCOMPARE(draft.calendarIdentifier, chosen);
        QCOMPARE(draft.title, u"Plan"_qs);
        QCOMPARE(draft.noteID, u"n1"_qs);
        QCOMPARE(draft.bodySnippet, u"Body"_qs);
        QCOMPARE(draft.durationMinutes, 60);
    }

    void aFailureStaysUntilTheRetrySucceeds()
    {
        SheetRig rig(note(u"Plan"_qs));
        rig.failures = {NotesEventKitError::Code::accessDenied};
        rig.title()->setText(u"Plan review"_qs);
        QTest::mouseClick(rig.confirm(), Qt::LeftButton);
        // Taken from the same error code the fake throws, so the test does not depend on the
        // wording.
        const QString refused = NotesEventKitError(NotesEventKitError::Code::accessDenied).message();
        QTRY_COMPARE(rig.sheet->errorMessage(), refused);
        QVERIFY(rig.error()->isVisibleTo(rig.sheet.get()));
        QCOMPARE(rig.error()->text(), refused);
        QVERIFY(rig.calls.isEmpty());
        QCOMPARE(rig.title()->text(), u"Plan review"_qs);

        // The retry is held open, so the working state can be seen with the earlier error still on
        // display. The message goes neither on the press nor while waiting, and the edited title
        // is sent again as it stood.
        rig.gate = std::make_shared<QPromise<void>>();
        rig.gate->start();
        QTest::mouseClick(rig.confirm(), Qt::LeftButton);
        QTRY_COMPARE(rig.drafts.size(), 2);
        QVERIFY(rig.sheet->isBusy());
        QCOMPARE(rig.confirm()->text(), t(u"notes.eventCreate.working"));
        QVERIFY(!rig.confirm()->isEnabled());
        QVERIFY(rig.error()->isVisibleTo(rig.sheet.get()));
        QCOMPARE(rig.error()->text(), refused);
        QCOMPARE(rig.drafts.at(1).title, u"Plan review"_qs);
        rig.gate->finish();
        QTRY_COMPARE(rig.calls, (QStringList {u"created:E1"_qs, u"dismiss"_qs}));
        QVERIFY(!rig.sheet->isBusy());
    }

    // The error line is red and reads at 4.5:1 in either scheme, also after the desktop changes
    // its scheme while the sheet is open.
    void theErrorLineReadsInBothSchemes()
    {
        // Declared before the rig, so it outlives the sheet, and starts in the light scheme.
        test::ScreenshotScheme scheme(false);
        SheetRig rig(note(u"Plan"_qs));
        rig.failures = {NotesEventKitError::Code::accessDenied};
        QTest::mouseClick(rig.confirm(), Qt::LeftButton);
        QTRY_VERIFY(rig.error()->isVisible());
        // A lambda, so the colours are read anew each time the check below polls; the label may be
        // repainted some time after the scheme switches.
        const auto reading = [&rig] {
            const QColor ink = TextContrast::inkOf(*rig.error()).value_or(QColor());
            return MindColorContrast::contrastRatio(ink, TextContrast::groundOf(*rig.error()));
        };
        for (const bool dark : {false, true, false}) {
            scheme.setDark(dark);
            // Waits until the sheet's own palette has changed over. Measuring earlier could pass
            // on the colours of the previous scheme.
            QTRY_COMPARE(rig.sheet->palette().color(QPalette::Window).lightness() < 128, dark);
            QTRY_VERIFY2(reading() >= TextContrast::kMinimum, qPrintable(QString::number(reading())));
            const QColor ink = TextContrast::inkOf(*rig.error()).value_or(QColor()).toRgb();
            // "Red" here means that the red channel exceeds green and blue by more than 40 each,
            // which leaves room for a different shade per scheme.
            QVERIFY(ink.red() > ink.green() + 40 && ink.red() > ink.blue() + 40);
        }
    }

    void aSheetClosedMeanwhileStillReports()
    {
        SheetRig rig(note(u"Plan"_qs));
        rig.gate = std::make_shared<QPromise<void>>();
        rig.gate->start();
        QTest::mouseClick(rig.confirm(), Qt::LeftButton);
        QTRY_COMPARE(rig.drafts.size(), 1);
        // The sheet goes while the create is suspended at the gate. The event still comes into
        // being, so the id and the dismissal must be reported in the usual order; the callbacks
        // write to the rig, which is still there.
        rig.sheet.reset();
        rig.gate->finish();
        QTRY_COMPARE(rig.calls, (QStringList {u"created:E1"_qs, u"dismiss"_qs}));
    }
};

MURMELA_TEST_MAIN(TestNotesEventCreateSheet)
#include "tst_noteseventcreatesheet.moc"
