#include <QJsonArray>
#include <QtTest>

#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "support/FakeDesktop.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The id fills the first two values, and the third is made from the window: window 9 gives 109, so
// two windows of one application differ there as well.
RunningApplication app(const QString &id, qint64 window)
{
    return RunningApplication {id, id, 100 + window, window};
}

// What the user had copied: more than plain text.
PasteboardContents usersClipboard()
{
    // The third format is not text, so putting the clipboard back by way of a string would lose it
    // and fail the comparison.
    return PasteboardContents {{{QStringLiteral("text/plain"), QByteArrayLiteral("user's words")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<b>user's words</b>")},
        {QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}};
}

// Compares the formats together with their data, so a clipboard that kept the text but lost the
// HTML or the image is not equal.
bool operator==(const PasteboardContents &a, const PasteboardContents &b)
{
    return a.formats == b.formats;
}

} // namespace

// The rules of context, targets and read-back on a desktop held in memory.
Q_DECLARE_METATYPE(murmela::SyntheticKeyboard::PasteChord)

class TestInsertionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Building follows the references: the tracker needs the workspace, the service needs the
    // tracker, pasteboard and keyboard, and the target tracker needs the collector and the
    // service. An object moved up would be given one that is not there yet or belongs to the
    // previous test.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_accessibility = std::make_unique<FakeAccessibility>();
        m_workspace = std::make_unique<FakeWorkspace>();
        m_tracker = std::make_unique<PasteTargetTracker>(*m_workspace, QStringLiteral("murmela"));
        m_pasteboard = std::make_unique<FakePasteboard>();
        // Set directly and not through a write, so the count of writes still stands at 0 when a
        // test begins.
        m_pasteboard->held = usersClipboard();
        // Reads the monitor's flag and clears it in one step. A write therefore counts as
        // announced only if the flag was set again for it; one announcement cannot cover two
        // writes.
        m_pasteboard->announced = [this] { return m_monitor.ignoreNextChange.exchange(false); };
        m_keyboard = std::make_unique<FakeKeyboard>();
        m_insertion = std::make_unique<TextInsertionService>(
            *m_accessibility, *m_tracker, *m_pasteboard, m_monitor, m_keyboard.get());
        m_collector = std::make_unique<ContextCollector>(*m_accessibility, *m_workspace);
        m_targets = std::make_unique<DictationTargetTracker>(*m_collector, *m_tracker, *m_insertion);
    }

    // The field grew by the text where the caret (or the selection) was, and by nothing else.
    void verifiedByTheChangeAtTheCaret_data()
    {
        // Start and length describe the field before the insertion and count code points, not
        // UTF-16 units.
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("verified");
        // Caret at 5 in "Hello": the expected field is "Hello" followed by " world", with nothing
        // left over.
        QTest::newRow("appended") << "Hello" << qint64(5) << qint64(0) << "Hello world"
                                  << " world" << true;
        // The words stood in the field already, so finding them there proves nothing; it is the
        // second copy at position 7 that counts.
        QTest::newRow("the same words again") << "Thanks." << qint64(7) << qint64(0) << "Thanks. Thanks."
                                              << " Thanks." << true;
        // An insertion at 11 would have given "Thanks. Bye Thanks."; the unchanged field is no
        // proof, although the word occurs in it.
        QTest::newRow("already in the field, unchanged") << "Thanks. Bye" << qint64(11) << qint64(0) << "Thanks. Bye"
                                                         << " Thanks." << false;
        // The caret is at 0, so the text would have to stand at the start. That the field ends
        // with the same words does not count.
        QTest::newRow("the field ends with it, unchanged")
            << "We said: a dictated sentence." << qint64(0) << qint64(0) << "We said: a dictated sentence."
            << "a dictated sentence. " << false;
        QTest::newRow("at the caret in the middle") << "ab" << qint64(1) << qint64(0) << "a new b"
                                                    << " new " << true;
        // The field grew by the right text in the wrong place: with the caret at 1 it should read
        // "a new b".
        QTest::newRow("at the end instead of the caret") << "ab" << qint64(1) << qint64(0) << "ab new"
                                                         << " new " << false;
        // Start 4 and length 3 cover "two", which has to be gone from the new field and replaced
        // by "2".
        QTest::newRow("over the selection") << "one two three" << qint64(4) << qint64(3) << "one 2 three"
                                            << "2" << true;
        // The text arrived, but the selected "two" is still there, so nothing was replaced.
        QTest::newRow("beside the selection") << "one two three" << qint64(4) << qint64(3) << "one two2 three"
                                              << "2" << false;
        QTest::newRow("grew by something else") << "x" << qint64(1) << qint64(0) << "x y"
                                                << " dictated sentence." << false;
        // Two emoji are 2 code points but 4 UTF-16 units. Taking start 2 as a string index would
        // cut the field after the first emoji.
        QTest::newRow("code points before the caret") << "😀😀" << qint64(2) << qint64(0) << "😀😀 go"
                                                      << " go" << true;
    }

    void verifiedByTheChangeAtTheCaret()
    {
        QFETCH(QString, before);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        m_accessibility->setField(before, start, length);
        QFETCH(QString, after);
        QFETCH(QString, inserted);
        // The fake's field still holds the state before the insertion; the new text is passed in
        // separately and compared with it.
        QTEST(TextInsertionService::insertedAtCaret(*m_accessibility->field, after, inserted), "verified");
    }

    // One space where the text would touch a word; none where the script or the punctuation
    // writes none.
    void spacing_data()
    {
        // The first two columns are the text on either side of the caret, the third is what was
        // said, and the last is the same with the spaces it needs.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("Latin after a sentence") << "Hello world."
                                                << ""
                                                << "Go somewhere."
                                                << " Go somewhere.";
        // The space already there is enough, so a second one is not added.
        QTest::newRow("Latin after a space") << "Hello world. "
                                             << ""
                                             << "Go."
                                             << "Go.";
        QTest::newRow("two dictations in a row") << "…something."
                                                 << ""
                                                 << "Six ninety two."
                                                 << " Six ninety two.";
        QTest::newRow("Cyrillic") << "Привет, мир."
                                  << ""
                                  << "Как дела?"
                                  << " Как дела?";
        // Different scripts, but both write spaces between words, so the space is added as within
        // one script.
        QTest::newRow("Latin after Cyrillic") << "Привет"
                                              << ""
                                              << "Go."
                                              << " Go.";
        QTest::newRow("Chinese") << "你好。"
                                 << ""
                                 << "我很好。"
                                 << "我很好。";
        QTest::newRow("Japanese") << "こんにちは"
                                  << ""
                                  << "元気です。"
                                  << "元気です。";
        // One side without spaces decides it: Latin text directly after Chinese gets no space
        // either.
        QTest::newRow("Latin after Chinese") << "你好"
                                             << ""
                                             << "OK."
                                             << "OK.";
        // Korean must not be grouped with Chinese and Japanese, since it separates words with
        // spaces.
        QTest::newRow("Korean writes spaces") << "안녕하세요."
                                              << ""
                                              << "반갑습니다."
                                              << " 반갑습니다.";
        QTest::newRow("after an opening bracket") << "See ("
                                                  << ""
                                                  << "page two"
                                                  << "page two";
        // A straight quote looks the same whether it opens or closes, so the text before it has to
        // decide. Here it follows a space and opens; in the next row it follows "no" and closes,
        // and a space is added.
        QTest::newRow("after an opening straight quote") << "He said \""
                                                         << ""
                                                         << "yes"
                                                         << "yes";
        QTest::newRow("after a closing straight quote") << "He said \"no\""
                                                        << ""
                                                        << "Then left."
                                                        << " Then left.";
        QTest::newRow("after an opening curly quote") << "He said “"
                                                      << ""
                                                      << "yes"
                                                      << "yes";
        QTest::newRow("after a guillemet") << "Он сказал «"
                                           << ""
                                           << "да"
                                           << "да";
        // The rule looks at the first character of the new text too: a comma belongs directly to
        // the word before it.
        QTest::newRow("closing punctuation") << "Hello"
                                             << ""
                                             << ", world."
                                             << ", world.";
        QTest::newRow("a full stop") << "Hello"
                                     << ""
                                     << "."
                                     << ".";
        QTest::newRow("at the start of the field") << ""
                                                   << ""
                                                   << "Hello."
                                                   << "Hello.";
        // Nothing stands before the caret, so only the far side needs a space, and it goes at the
        // end of the text.
        QTest::newRow("before a word at the start") << ""
                                                    << "world"
                                                    << "Hello"
                                                    << "Hello ";
        // Words touch on both sides, so "big" gets a space at each end and the field would read
        // "Hel big lo".
        QTest::newRow("in the middle of a word") << "Hel"
                                                 << "lo"
                                                 << "big"
                                                 << " big ";
        // The text after the caret brings its own space, so only the leading one is added.
        QTest::newRow("before a space") << "Hello"
                                        << " world"
                                        << "big"
                                        << " big";
        // The text comes with its own leading space, which is kept and not doubled, and the full
        // stop behind the caret takes none before it.
        QTest::newRow("before punctuation") << "Hello"
                                            << "."
                                            << " there"
                                            << " there";
        // A line break separates as well as a space does, so a new line does not begin with a
        // blank.
        QTest::newRow("after a line break") << "Dear Ann,\n"
                                            << ""
                                            << "Hi."
                                            << "Hi.";
        // The last UTF-16 unit before the caret is half of a surrogate pair. The emoji has to be
        // treated as a whole character, after which a space is written.
        QTest::newRow("after an emoji") << "Done 😀"
                                        << ""
                                        << "Next."
                                        << " Next.";
        // Blank text is returned as it is, even between two words, where other text would get a
        // space on both sides.
        QTest::newRow("blank text") << "Hello"
                                    << "world"
                                    << " "
                                    << " ";
    }

    void spacing()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, text);
        QTEST(TextInsertionService::spacedForCaret(before, after, text), "inserted");
    }

    // A text the field already holds goes in again: the words were said again.
    void textAlreadyInTheFieldIsInserted_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the same sentence") << "Thanks."
                                           << "Thanks."
                                           << "Thanks. Thanks.";
        QTest::newRow("somewhere before") << "Thanks. See you"
                                          << "Thanks."
                                          << "Thanks. See you Thanks.";
        // The field and the text share "sentence", their last eight characters. A match on the
        // ending must not be taken for the whole text being there.
        QTest::newRow("its last eight characters end the field") << "I wrote a long sentence"
                                                                 << "Another long sentence"
                                                                 << "I wrote a long sentence Another long sentence";
    }

    void textAlreadyInTheFieldIsInserted()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        // The size serves as the caret position because these rows are plain ASCII, where UTF-16
        // units and code points agree.
        m_accessibility->setField(field, field.size(), 0);
        // Lets the fake field take a write through the accessibility interface, the way Auto goes
        // for this editor.
        m_accessibility->acceptsInsert = true;
        showEditor();
        QCOMPARE(
            m_insertion->insertText(text, PasteMethod::Auto, QStringLiteral("Gedit"), {}), InsertionResult::Verified);
        QTEST(m_accessibility->field->value, "expected");
        // The result alone would not show a shortcut that skips known text, so the log is searched
        // for one too.
        QVERIFY(!test::loggedText().contains(QLatin1String("already contains")));
    }

    // Through the accessibility interface, at the caret or over a selection, one space follows
    // a sentence's final mark as it follows a word.
    void accessibilitySpacesAfterASentence_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("overSelection");
        QTest::addColumn<QString>("expected");
        // The string is 12 characters long, so its size is both the caret position in the first
        // row and the start of "xyz" in the second.
        const QString said = QStringLiteral("…lays it on.");
        QTest::newRow("at the caret") << said << qint64(said.size()) << qint64(0) << false << "…lays it on. The end.";
        QTest::newRow("over a selection at the end")
            << said + QStringLiteral("xyz") << qint64(said.size()) << qint64(3) << true << "…lays it on. The end.";
        // Spaces stand on both sides of the selected word already, so the new text goes in without
        // any of its own.
        QTest::newRow("over a selected word")
            << QStringLiteral("One two three") << qint64(4) << qint64(3) << true << "One The end. three";
        // The selection starts inside "Onetwo", right after "One", so a space is needed in front;
        // " three" brings the one behind.
        QTest::newRow("over a selection touching a word")
            << QStringLiteral("Onetwo three") << qint64(3) << qint64(3) << true << "One The end. three";
    }

    void accessibilitySpacesAfterASentence()
    {
        QFETCH(QString, field);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(bool, overSelection);
        m_accessibility->setField(field, start, length);
        m_accessibility->acceptsInsert = true;
        showEditor();
        const QString text = QStringLiteral("The end.");
        // The two entry points are separate calls but have to follow the same spacing rule, so
        // each row picks one and the expected text has the same form.
        const InsertionResult result = overSelection
            ? m_insertion->replaceSelectedText(text)
            : m_insertion->insertText(text, PasteMethod::Auto, QStringLiteral("Gedit"), {});
        QCOMPARE(result, InsertionResult::Verified);
        QTEST(m_accessibility->field->value, "expected");
    }

    // Nothing took the text: a field that already shows it is no delivery.
    void aFieldThatRefusesIsNoDelivery()
    {
        // Neither acceptsInsert nor onPaste is set, so no way of delivering the text works. The
        // field holds exactly the text to insert, which must not turn the result into Verified.
        m_accessibility->setField(QStringLiteral("Thanks."), 7, 0);
        showEditor();
        QCOMPARE(m_insertion->insertText(QStringLiteral("Thanks."), PasteMethod::Auto, QStringLiteral("Gedit"), {}),
            InsertionResult::Failed);
        QCOMPARE(m_accessibility->field->value, QStringLiteral("Thanks."));
    }

    // Through the accessibility interface the clipboard is never written.
    void accessibilityLeavesTheClipboardAlone()
    {
        m_accessibility->setField(QStringLiteral("Dear Ann,"), 9, 0);
        m_accessibility->acceptsInsert = true;
        showEditor();
        QCOMPARE(m_insertion->insertText(QStringLiteral("Hi."), PasteMethod::Auto, QStringLiteral("Gedit"), {}),
            InsertionResult::Verified);
        QCOMPARE(m_accessibility->field->value, QStringLiteral("Dear Ann, Hi."));
        // The count catches a write that was undone afterwards, which the comparison of the
        // contents below could not show.
        QCOMPARE(m_pasteboard->writes, 0);
        QVERIFY(m_pasteboard->held == usersClipboard());
    }

    // A paste the field shows puts back everything the user had on the clipboard; both writes
    // are announced to the clipboard monitor.
    void aVerifiedPasteRestoresTheClipboard()
    {
        m_accessibility->setField(QStringLiteral("Start"), 5, 0);
        // Plays the browser: at the moment of the chord it takes whatever is on the clipboard. The
        // text therefore has to be written before the keys are sent, and the old contents may
        // return only after that.
        m_keyboard->onPaste = [this] { m_accessibility->receive(m_pasteboard->text()); };
        showApp(QStringLiteral("Google-chrome"));
        QCOMPARE(m_insertion->insertText(
                     QStringLiteral("pasted words"), PasteMethod::Auto, QStringLiteral("Google-chrome"), {}),
            InsertionResult::Verified);
        QCOMPARE(m_accessibility->field->value, QStringLiteral("Start pasted words"));
        QVERIFY(m_pasteboard->held == usersClipboard());
        // The two entries are the dictated text and the restored contents. A false would mean that
        // the monitor could take the application's own write for something the user copied.
        QCOMPARE(m_pasteboard->announcedWrites, (QList<bool> {true, true}));
    }

    // A paste nobody could check is not a delivery, and the text stays on the clipboard.
    void anUncheckedPasteIsUnverified_data()
    {
        QTest::addColumn<bool>("accessibleText");
        // Without a field there is nothing to compare before and after, so the service cannot know
        // what became of the paste.
        QTest::newRow("no accessible text (xlogo)") << false;
        QTest::newRow("a field the paste did not change") << true;
    }

    void anUncheckedPasteIsUnverified()
    {
        QFETCH(bool, accessibleText);
        if (accessibleText)
            m_accessibility->setField(QStringLiteral("Start "), 6, 0);
        // The handler exists but does nothing: the chord is sent and recorded, yet no field
        // changes. With no handler at all the insertion could end as Failed, a different case.
        m_keyboard->onPaste = [] {};
        showApp(QStringLiteral("XLogo"));
        QCOMPARE(
            m_insertion->insertText(QStringLiteral("Lost words."), PasteMethod::Clipboard, QStringLiteral("XLogo"), {}),
            InsertionResult::Unverified);
        // An unconfirmed paste is not repeated, since the first one may have arrived unseen and
        // the text would then be there twice.
        QCOMPARE(m_keyboard->pastes.size(), 1);
        // The user's contents are not put back here, so the words can still be pasted by hand.
        QCOMPARE(m_pasteboard->text(), QStringLiteral("Lost words."));
    }

    // A terminal is known by its accessible role as well as by name: one the table does not list
    // gets Ctrl+Shift+V too (Ctrl+V would type a literal ^V there), and the paste, not a write into
    // its accessible text (which is its screen).
    void aTerminalByRolePastesWithShift_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<SyntheticKeyboard::PasteChord>("chord");
        // Both rows use the same application id, so the role alone decides which chord is sent.
        QTest::newRow("terminal role") << QStringLiteral("terminal") << SyntheticKeyboard::PasteChord::ControlShiftV;
        QTest::newRow("text field") << QStringLiteral("text") << SyntheticKeyboard::PasteChord::ControlV;
    }
    void aTerminalByRolePastesWithShift()
    {
        QFETCH(QString, role);
        QFETCH(SyntheticKeyboard::PasteChord, chord);
        m_accessibility->setField(QStringLiteral("$ "), 2, 0);
        m_accessibility->field->role = role;
        // A terminal that would take the write: the paste goes to it all the same.
        m_accessibility->acceptsInsert = role == QLatin1String("terminal");
        // The fake takes the clipboard on either chord, so the field's text cannot tell them
        // apart; the list of recorded chords does.
        m_keyboard->onPaste = [this] { m_accessibility->receive(m_pasteboard->text()); };
        showApp(QStringLiteral("Rio"));
        QCOMPARE(m_insertion->insertText(QStringLiteral("ls -la"), PasteMethod::Clipboard, QStringLiteral("Rio"), {}),
            InsertionResult::Verified);
        // Exactly one entry, so this also fails if the text went in by a write or if a second
        // chord was tried.
        QCOMPARE(m_keyboard->pastes, QList<SyntheticKeyboard::PasteChord> {chord});
        QCOMPARE(m_accessibility->field->value, QStringLiteral("$ ls -la"));
    }

    // A terminal shows its screen: a line that wraps past its width comes back broken at the
    // wrap, and is the text the paste put there all the same; the log names the keys sent.
    void aTerminalRowThatWrapsIsVerified()
    {
        // The second dictation of a line, at a prompt near the right edge of an 20-column terminal.
        m_accessibility->setField(QStringLiteral("$ echo first words\n"), 18, 0);
        // "$ echo first words" is 18 characters long, so the caret stands just before the line
        // break that ends the row.
        m_accessibility->field->role = QStringLiteral("terminal");
        // Plays a terminal that redraws its row after the paste. The text goes in at 18 as " and
        // then the second", and the row is then broken after 20 characters, behind the "a" of
        // "and".
        m_keyboard->onPaste = [this] {
            m_accessibility->receive(m_pasteboard->text());
            // The row is 20 columns wide: what passes the edge goes on the next one.
            QString &screen = m_accessibility->field->value;
            // The old line break goes first, so that position 20 is counted in one unbroken row.
            screen.remove(QLatin1Char('\n'));
            screen.insert(20, QLatin1Char('\n'));
            screen.append(QLatin1Char('\n'));
        };
        showApp(QStringLiteral("Rio"));
        // The log may already hold lines from before this call, so its length is kept and only
        // what follows is searched.
        const qsizetype logged = test::loggedText().size();
        QCOMPARE(m_insertion->insertText(
                     QStringLiteral("and then the second"), PasteMethod::Clipboard, QStringLiteral("Rio"), {}),
            InsertionResult::Verified);
        // The break falls inside the inserted words, so a plain search for "and then the second"
        // would not find them; the read-back has to allow for the wrap.
        QCOMPARE(m_accessibility->field->value, QStringLiteral("$ echo first words a\nnd then the second\n"));
        const QString log = test::loggedText().mid(logged);
        QVERIFY2(
            log.contains(QLatin1String("Pasted via Ctrl+Shift+V (single attempt, verified=true")), qPrintable(log));
    }

    // Under Wayland nothing raises the application the dictation began in: where it is not
    // known to be in front (AT-SPI never saw it, or it went), the text is pasted into the
    // focused window rather than only left on the clipboard, and verified where AT-SPI shows it.
    void withoutWindowControlTheFocusedWindowGetsThePaste_data()
    {
        // The first row has no frontmost application and names no target. The second has Gedit in
        // front while the target is Firefox, which is not among the running applications.
        QTest::addColumn<bool>("frontKnown");
        QTest::newRow("no frontmost application") << false;
        QTest::newRow("the target is gone") << true;
    }
    void withoutWindowControlTheFocusedWindowGetsThePaste()
    {
        QFETCH(bool, frontKnown);
        // This switch makes the difference: on a desktop where windows can be raised, a missing
        // frontmost application blocks the insertion, as blockedInsertionTouchesNoClipboard shows.
        m_workspace->steerable = false;
        if (frontKnown)
            showApp(QStringLiteral("Gedit"));
        m_accessibility->setField(QStringLiteral("Note: "), 6, 0);
        m_keyboard->onPaste = [this] { m_accessibility->receive(m_pasteboard->text()); };
        // With acceptsInsert unset, Auto has only the paste left, and Verified comes from the
        // field read back after it.
        QCOMPARE(m_insertion->insertText(QStringLiteral("milk"), PasteMethod::Auto,
                     frontKnown ? std::optional<QString>(QStringLiteral("Firefox")) : std::nullopt, {}),
            InsertionResult::Verified);
        QCOMPARE(m_keyboard->pastes.size(), 1);
        QCOMPARE(m_accessibility->field->value, QStringLiteral("Note: milk"));
    }

    // xterm binds no paste chord: the text is typed, and the clipboard is left alone.
    void xtermGetsTheTextTyped()
    {
        // A paste would work if it were tried, so the empty list of pastes below shows a choice
        // and not a failure.
        m_keyboard->onPaste = [] {};
        m_keyboard->canType = true;
        showApp(QStringLiteral("XTerm"));
        // No field is set, so there is nothing to read back and the result stays at Typed.
        QCOMPARE(m_insertion->insertText(QStringLiteral("ls -la"), PasteMethod::Auto, QStringLiteral("XTerm"), {}),
            InsertionResult::Typed);
        QCOMPARE(m_keyboard->typed, QStringList {QStringLiteral("ls -la")});
        QVERIFY(m_keyboard->pastes.isEmpty());
        QCOMPARE(m_pasteboard->writes, 0);
    }

    void textbox_data()
    {
        // Start and length go in as code points, while the expected lengths are string sizes in
        // UTF-16 units. The snapshot length is again in code points.
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("beforeLength");
        QTest::addColumn<int>("selectedLength");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qint64>("snapshotLength");
        const QString twoThousand = QString(1500, QLatin1Char('a')) + QString(500, QLatin1Char('b'));
        // 2000 characters stand before the caret, but the context keeps 500 of them.
        QTest::newRow("caret at the end")
            << twoThousand << qint64(2000) << qint64(0) << 500 << 0 << QString() << qint64(0);
        const QString threeThousand = QString(2500, QLatin1Char('a')) + QString(500, QLatin1Char('z'));
        // With the caret at 10, the 500 characters right behind it would all be "a". The expected
        // "z" run shows that the part after the caret is taken from the end of the field.
        QTest::newRow("after is the field's end")
            << threeThousand << qint64(10) << qint64(0) << 10 << 0 << QString(500, QLatin1Char('z')) << qint64(0);
        // Start 99 is pulled back to the end of "short", which leaves 5 characters before it and
        // no room for the selection of 3.
        QTest::newRow("beyond the end") << QStringLiteral("short") << qint64(99) << qint64(3) << 5 << 0 << QString()
                                        << qint64(0);
        // A negative length counts as no selection, so the text is split at 2 into "sh" and "ort".
        QTest::newRow("negative length") << QStringLiteral("short") << qint64(2) << qint64(-4) << 2 << 0
                                         << QStringLiteral("ort") << qint64(0);
        // The selected text is cut to 500, but the snapshot still records the full 800, which a
        // later replacement needs.
        QTest::newRow("long selection") << QString(800, QLatin1Char('s')) << qint64(0) << qint64(800) << 0 << 500
                                        << QString() << qint64(800);
        // Start 2 lies behind both emoji, so the part before has a string size of 4, the selection
        // is "a" and the rest is "b".
        QTest::newRow("code points") << QStringLiteral("😀😀ab") << qint64(2) << qint64(1) << 4 << 1
                                     << QStringLiteral("b") << qint64(1);
    }

    void textbox()
    {
        QFETCH(QString, value);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        m_accessibility->setField(value, start, length);
        const auto read = m_collector->readTextboxContext();
        QTEST(int(read.before.size()), "beforeLength");
        QTEST(int(read.selected.size()), "selectedLength");
        QTEST(read.after, "after");
        QTEST(read.selectionSnapshot.length, "snapshotLength");
    }

    // The snapshot keeps the whole selection; only the payload is capped.
    void longSelectionKeptWhole()
    {
        // The first sentence with its space has 27 characters, so the selection is 827 long, well
        // over the limit of 500. It starts at 7, behind "Intro. ".
        const QString selection = QStringLiteral("Start of a long selection. ") + QString(800, QLatin1Char('x'));
        m_accessibility->setField(QStringLiteral("Intro. ") + selection, 7, selection.size());
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_targets->captureDictationContext(AppConfig {}, {}, false);
        QCOMPARE(m_targets->capturedContext->textbox.selected.size(), 500);
        // This copy is trimmed and the snapshot's text is not. Here both are the same, since the
        // selection begins with a letter and ends with one.
        QCOMPARE(m_targets->selectionReplaceSnapshot, selection.trimmed());
        QVERIFY(m_targets->selectionSnapshot);
        QCOMPARE(m_targets->selectionSnapshot->text, selection);
        QCOMPARE(m_targets->selectionSnapshot->length, qint64(selection.size()));
    }

    void unreadableFieldGivesNothing_data()
    {
        // Each row breaks one condition and leaves the other in order, so neither check can hide
        // behind the other.
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("password") << true << true;
        QTest::newRow("not trusted") << false << false;
    }

    void unreadableFieldGivesNothing()
    {
        QFETCH(bool, password);
        m_accessibility->setField(QStringLiteral("secret"), 0, 6);
        m_accessibility->field->isPassword = password;
        QFETCH(bool, trusted);
        m_accessibility->trusted = trusted;
        const auto read = m_collector->readTextboxContext();
        QVERIFY(read.before.isEmpty() && read.selected.isEmpty() && read.after.isEmpty());
        // Not even the position of the selection is kept: the snapshot equals a default one.
        QCOMPARE(read.selectionSnapshot, TextSelectionSnapshot {});
    }

    void categorize_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        // The id matches both a chat application and mail, so this row fixes the order: mail is
        // decided first.
        QTest::newRow("mail wins") << "slack-mail"
                                   << "Slack"
                                   << "email";
        QTest::newRow("thunderbird") << "thunderbird"
                                     << "Thunderbird"
                                     << "email";
        // The id says nothing about the purpose here; the category has to come from the name.
        QTest::newRow("outlook by name") << "electron"
                                         << "Outlook Web"
                                         << "email";
        QTest::newRow("telegram") << "TelegramDesktop"
                                  << "Telegram"
                                  << "personal";
        QTest::newRow("vs code") << "Code"
                                 << "Visual Studio Code"
                                 << "code";
        QTest::newRow("by name") << "other"
                                 << "PyCharm Community"
                                 << "code";
        QTest::newRow("notion") << "notion-app"
                                << "Notion"
                                << "work";
        // An application that matches no rule still gets a category, "other", and not an empty
        // string.
        QTest::newRow("nothing") << "unknown"
                                 << "Unknown"
                                 << "other";
    }

    void categorize()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QTEST(ContextCollector::categorize(id, name), "category");
    }

    void payloadJson()
    {
        m_accessibility->setField(QStringLiteral("Dear Anna, "), 11, 0);
        m_workspace->front = app(QStringLiteral("thunderbird"), 3);
        AppConfig config;
        // Set to something that does not fit a mail program on purpose: the style comes from the
        // configuration and the category from the application, and neither changes the other.
        config.polishMode = PolishMode::Code;
        const QJsonObject json = m_collector->buildPayload(config, {QStringLiteral("Murmela")}).toJson();
        // The exact number of top-level keys is fixed, so adding or dropping one in the payload
        // has to be matched here.
        QCOMPARE(json.keys().size(), 9);
        QCOMPARE(json.value(QStringLiteral("app")).toObject().value(QStringLiteral("category")).toString(),
            QStringLiteral("email"));
        QCOMPARE(json.value(QStringLiteral("style")).toString(), QStringLiteral("code"));
        QCOMPARE(json.value(QStringLiteral("textbox")).toObject().value(QStringLiteral("before")).toString(),
            QStringLiteral("Dear Anna, "));
        QCOMPARE(json.value(QStringLiteral("dictionary")).toArray().size(), 1);
        // Not set by this test, so this is what a default configuration yields.
        QCOMPARE(json.value(QStringLiteral("punct_engine")).toString(), QStringLiteral("rules_pause"));
        QVERIFY(json.value(QStringLiteral("name_hints")).isArray());
    }

    // This application frontmost after working in an editor: the editor and its window.
    void targetFromLastExternalApp()
    {
        // The tracker has to be listening before the windows come to the front; an activation that
        // happened earlier would not be recorded.
        m_tracker->install();
        m_workspace->bringToFront(app(QStringLiteral("Gedit"), 42));
        // The tracker was built with this id as its own, so the activation does not replace Gedit
        // as the last external application.
        m_workspace->bringToFront(app(QStringLiteral("murmela"), 5));
        m_targets->captureDictationTargetFromFrontmost();
        QCOMPARE(m_targets->dictationTargetBundleId, QStringLiteral("Gedit"));
        QCOMPARE(m_targets->targetWindowNumber(), qint64(42));
        QVERIFY(loggedText().contains(QStringLiteral("Dictation target from last external app: Gedit")));
    }

    // The tracker's application wins over the captured context's.
    void trackerWinsOverCapturedContext()
    {
        m_tracker->install();
        // Kate is the application the tracker saw, while the captured context below names Gedit,
        // so the two sources disagree.
        m_workspace->bringToFront(app(QStringLiteral("Kate"), 1));
        m_workspace->front = app(QStringLiteral("murmela"), 5);
        DictationContextPayload context;
        context.app.bundleId = QStringLiteral("Gedit");
        m_targets->capturedContext = context;
        QCOMPARE(m_targets->effectivePasteTargetBundleId(), QStringLiteral("Kate"));
        // The application itself is in front, not Kate, so a delivery could not simply go to the
        // focused window.
        QVERIFY(!m_targets->isPasteTargetFrontmost());
    }

    void staleSelectionCleared()
    {
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_accessibility->setField(QStringLiteral("one two"), 4, 3);
        m_targets->captureDictationContext(AppConfig {}, {}, false);
        QCOMPARE(m_targets->selectionReplaceSnapshot, QStringLiteral("two"));
        // The text stays the same and only the selection is gone, with the caret now at the end.
        // That alone has to clear what the first capture stored.
        m_accessibility->setField(QStringLiteral("one two"), 7, 0);
        m_targets->captureDictationContext(AppConfig {}, {}, false);
        QVERIFY(!m_targets->selectionSnapshot);
        QVERIFY(m_targets->selectionReplaceSnapshot.isEmpty());
        // The 3 is the length of the dropped "two".
        QVERIFY(loggedText().contains(QStringLiteral("Cleared stale selection snapshot (snapLen=3)")));
    }

    void noteCaptureReplacesNothing()
    {
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_accessibility->setField(QStringLiteral("one two"), 4, 3);
        // The third argument marks a capture for a note. The selection is the same as in
        // staleSelectionCleared, where false stored it, so the flag alone keeps it out.
        m_targets->captureDictationContext(AppConfig {}, {}, true);
        QVERIFY(!m_targets->selectionSnapshot);
        QVERIFY(m_targets->selectionReplaceSnapshot.isEmpty());
    }

    // An empty text touches nothing; a blocked one leaves the clipboard to the book-keeping.
    void blockedInsertionTouchesNoClipboard()
    {
        // Empty text counts as delivered and is settled before the target is looked at; otherwise
        // the missing frontmost application would make it fail like the next call.
        QCOMPARE(m_insertion->insertText(QString(), PasteMethod::Auto, std::nullopt, std::nullopt),
            InsertionResult::Verified);
        QCOMPARE(m_insertion->insertText(QStringLiteral("hello"), PasteMethod::Auto, std::nullopt, std::nullopt),
            InsertionResult::Failed);
        QCOMPARE(m_pasteboard->writes, 0);
        QVERIFY(loggedText().contains(QStringLiteral("Insert blocked: no frontmost application")));
    }

    // The target's window is found in front: neither the refresh before a delivery nor the
    // insertion lists the windows, and only another window of the application is activated.
    void aTargetInFrontIsNotLookedFor_data()
    {
        QTest::addColumn<qint64>("window");
        QTest::addColumn<QList<qint64>>("activated");
        // The window is the one the insertion asks for. Window 9 is in front in both rows, so
        // asking for 9 needs no activation and asking for 8 needs exactly one.
        QTest::newRow("its window in front") << qint64(9) << QList<qint64> {};
        QTest::newRow("another of its windows in front") << qint64(8) << QList<qint64> {8};
    }

    void aTargetInFrontIsNotLookedFor()
    {
        QFETCH(qint64, window);
        showEditor();
        // A second window of the same application. Matching by id alone would take the one in
        // front for it and write into the wrong window.
        m_workspace->running.append(app(QStringLiteral("Gedit"), 8));
        m_accessibility->setField(QStringLiteral("Dear Ann,"), 9, 0);
        m_accessibility->acceptsInsert = true;
        m_targets->refreshPasteTargetBeforeDelivery();
        QCOMPARE(m_targets->targetWindowNumber(), std::optional<qint64>(9));
        // Checked before the insertion, which in the second row may list the windows; at this
        // point a listing could only come from the refresh.
        QCOMPARE(m_workspace->listings, 0);
        QCOMPARE(m_insertion->insertText(QStringLiteral("Hi."), PasteMethod::Auto, QStringLiteral("Gedit"), window),
            InsertionResult::Verified);
        QCOMPARE(m_accessibility->field->value, QStringLiteral("Dear Ann, Hi."));
        QList<qint64> raised;
        // A window without an id is entered as 0, so it would spoil the comparison instead of
        // passing unnoticed.
        for (const RunningApplication &shown : std::as_const(m_workspace->activated))
            raised.append(shown.windowId.value_or(0));
        // The list is compared whole, so activating a window twice, or a wrong one before the
        // right one, fails as well.
        QTEST(raised, "activated");
        // Listed only to find the other window to activate.
        QCOMPARE(m_workspace->listings > 0, !raised.isEmpty());
    }

private:
    // The window number is 9 each time, and the application becomes the only one running. A test
    // that needs more windows has to append them after this call.
    void showApp(const QString &id)
    {
        const RunningApplication shown = app(id, 9);
        m_workspace->running = {shown};
        m_workspace->front = shown;
    }
    void showEditor() { showApp(QStringLiteral("Gedit")); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeAccessibility> m_accessibility;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<PasteTargetTracker> m_tracker;
    std::unique_ptr<FakePasteboard> m_pasteboard;
    std::unique_ptr<FakeKeyboard> m_keyboard;
    // Held by value and not rebuilt by init, unlike the objects around it, so its flag carries
    // over from one test to the next unless something clears it.
    ClipboardMonitor m_monitor;
    // This and the two below work on the objects declared above them, so they come later and are
    // destroyed first.
    std::unique_ptr<TextInsertionService> m_insertion;
    std::unique_ptr<ContextCollector> m_collector;
    std::unique_ptr<DictationTargetTracker> m_targets;
};

MURMELA_TEST_GUILESS_MAIN(TestInsertionRules)
#include "tst_insertionrules.moc"
