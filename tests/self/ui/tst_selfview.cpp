/*
 * Drives a SelfView and its parts as a user would, by typing, clicking, scrolling and
 * accessibility, and checks what the widgets show, what the model holds and what the fake service
 * received. Most tests script the service's answers in a SelfWindowFixture, take the model out of
 * it, build the view on that model and then act. Replies arrive through the event loop, so checks
 * after a click mostly poll with the QTRY macros. The UI language is state shared by the whole
 * process, so tests that change it set English again. The banner and contrast tests need no
 * service.
 */
#include <QtTest>

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearancePalette.h"
#include "foundation/config/UiTheme.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/LongText.h"
#include "self/ui/chat/SelfChatMessageView.h"
#include "self/ui/chat/SelfChatColumn.h"
#include "self/ui/chat/SelfChatListModel.h"
#include "self/ui/window/SelfBanners.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/ui/window/SelfView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../window/SelfWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Collects label texts first and push button captions after them, so an expected list must name
// the buttons last. isVisibleTo() asks whether a child would show if root were shown, which lets
// tests check widgets that were never put on screen. Tool buttons are not looked at.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    }
    // An empty caption is kept here, unlike an empty label, so a visible button without text still
    // changes the result.
    for (const QPushButton *button : root.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&root))
            texts.append(button->text());
    }
    return texts;
}

// Shows `view` at the size of these tests and loads its model.
void showLoaded(SelfView &view, SelfWindowModel &model)
{
    // Row rectangles and scroll ranges depend on a laid out window, so the size and the exposure
    // come before the messages are loaded.
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    runTask(model.reload());
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. Tests that need a service build their own fixture, so no requests or messages pass
// from one to the next.
class TestSelfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the exact texts of one banner. The button caption appears only where the kind
    // has an action and its callback was given: disabled without a callback has two texts, with it
    // three.
    void bannersByKind_data()
    {
        // The enum travels as an int, and QFETCH must name the same type as the column. The test
        // casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("actionsGiven");
        QTest::addColumn<QStringList>("texts");
        using K = SelfErrorKind;
        // present() is given no detail text, so the generic message is expected with the
        // unknown-detail wording in its placeholder.
        const QString generic = AppLanguageStore::fillPlaceholders(
            uitext::t(u"self.error.generic"), {uitext::t(u"self.error.unknownDetail")});
        QTest::newRow("disabled without its action")
            << int(K::disabled) << false
            << QStringList {uitext::t(u"self.error.disabledTitle"), uitext::t(u"self.error.disabledHint")};
        QTest::newRow("disabled") << int(K::disabled) << true
                                  << QStringList {uitext::t(u"self.error.disabledTitle"),
                                         uitext::t(u"self.error.disabledHint"),
                                         uitext::t(u"self.error.enableCloudSync")};
        QTest::newRow("training opt-out with both actions")
            << int(K::trainingOptOut) << true
            << QStringList {uitext::t(u"self.error.trainingOptOutTitle"), uitext::t(u"self.error.trainingOptOutHint"),
                   uitext::t(u"self.error.openPrivacySettings")};
        // Both callbacks are given in this row and the next, yet no button is expected: these
        // kinds offer no action.
        QTest::newRow("unauthorized") << int(K::unauthorized) << true
                                      << QStringList {uitext::t(u"self.error.unauthorized")};
        QTest::newRow("generic") << int(K::generic) << true << QStringList {generic};
    }
    void bannersByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, actionsGiven);
        QFETCH(QStringList, texts);
        SelfErrorBannerView banner;
        int privacy = 0;
        int cloud = 0;
        // The counters are captured by reference, so a click on the button can be told apart by
        // which one grows.
        banner.present(SelfErrorKind(kind), actionsGiven ? std::function<void()>([&] { ++privacy; }) : nullptr,
            actionsGiven ? std::function<void()>([&] { ++cloud; }) : nullptr);
        // The whole list is compared, so an extra visible label or button fails as surely as a
        // missing one.
        QCOMPARE(visibleTexts(banner), texts);
        // Kinds without an action may have no button or a hidden one; both skip the click.
        if (QPushButton *button = banner.findChild<QPushButton *>(); button && button->isVisibleTo(&banner)) {
            button->click();
            // The sum shows that one click ran one callback, and the next check shows which. For
            // the training opt-out privacy is 1, so cloud must be 0; for disabled it is the other
            // way round.
            QCOMPARE(privacy + cloud, 1);
            QCOMPARE(privacy, kind == int(SelfErrorKind::trainingOptOut) ? 1 : 0);
        }
    }

    // The count takes the language's plural form.
    void theOutboxBannerCountsCaptures_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("en one") << int(AppLanguage::En) << 1 << u"1 capture waiting to be sent"_s;
        QTest::newRow("en twelve") << int(AppLanguage::En) << 12 << u"12 captures waiting to be sent"_s;
        // Russian picks the form by the last digits: 21 ends in 1 and takes the singular, 3 takes
        // the "few" form, and 12 takes the "many" form although it ends in 2.
        QTest::newRow("ru one") << int(AppLanguage::Ru) << 21 << u"21 запись ждёт отправки"_s;
        QTest::newRow("ru few") << int(AppLanguage::Ru) << 3 << u"3 записи ждут отправки"_s;
        QTest::newRow("ru many") << int(AppLanguage::Ru) << 12 << u"12 записей ждут отправки"_s;
    }
    void theOutboxBannerCountsCaptures()
    {
        QFETCH(int, language);
        QFETCH(int, count);
        QFETCH(QString, message);
        int retries = 0;
        // The language is set before the banner is made and counted, so the message is built under
        // it.
        AppLanguageStore::shared().setLanguage(AppLanguage(language), false);
        SelfCaptureOutboxBanner banner([&retries] { ++retries; });
        banner.setCount(count);
        // English comes back before the checks, because a failing check returns at once and would
        // leave the other tests in Russian. The banner is expected to keep the text it already
        // built.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QVERIFY(visibleTexts(banner).contains(message));
        QCOMPARE(banner.accessibleName(), message);
        banner.findChild<QPushButton *>()->click();
        QCOMPARE(retries, 1);
    }

    // Follows one question from the empty field to the finished reply, then a second one from a
    // follow-up button.
    void theChatColumnFollowsTheModel()
    {
        SelfWindowFixture rig;
        // The partial text "Hel" and the final "Hello" differ on purpose: the last check on the
        // row shows that the final reply replaces what was streamed.
        rig.service.addRoute("POST", u"/self/chat"_s,
            FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        // With the response held back, the waiting state lasts until releaseHeld(), so it can be
        // checked without racing the reply.
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        // release() gives up ownership and the raw pointer goes to the view. The view is declared
        // after the fixture, so it is destroyed first.
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfChatColumn *chat = view.chatColumn();
        QVERIFY(!chat->sendButton()->isEnabled());
        // The microphone shows a symbol; a screen reader hears what it does.
        auto *voice = chat->findChild<QToolButton *>(u"self-chat-voice-button"_s);
        QVERIFY(voice);
        QCOMPARE(voice->accessibleName(), u"Dictate the question"_s);
        // Blanks alone must not enable Send.
        QTest::keyClicks(chat->input(), u"   "_s);
        QVERIFY(!chat->sendButton()->isEnabled());
        QTest::keyClicks(chat->input(), u"Hi"_s);
        QVERIFY(chat->sendButton()->isEnabled());
        // The model keeps the draft exactly as typed, with its three leading blanks. The request
        // list at the end of this test expects "Hi", so the trimming belongs to sending and not to
        // typing.
        QCOMPARE(model->chatInput(), u"   Hi"_s);

        chat->sendButton()->click();
        // Waiting: the message and the live bubble with its typing line; the button stops the reply.
        QTRY_COMPARE(chat->list()->model()->rowCount(), 2);
        QCOMPARE(chat->list()->model()->index(1, 0).data(SelfChatListModel::RoleRole).toString(), u"streaming"_s);
        QCOMPARE(chat->sendButton()->text(), u"Stop"_s);
        QVERIFY(chat->sendButton()->isEnabled());
        QCOMPARE(chat->input()->text(), QString());
        rig.service.releaseHeld();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(chat->sendButton()->text(), u"Send"_s);
        // Still two rows: the finished reply takes the place of the live bubble instead of being
        // added under it.
        QCOMPARE(chat->list()->model()->rowCount(), 2);
        QCOMPARE(chat->list()->model()->index(1, 0).data(SelfChatListModel::ContentRole).toString(), u"Hello"_s);

        // A follow-up question is sent as it is, from its own button.
        QPushButton *followUp = nullptr;
        // The column holds other push buttons, such as Send, so the follow-up is picked by its
        // caption and by being visible.
        for (QPushButton *button : chat->findChildren<QPushButton *>()) {
            if (button->text() == u"And then?" && button->isVisibleTo(chat))
                followUp = button;
        }
        QVERIFY(followUp);
        followUp->click();
        // Two rows for the first exchange and two for this one. No second releaseHeld() is needed
        // for the reply to arrive.
        QTRY_COMPARE(chat->list()->model()->rowCount(), 4);
        QTRY_VERIFY(!model->busy());
        QStringList asked;
        for (const RecordedRequest &request : rig.service.requests()) {
            if (request.path == u"/self/chat")
                asked.append(request.jsonBody().value(u"message"_s).toString());
        }
        QCOMPARE(asked, (QStringList {u"Hi"_s, u"And then?"_s}));
    }

    // Stopped before anything came, the message goes back to the field, sent by nothing else.
    void theStopButtonEndsAWaitingReply()
    {
        SelfWindowFixture rig;
        rig.service.addRoute("POST", u"/self/chat"_s, FakeResponse::events({"data: {\"delta\":\"Hel\"}"}));
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfChatColumn *chat = view.chatColumn();
        QTest::keyClicks(chat->input(), u"Hi"_s);
        chat->sendButton()->click();
        // Waits until the service holds the request. Stopping earlier could end the reply before
        // anything was sent, which is another case than the one checked here.
        QTRY_COMPARE(rig.service.heldCount(), 1);
        // The same button now means Stop, as the model is busy.
        chat->sendButton()->click();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(chat->input()->text(), u"Hi"_s);
        QCOMPARE(chat->sendButton()->text(), u"Send"_s);
        // Both the question and the live bubble are gone, so the text is in the field only and not
        // in the transcript as well.
        QCOMPARE(chat->list()->model()->rowCount(), 0);
        QCOMPARE(rig.service.count("POST", u"/self/chat"_s), 1);
        // The service has it: the line says so before it is sent again.
        QCOMPARE(model->sectionNotes(), std::optional(uitext::t(u"self.error.mayHaveArrived")));
    }

    // Text placed in the field through accessibility, as a screen reader or dictation sets it,
    // is what Send sends; so is text set over a draft.
    void textSetThroughAccessibilityIsSent()
    {
        SelfWindowFixture rig;
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfChatColumn *chat = view.chatColumn();
        // A typed draft comes first, so the accessible text has to replace it; if it were
        // appended, the comparison with the model would fail.
        QTest::keyClicks(chat->input(), u"typed first"_s);
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(chat->input());
        QVERIFY(field);
        // This goes past the key events, so the model must learn of the change from the field
        // itself.
        field->setText(QAccessible::Value, u"Set by a screen reader"_s);
        QCOMPARE(model->chatInput(), u"Set by a screen reader"_s);
        QVERIFY(chat->sendButton()->isEnabled());
        chat->sendButton()->click();
        QTRY_COMPARE(rig.service.count("POST", u"/self/chat"_s), 1);
        QCOMPARE(rig.service.requests("POST", u"/self/chat"_s).first().jsonBody().value(u"message"_s).toString(),
            u"Set by a screen reader"_s);
        // Lets the reply finish before the view and the fixture go out of scope.
        QTRY_VERIFY(!model->busy());
    }

    // The captions of a bubble (who speaks, the mode under a reply) read at 4.5:1 or more on
    // either bubble in every palette.
    void theModeTagReadsOnItsBubble_data()
    {
        // One row per theme; only the dark theme is resolved with the dark flag set.
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << int(UiTheme::Light) << false;
        QTest::newRow("medium") << int(UiTheme::Medium) << false;
        QTest::newRow("dark") << int(UiTheme::Dark) << true;
        QTest::newRow("slate") << int(UiTheme::Slate) << false;
        QTest::newRow("paper") << int(UiTheme::Paper) << false;
        QTest::newRow("stone") << int(UiTheme::Stone) << false;
    }
    void theModeTagReadsOnItsBubble()
    {
        QFETCH(int, theme);
        QFETCH(bool, dark);
        const AppearancePalette palette = AppearancePalette::resolve(UiTheme(theme), dark);
        // A bubble's fill may be a tint: what shows is it over the page.
        const auto shown = [&palette](const QColor &fill) {
            // Blends each channel by the fill's alpha. A fill of 0.2 at alpha 0.25 over a page of
            // 1.0 shows as 0.2 * 0.25 + 1.0 * 0.75 = 0.8; an opaque fill comes out unchanged.
            // Measuring the raw fill would give the contrast of a colour nobody sees.
            const double a = fill.alphaF();
            const QColor page = palette.page;
            return QColor::fromRgbF(float(fill.redF() * a + page.redF() * (1 - a)),
                float(fill.greenF() * a + page.greenF() * (1 - a)), float(fill.blueF() * a + page.blueF() * (1 - a)));
        };
        // One caption ink serves both bubbles, so it has to pass against each fill.
        for (const bool user : {false, true}) {
            const double ratio = MindColorContrast::contrastRatio(
                SelfChatMessageView::captionInk(palette), shown(SelfChatMessageView::bubbleFill(palette, user)));
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on the %2 bubble"_s.arg(ratio).arg(user ? u"user"_s : u"reply"_s)));
        }
    }

    // Clicks are aimed at the rectangles the delegate reports, since chips and action buttons are
    // painted in the row and are not widgets.
    void chipsOpenOneExcerptAndRunTheirActions()
    {
        SelfWindowFixture rig;
        const auto citation = [](int index, const QString &chunk) {
            return QJsonObject {{u"index"_s, index}, {u"chunk_id"_s, chunk}, {u"source_id"_s, u"s"_s},
                {u"source_title"_s, u"Notes %1"_s.arg(index)}, {u"excerpt"_s, u"What source %1 says."_s.arg(index)}};
        };
        QJsonObject answer = SelfWindowFixture::message(u"m-0"_s, u"assistant"_s, u"An answer"_s);
        // The first two share a chunk: they open and close together.
        answer.insert(u"citations"_s, QJsonArray {citation(1, u"c1"_s), citation(2, u"c1"_s), citation(3, u"c3"_s)});
        rig.answerReload(
            SelfWindowFixture::brief(), SelfWindowFixture::history({answer}), SelfWindowFixture::persona());
        // The fixture's reply is parsed and extended, so it stays a complete reply and only gains
        // the two actions.
        QJsonObject reply = QJsonDocument::fromJson(SelfWindowFixture::reply(u"Shall I?"_s, u"m-1"_s)).object();
        reply.insert(u"suggested_actions"_s,
            QJsonArray {QJsonObject {{u"id"_s, u"a1"_s}, {u"label"_s, u"Email Ana"_s}, {u"icon"_s, u"envelope"_s},
                            {u"type"_s, u"send_email"_s}},
                QJsonObject {{u"id"_s, u"a2"_s}, {u"label"_s, u"Remind me"_s}, {u"icon"_s, u"bell"_s},
                    {u"type"_s, u"remind_me"_s}}});
        rig.service.addRoute("POST", u"/self/chat"_s,
            FakeResponse::events({"data: " + QJsonDocument(reply).toJson(QJsonDocument::Compact)}));
        // Declared before the view, so the list the callback writes to outlives the view.
        QList<SelfAction> executed;
        // Records the action instead of carrying it out. The callback is set before the model is
        // taken from the fixture.
        rig.extra.executeAction = [&executed](SelfAction action) -> QCoro::Task<std::optional<QString>> {
            executed.append(action);
            co_return std::nullopt;
        };
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        runTask(model->reload());
        model->setChatInput(u"Plan it"_s);
        runTask(model->sendChat());
        // Row 0 is the answer from the history, row 1 the question and row 2 the reply with the
        // actions.
        QTRY_COMPARE(view.chatColumn()->list()->model()->rowCount(), 3);

        SelfChatListView *list = view.chatColumn()->list();
        auto *delegate = qobject_cast<SelfChatMessageView *>(list->itemDelegate());
        // Asks for the targets anew on every call: opening an excerpt can change the row's height
        // and move what lies below, so rectangles kept from before a click could be stale. The
        // option carries the list's own rectangle and font, so that the layout matches the row on
        // screen.
        const auto targetsOf = [&](int row) {
            QStyleOptionViewItem option;
            option.rect = list->visualRect(list->model()->index(row, 0));
            option.font = list->font();
            option.widget = list;
            return delegate->targets(option, list->model()->index(row, 0));
        };
        const auto click = [&](const QRect &rect) {
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the list.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QApplication::processEvents();
        };
        QCOMPARE(targetsOf(0).open, (QList<bool> {false, false, false}));
        click(targetsOf(0).citations.at(0));
        // One click opens chips 0 and 1, because the open state belongs to the chunk "c1" they
        // share.
        QTRY_COMPARE(targetsOf(0).open, (QList<bool> {true, true, false}));
        click(targetsOf(0).citations.at(2));
        // Opening "c3" closes "c1": one chunk at a time is open in the answer.
        QTRY_COMPARE(targetsOf(0).open, (QList<bool> {false, false, true}));
        // A second click on an open chip closes it.
        click(targetsOf(0).citations.at(2));
        QTRY_COMPARE(targetsOf(0).open, (QList<bool> {false, false, false}));

        // A mail draft waits for the question; any other action runs at once.
        QCOMPARE(targetsOf(2).actions.size(), 2);
        click(targetsOf(2).actions.at(1));
        QTRY_COMPARE(executed.size(), 1);
        QCOMPARE(executed.first().id, u"a2"_s);
        // The mail action only becomes pending; the count of executed actions stays at 1 until the
        // user decides.
        click(targetsOf(2).actions.at(0));
        QTRY_VERIFY(model->pendingAction());
        QCOMPARE(executed.size(), 1);
        auto *question = view.findChild<QMessageBox *>(u"self-confirm-action"_s);
        QVERIFY(question);
        // Declining clears the pending action without running it.
        question->reject();
        QTRY_VERIFY(!model->pendingAction());
        QCOMPARE(executed.size(), 1);
    }

    // An answer of one unbroken megabyte (or of a megabyte of words) is laid out in bounded pieces
    // and only its beginning in place: the window stays live, and a line under it opens it whole.
    void aHugeAnswerIsLaidOutInPart_data()
    {
        QTest::addColumn<QString>("content");
        // 1024 * 1024 is 1,048,576 characters with no place to break. The other two rows repeat
        // five characters 204,800 times, which makes 1,024,000.
        QTest::newRow("one unbroken megabyte") << QString(1024 * 1024, u'x');
        QTest::newRow("a megabyte of words") << u"word "_s.repeated(200 * 1024);
        QTest::newRow("a megabyte of lines") << u"line\n"_s.repeated(200 * 1024);
    }
    void aHugeAnswerIsLaidOutInPart()
    {
        QFETCH(QString, content);
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(),
            SelfWindowFixture::history({SelfWindowFixture::message(u"huge"_s, u"assistant"_s, content)}),
            SelfWindowFixture::persona());
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        showLoaded(view, *model);
        SelfChatListView *list = view.chatColumn()->list();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        auto *delegate = qobject_cast<SelfChatMessageView *>(list->itemDelegate());
        QStyleOptionViewItem option;
        option.rect = list->visualRect(list->model()->index(0, 0));
        option.font = list->font();
        option.widget = list;
        // Asking for the height makes the delegate measure the message, so there is a layout to
        // look at below.
        QVERIFY(delegate->sizeHint(option, list->model()->index(0, 0)).height() > 0);
        // A length of zero would also pass the upper limit checked further down, so it is ruled
        // out first.
        QVERIFY(delegate->laidOutLength(u"huge"_s) > 0);
        if (content.startsWith(u"word "_s)) {
            // The pieces join without a break: every line but the last holds as many words as the
            // first, none cut short where a piece ended.
            const QList<qsizetype> starts = delegate->lineStarts(u"huge"_s);
            // Three lines are the fewest that leave one to compare with the first, as the last is
            // not checked.
            QVERIFY(starts.size() > 2);
            // Every word takes five characters with its blank, so equal lengths mean equal word
            // counts. With starts 0, 60, 120 and 180, full is 60 and the loop checks 120 - 60 and
            // 180 - 120; the line from 180 has no next start and may be shorter.
            const qsizetype full = starts.at(1) - starts.at(0);
            for (qsizetype i = 1; i + 1 < starts.size(); ++i)
                QVERIFY2(starts.at(i + 1) - starts.at(i) == full,
                    qPrintable(u"line %1: %2 of %3"_s.arg(i).arg(starts.at(i + 1) - starts.at(i)).arg(full)));
        }
        QVERIFY2(delegate->laidOutLength(u"huge"_s) <= LongText::kShownChars,
            qPrintable(QString::number(delegate->laidOutLength(u"huge"_s))));

        // The rectangle of the line that opens the whole text. It must not be empty here, since
        // the message was cut.
        const QRect whole = delegate->targets(option, list->model()->index(0, 0)).whole;
        QVERIFY(!whole.isEmpty());
        // Released on that line, wherever the list has scrolled it.
        QMouseEvent release(QEvent::MouseButtonRelease, whole.center(), list->viewport()->mapToGlobal(whole.center()),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The event goes straight to the delegate, because the line may lie outside the visible
        // part of the list where a real click could not reach it. A true result means the delegate
        // took it.
        QVERIFY(delegate->editorEvent(&release, list->model(), option, list->model()->index(0, 0)));
        QDialog *opened = nullptr;
        // The assignment inside the macro is meant: the search is repeated until the dialog
        // exists, and the pointer is kept for the checks below.
        QTRY_VERIFY((opened = view.findChild<QDialog *>(u"whole-text"_s)));
        const QTextDocument *document = opened->findChild<QPlainTextEdit *>()->document();
        // All of it, in paragraphs short enough to lay out one at a time.
        QString shown = document->toPlainText();
        // A block's length counts its closing separator, hence the + 1 over the piece limit.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            QVERIFY(block.length() <= LongText::kPieceChars + 1);
        shown.remove(u'\n');
        // Splitting into paragraphs adds line breaks the content never had, so breaks are removed
        // on both sides. What is compared is every other character and its order.
        QCOMPARE(shown, QString(content).remove(u'\n'));
        opened->close();
        // Shorter text is shown whole, with no such line.
        QCOMPARE(LongText::isCut(u"A short answer"_s), false);
    }

    // A long history opens at its end; a sent message and its reply stay in sight, and once the
    // user scrolls up to read, a new reply leaves them where they are.
    void theTranscriptFollowsItsEndUntilScrolledUp()
    {
        SelfWindowFixture rig;
        QJsonArray items;
        // Even numbers are the user's and odd ones the assistant's, so the history ends with a
        // reply, h39.
        for (int i = 0; i < 40; ++i)
            items.append(SelfWindowFixture::message(
                u"h%1"_s.arg(i), i % 2 ? u"assistant"_s : u"user"_s, u"Message number %1 of the history"_s.arg(i)));
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(items), SelfWindowFixture::persona());
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        runTask(model->reload());
        SelfChatListView *list = view.chatColumn()->list();
        QScrollBar *bar = list->verticalScrollBar();
        // Without a scroll range the next check would compare 0 with 0 and prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());

        model->setChatInput(u"Hi"_s);
        runTask(model->sendChat());
        // 40 messages from the history, the question and its reply; the reply is row 41.
        QTRY_COMPARE(list->model()->rowCount(), 42);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->model()->index(41, 0))));

        // Stands in for the user scrolling to the top, which has to switch off following the end.
        bar->setValue(0);
        QVERIFY(!list->followsEnd());
        model->setChatInput(u"Again"_s);
        runTask(model->sendChat());
        QTRY_COMPARE(list->model()->rowCount(), 44);
        // The two new rows made the list longer, but the position must not move.
        QCOMPARE(bar->value(), 0);
    }

    void theSetupColumnPlacesSectionsOnceASessionIsKnown()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfSetupColumn *setup = view.setupColumn();
        // The label is made without a parent. Once placed in the column's widget tree, it is
        // deleted with its parent, so the test keeps no pointer to it.
        setup->placeSection(SelfSetupSlot::memorySearch, new QLabel(u"search"_s));
        setup->placeSection(SelfSetupSlot::persona, new QLabel(u"personas"_s));
        // The search section shows before anything is loaded, while the persona section waits for
        // the reload.
        QVERIFY(visibleTexts(*setup).contains(u"search"_s));
        QVERIFY(!visibleTexts(*setup).contains(u"personas"_s));
        runTask(model->reload());
        QVERIFY(visibleTexts(*setup).contains(u"personas"_s));
        QVERIFY(visibleTexts(*setup).contains(u"A calm week"_s));

        // A new UI language makes the columns again over the same state and sections.
        model->setChatInput(u"half typed"_s);
        AppLanguageStore::shared().setLanguage(AppLanguage::De, false);
        // The column has to be fetched again: the pointer taken earlier belongs to the columns
        // before the language change and must not be used any more.
        SelfSetupColumn *rebuilt = view.setupColumn();
        // The label placed before the change has to turn up in the new column, without
        // placeSection() being called again.
        QVERIFY(visibleTexts(*rebuilt).contains(u"personas"_s));
        QCOMPARE(rebuilt->bioEditor()->toPlainText(), u"I write code."_s);
        // The draft was set on the model, so the new field has to take its text from there.
        QCOMPARE(view.chatColumn()->input()->text(), u"half typed"_s);
        QVERIFY(visibleTexts(*view.chatColumn()).contains(u"Mit Self sprechen"_s));
        // English must be back before the last check, whose expected text is looked up in the
        // current language.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

        // The flag changes outside the model, so the signal is sent by hand to make the view read
        // it again.
        rig.signedIn = false;
        Q_EMIT model->changed();
        // The exact list shows that signing out hides all the sections and leaves only the request
        // to sign in.
        QCOMPARE(visibleTexts(*view.setupColumn()), QStringList {uitext::t(u"self.signInRequired")});
    }
};

// The class with Q_OBJECT is declared in a source file, so the generated moc code has to be
// included after it to have the full definition in sight.
MURMELA_TEST_MAIN(TestSelfView)
#include "tst_selfview.moc"
