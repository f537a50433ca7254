/*
 * Drives a real ComposeView by the object names of its widgets and checks that widgets, draft
 * controller and model stay in step. Each test gets its own controller from init() and builds the
 * view on it, with an environment of callbacks for session, sign-in and copying. The tests that
 * need a history serve one fixed item from a FakeService, while the others have no session.
 * History arrives asynchronously, so those tests wait with the QTRY macros before they touch a row
 * or a result.
 */
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QtTest>

#include "compose/ui/ComposeView.h"
#include "compose/window/ComposeModel.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/LongText.h"
#include "compose/window/ComposeDraftController.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Expected labels come from the same store as the view's texts, so a changed wording does not
// break a test, while a wrong key does.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace

class TestComposeView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The registry has to exist
    // before the controller that is built on it.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_registry = std::make_unique<DirtyStateRegistry>();
        m_draft = std::make_unique<ComposeDraftController>(*m_registry);
        // One object of this class runs all tests, so a test that signs out would otherwise leave
        // the later ones signed out.
        m_signedIn = true;
    }
    void cleanup()
    {
        // Reverse order of init(): the controller goes before the registry it was given.
        m_draft.reset();
        m_registry.reset();
        m_home.reset();
    }

    void theFieldsFollowTheIntent_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("visible");
        // The names are suffixes of the editors' object names, listed in the order in which the
        // test loops over them, because the joined strings are compared.
        QTest::newRow("reply") << u"reply"_s << u"instruction thread"_s;
        QTest::newRow("compose") << u"compose"_s << u"instruction"_s;
        QTest::newRow("rewrite") << u"rewrite"_s << u"text"_s;
        QTest::newRow("expand") << u"expand"_s << u"text"_s;
        // The empty list has a second use: the test also reads it as "Generate stays disabled".
        QTest::newRow("unknown") << u"summarize"_s << QString();
    }
    void theFieldsFollowTheIntent()
    {
        QFETCH(QString, intent);
        QFETCH(QString, visible);
        // Fields that the intent hides are filled too, so what shows depends on the intent and not
        // on which texts are empty.
        m_draft->setDraft({intent, u"work"_s, u"Be kind"_s, u"The thread"_s, u"The text"_s});
        ComposeView view(*m_draft, std::nullopt, environment());
        view.resize(960, 640);
        view.show();
        QStringList shown;
        for (const QString &name : {u"instruction"_s, u"thread"_s, u"text"_s}) {
            // Hidden editors still have to exist, since the lookup result is used directly.
            // isVisibleTo asks about visibility relative to the view, so it does not depend on the
            // window being on screen.
            if (view.findChild<QPlainTextEdit *>(u"compose-"_s + name)->isVisibleTo(&view))
                shown.append(name);
        }
        QCOMPARE(shown.join(u' '), visible);
        // One intent is chosen: a screen reader hears radio buttons.
        for (const QString &each : ComposeModel::intents()) {
            QAccessibleInterface *segment
                = QAccessible::queryAccessibleInterface(view.findChild<QWidget *>(u"compose-intent-"_s + each));
            QVERIFY(segment);
            QCOMPARE(segment->role(), QAccessible::RadioButton);
        }
        // Every field that is filled makes the form complete; an unknown intent never is.
        QCOMPARE(view.findChild<QPushButton *>(u"compose-generate"_s)->isEnabled(), !visible.isEmpty());
    }

    void signedOutShowsTheNoteAndDisablesGenerate()
    {
        // isLoggedIn reads this flag whenever it is called, so it is cleared before the view is
        // built.
        m_signedIn = false;
        m_draft->setDraft({u"reply"_s, u"email"_s, {}, u"A thread"_s, {}});
        ComposeView view(*m_draft, std::nullopt, environment());
        view.show();
        QVERIFY(!view.findChild<QPushButton *>(u"compose-generate"_s)->isEnabled());
        QTRY_VERIFY(labelShowing(view, t(u"compose.signInRequired")));
        // Checked only after the note has appeared; earlier, the missing label could merely mean
        // that the view had not settled yet.
        QVERIFY(!labelShowing(view, t(u"compose.historyEmpty")));
    }

    void aPrefillShowsItsBannerAndTypingFollowsTheDraft()
    {
        // The leading "Subject:" makes this a reply, so the whole selection lands in the thread
        // field rather than in the text field.
        const auto prefill = ComposeContextCapture::captureSelection(u"Subject: Lunch\nSee you at noon?"_s);
        ComposeView view(*m_draft, prefill, environment());
        view.show();
        auto *banner = view.findChild<QLabel *>(u"compose-prefill-banner"_s);
        QVERIFY(banner->isVisibleTo(&view));
        QCOMPARE(banner->text(), t(u"compose.prefillBannerSelection"));
        auto *thread = view.findChild<QPlainTextEdit *>(u"compose-thread"_s);
        QCOMPARE(thread->toPlainText(), u"Subject: Lunch\nSee you at noon?"_s);

        // setPlainText emits textChanged just as typing does. The comparison below does not wait,
        // so the draft has to follow at once.
        thread->setPlainText(u"Another thread"_s);
        QCOMPARE(m_draft->draft().thread, u"Another thread"_s);
    }

    // Closing the window and opening Compose again brings back what was typed.
    void closingAndReopeningKeepsAnEdit()
    {
        {
            // The inner scope destroys the first view before the second is built, so the text
            // cannot come from a surviving widget.
            ComposeView view(*m_draft, std::nullopt, environment());
            view.show();
            view.findChild<QPlainTextEdit *>(u"compose-instruction"_s)->setPlainText(u"Say yes"_s);
            view.close();
        }
        ComposeView again(*m_draft, std::nullopt, environment());
        again.show();
        QCOMPARE(again.findChild<QPlainTextEdit *>(u"compose-instruction"_s)->toPlainText(), u"Say yes"_s);
        // A static call that does not go through m_draft: the edit has to be in the stored draft
        // as well as in the controller.
        QCOMPARE(ComposeDraftController::storedDraft().instruction, u"Say yes"_s);
    }

    // Nothing is cut: a preview shows all its lines, and the copy confirmation moves nothing
    // beside it; a draft for another thread than the form's offers no hand-off to it.
    void textsShowWholeAndMailWaitsForItsThread()
    {
        test::FakeService service;
        // Has to come before serving(), which reads the service's base address.
        QVERIFY(service.start());
        // Wide letters: more lines than two at the sidebar's width in any font.
        const QString preview = u"MEMO WHOM WOW MMM WOMB "_s.repeated(3).trimmed();
        ComposeModel::Environment environment = serving(service,
            QJsonObject {{u"id"_s, u"h1"_s}, {u"intent"_s, u"reply"_s}, {u"profile"_s, u"email"_s},
                {u"thread"_s, u"From: Ana <ana@example.org>"_s}, {u"draft"_s, preview},
                {u"created_at"_s, u"2026-12-01T10:00:00Z"_s}});
        // Reports success without touching the clipboard, which is what lets the model enter its
        // copied state.
        environment.copyText = [](const QString &) { return true; };
        ComposeView view(*m_draft, std::nullopt, environment);
        view.resize(960, 640);
        view.show();
        // The narrowest sidebar: the preview wraps to three lines.
        view.findChild<QSplitter *>()->setSizes({240, 720});
        QTRY_VERIFY(view.findChild<QWidget *>(u"compose-history-item-h1"_s));
        // The row is looked up only once loading has ended, so that the pointer is not taken while
        // the list may still change.
        QTRY_VERIFY(!view.model()->loading());
        auto *row = view.findChild<QWidget *>(u"compose-history-item-h1"_s);
        auto *text = row->findChild<QLabel *>();
        // The preview has 3 * 23 - 1 = 68 characters, below the 72 at which historyPreview cuts,
        // so the label has to show it without an ellipsis.
        QCOMPARE(text->text(), ComposeModel::historyPreview(view.model()->history().constFirst()));
        // Makes sure the text really needs more than two lines at this width; otherwise the height
        // check below would prove little.
        QVERIFY(text->heightForWidth(text->width()) > 2 * text->fontMetrics().lineSpacing());
        QCOMPARE_GE(text->height(), text->heightForWidth(text->width()));

        view.model()->restoreHistory(view.model()->history().constFirst());
        QTRY_VERIFY(view.findChild<QPushButton *>(u"compose-open-mailto"_s));
        // Looked up anew at each use, so no pointer is kept across updates that might replace the
        // button.
        const auto mail = [&] { return view.findChild<QPushButton *>(u"compose-open-mailto"_s); };
        // Measured before the click, in the view's coordinates, so that a shift of any parent in
        // between would show as well.
        const int mailAt = mail()->mapTo(&view, QPoint()).x();
        QVERIFY(mail()->isEnabled());
        view.findChild<QPushButton *>(u"compose-copy-draft"_s)->click();
        QTRY_VERIFY(view.model()->copied());
        // The new label may differ in width from the old one. Waiting for it first makes sure the
        // position is compared while the confirmation shows.
        QTRY_COMPARE(view.findChild<QPushButton *>(u"compose-copy-draft"_s)->text(), t(u"main.copied"));
        QCOMPARE(mail()->mapTo(&view, QPoint()).x(), mailAt);

        // The restored draft answers the thread to Ana; with another thread in the form, the mail
        // button has to go disabled.
        view.findChild<QPlainTextEdit *>(u"compose-thread"_s)->setPlainText(u"From: Bo <bo@example.org>"_s);
        QTRY_VERIFY(!mail()->isEnabled());
    }

    // A draft of one unbroken megabyte lays out only its beginning, in bounded pieces; a button
    // opens the whole, and Copy still takes it whole.
    void aHugeDraftIsShownInPart()
    {
        test::FakeService service;
        QVERIFY(service.start());
        const QString huge(1024 * 1024, u'x');
        ComposeModel::Environment environment = serving(service,
            QJsonObject {{u"id"_s, u"h1"_s}, {u"intent"_s, u"compose"_s}, {u"profile"_s, u"email"_s},
                {u"draft"_s, huge}, {u"created_at"_s, u"2026-12-01T10:00:00Z"_s}});
        // Declared before the view because the callback holds a reference to it: locals are
        // destroyed in reverse order, so it outlives the view.
        QString copied;
        environment.copyText = [&copied](const QString &text) {
            copied = text;
            return true;
        };
        ComposeView view(*m_draft, std::nullopt, environment);
        view.resize(960, 640);
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        QTRY_COMPARE(view.model()->history().size(), 1);
        view.model()->restoreHistory(view.model()->history().constFirst());
        QTRY_VERIFY(view.findChild<QLabel *>(u"compose-draft-text"_s));
        const QString shown = view.findChild<QLabel *>(u"compose-draft-text"_s)->text();
        // Allows the shown characters plus one extra character per piece and one more, which
        // leaves room for separators between the pieces but not for the full 1048576 characters.
        QVERIFY(shown.size() <= LongText::kShownChars + LongText::kShownChars / LongText::kPieceChars + 1);
        auto *whole = view.findChild<QPushButton *>(u"compose-draft-whole"_s);
        QVERIFY(whole);
        whole->click();
        // Found right after the click, so the dialog has to open without blocking in an event loop
        // of its own.
        auto *opened = view.findChild<QDialog *>(u"whole-text"_s);
        QVERIFY(opened);
        // The dialog may break the text into lines. The draft itself has no line break, so
        // removing them has to give back exactly the original.
        QCOMPARE(opened->findChild<QPlainTextEdit *>()->toPlainText().remove(u'\n'), huge);
        opened->close();
        view.findChild<QPushButton *>(u"compose-copy-draft"_s)->click();
        // The copy has to equal the draft itself, with neither the cut nor the added breaks of the
        // label.
        QTRY_COMPARE(copied, huge);
    }

private:
    // Matches the whole text and ignores hidden labels, so a negated check passes both when the
    // label is hidden and when it does not exist.
    static bool labelShowing(const QWidget &view, const QString &text)
    {
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(&view))
                return true;
        }
        return false;
    }

    // The environment of a signed-in view on `service`, which answers with a persona and a history
    // of the one `item`.
    ComposeModel::Environment serving(test::FakeService &service, const QJsonObject &item)
    {
        service.addRoute("GET", u"/v1/self/persona"_s,
            test::FakeResponse::json(200,
                QJsonObject {{u"bio"_s, u"Brief."_s}, {u"roles"_s, QJsonArray {}}, {u"goals"_s, QJsonArray {}},
                    {u"values"_s, QJsonArray {}}, {u"locale"_s, u"en"_s},
                    {u"updated_at"_s, u"2026-12-01T10:00:00Z"_s}}));
        service.addRoute("GET", u"/v1/self/compose/history"_s,
            test::FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {item}}}));
        // Starts from the signed-out-of-service environment and replaces only the session, so
        // isLoggedIn still follows m_signedIn. The this-> is needed because the local variable
        // already hides the method in its own initializer.
        ComposeModel::Environment environment = this->environment();
        // Read once and captured by value, so the session callback holds no reference to the
        // service.
        const QString base = service.baseUrl(u"/v1"_s).toString();
        environment.session = [base]() -> QCoro::Task<std::optional<ComposeSession>> {
            co_return ComposeSession {base, u"tok"_s};
        };
        return environment;
    }

    ComposeModel::Environment environment()
    {
        ComposeModel::Environment environment;
        // No service in these tests: credentials are never there, so nothing is requested.
        environment.session = []() -> QCoro::Task<std::optional<ComposeSession>> { co_return std::nullopt; };
        // Captures this and reads the flag at call time, so a test can change it without building
        // a new environment.
        environment.isLoggedIn = [this] { return m_signedIn; };
        return environment;
    }

    // Declared in the order of creation, so that destruction without cleanup() would also take the
    // controller first, then the registry, then the home.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<DirtyStateRegistry> m_registry;
    std::unique_ptr<ComposeDraftController> m_draft;
    bool m_signedIn = true;
};

// Q_OBJECT in a source file needs the generated moc file included after the class, as on the next
// line; otherwise the meta-object code is missing at link time.
MURMELA_TEST_MAIN(TestComposeView)
#include "tst_composeview.moc"
