/*
 * Drives the two translate sheets, one for a history entry and one for the current clipboard,
 * through their buttons and keys. A sheet asks the store to translate, the store calls a fake HTTP
 * service, and the sheet's state and labels show what came of it. The service and its routes are
 * set up once, while each test gets a new store, so no translation is left over from the test
 * before. The clipboard is a fake that the tests fill and read directly.
 */
#include <QtTest>

#include "../ClipboardTestSupport.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardTranslateSheets.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace murmela;
using test::ClipboardFixture;
using State = ClipboardTranslateSheetBase::State;

namespace {

using murmela::test::t;

} // namespace

// The popover's translate sheets show the store's translation state, offscreen.
class TestClipboardTranslateSheets : public QObject
{
    Q_OBJECT

private:
    // The database, clipboard and service are declared before the store and so outlive it, as the
    // store is built on them.
    ClipboardFixture m_f;
    test::FakePasteboard m_pasteboard;
    test::FakeService m_service;
    std::unique_ptr<ClipboardStore> m_store;
    bool m_signedIn = true;
    DictationLanguage m_language = DictationLanguage::De;

    // Hands a sheet a getter and a setter over m_language, so the choice lives outside the sheet.
    // init() does not reset it: a language picked in one test would still be set in the next.
    ClipboardTranslateLanguage language()
    {
        return {[this] { return m_language; }, [this](DictationLanguage each) { m_language = each; }};
    }

    ClipboardEntry entry() { return *m_f.capture(u"Hello"_qs); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        // The translation call fails; its one transform answers.
        m_service.addRoute("POST", u"/v1/clipboard/translate"_qs, test::FakeResponse::raw(500, "down"));
        m_service.addRoute("POST", u"/v1/dictation/transform"_qs,
            test::FakeResponse::json(200, QJsonObject {{u"transformed_text"_qs, u"Hallo"_qs}}));
    }

    void init()
    {
        m_signedIn = true;
        m_pasteboard.held = {};
        m_store = std::make_unique<ClipboardStore>(*m_f.db, &m_pasteboard, ClipboardNoteSaver());
        // The sign-in flag is read at each call, so a test may change it after this. The base URL
        // ends in /v1, which is why the routes above carry that prefix.
        m_store->setCloudAccess(
            {[this] { return m_signedIn; }, [this] { return m_service.baseUrl(u"/v1"_qs).toString(); },
                [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); }, {}});
    }

    // Idle, working while the answer is held, then the result; Return inserts it, copy keeps it
    // open with only the translation on the clipboard. A finished translation is gone next time.
    void entrySheetGoesThroughItsStates()
    {
        QStringList inserted;
        auto sheet = std::make_unique<ClipboardPopoverTranslateSheet>(entry(), *m_store, language());
        sheet->onInsert = [&](const QString &text) { inserted.append(text); };
        // Needed for the checks below: a child widget's isVisible() is false as long as its window
        // is hidden.
        sheet->show();
        QCOMPARE(sheet->state(), State::Idle);
        QCOMPARE(sheet->languagePicker()->currentData().toString(), u"de"_qs);

        // Without the hold, the answer could arrive before Working is seen.
        m_service.holdResponses();
        sheet->translateButton()->click();
        QTRY_COMPARE(sheet->state(), State::Working);
        QVERIFY(!sheet->translateButton()->isVisible());
        m_service.releaseHeld();
        QTRY_COMPARE(sheet->state(), State::Result);
        QCOMPARE(sheet->resultLabel()->text(), u"Hallo"_qs);
        QVERIFY(sheet->insertButton()->isVisible());

        sheet->copyButton()->click();
        QCOMPARE(m_pasteboard.text(), u"Hallo"_qs);
        QCOMPARE(sheet->state(), State::Result);

        QTest::keyClick(sheet.get(), Qt::Key_Return);
        // Exactly one insertion, from Return; the copy before it must not have added another.
        QCOMPARE(inserted, QStringList({u"Hallo"_qs}));
        // The first sheet is gone before the next one opens on the same store, so Idle there shows
        // that the finished translation was dropped and not merely hidden behind a new store.
        sheet.reset();

        auto again = std::make_unique<ClipboardPopoverTranslateSheet>(entry(), *m_store, language());
        again->show();
        QCOMPARE(again->state(), State::Idle);
    }

    // Signed out: the sign-in text under the button, the sheet idle.
    void signedOutStaysIdleWithTheError()
    {
        m_signedIn = false;
        auto sheet = std::make_unique<ClipboardPopoverTranslateSheet>(entry(), *m_store, language());
        sheet->show();
        sheet->translateButton()->click();
        // Waits, because the error may appear only after the click has returned. Once it is there,
        // the sheet must be Idle again and ready for another try.
        QTRY_VERIFY(sheet->errorLabel()->isVisible());
        QCOMPARE(sheet->state(), State::Idle);
        QCOMPARE(sheet->errorLabel()->text(), t(u"notify.commandSignIn.body"));
    }

    // The preview follows the clipboard; without text Translate is off; Return inserts nothing.
    void currentSheetFollowsTheClipboard()
    {
        // Spaces and line breaks alone count as no text, so the sheet shows its hint and keeps
        // Translate off.
        m_pasteboard.setText(u"  \n "_qs);
        QStringList inserted;
        auto sheet = std::make_unique<ClipboardCurrentTranslateSheet>(*m_store, language());
        sheet->onInsert = [&](const QString &text) { inserted.append(text); };
        sheet->show();
        QVERIFY(sheet->findChild<QLabel *>(u"noClipboardText"_qs)->isVisible());
        QVERIFY(!sheet->translateButton()->isEnabled());

        m_pasteboard.setText(u" Hello \n"_qs);
        // The sheet is drawn again after the clipboard changed, and the new text must then show
        // up: " Hello \n" is trimmed to "Hello", the button comes on and the hint goes.
        sheet->repaint();
        QTRY_VERIFY(sheet->translateButton()->isEnabled());
        QCOMPARE(sheet->previewLabel()->text(), u"Hello"_qs);
        QVERIFY(!sheet->findChild<QLabel *>(u"noClipboardText"_qs)->isVisible());

        sheet->translateButton()->click();
        QTRY_COMPARE(sheet->state(), State::Result);
        // Unlike in the entry sheet, Return does nothing here even with a result showing. Checking
        // this before the click proves that the one insertion comes from the button.
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QVERIFY(inserted.isEmpty());
        sheet->insertButton()->click();
        QCOMPARE(inserted, QStringList({u"Hallo"_qs}));
    }
};

MURMELA_TEST_MAIN(TestClipboardTranslateSheets)
#include "tst_clipboardtranslatesheets.moc"
