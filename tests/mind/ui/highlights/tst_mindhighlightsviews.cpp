/*
 * Exercises the highlights section and its reader, create and edit sheets against a fake service
 * that serves four highlights of one notebook. A section loads its cards when it is built, so the
 * tests wait for the card count before touching a card. The reader passes its text to the create
 * sheet and the create sheet's save adds a card, while the edit sheet removes one. Sheets are
 * fetched from the section again at each step, because they become null once closed.
 */
#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/highlights/MindHighlights.h"
#include "mind/ui/highlights/MindHighlightSheets.h"
#include "mind/ui/highlights/MindHighlightsSection.h"
#include "support/FakeService.h"
#include "support/TestMain.h"
#include "../../HighlightJson.h"
#include "../../TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the text from the labels themselves, so a comparison covers both which cards are shown and
// their order.
QStringList quotes(const MindHighlightsSection &section)
{
    QStringList list;
    for (QWidget *card : section.cards())
        list.append(card->findChild<QLabel *>(u"mind-highlight-quote"_s)->text());
    return list;
}

} // namespace

class TestMindHighlightsViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_fake;
    TestMindHost m_host;

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void init()
    {
        // The service is restarted for each test, so replies added by one test and the requests it
        // made do not count in the next.
        QVERIFY(restartFake(m_fake, m_host));
        MindHost::install(&m_host);
        // The four highlights separate the filters: h1 and h2 belong to s1, h3 has no source and
        // h4 is the only green one, under s2. A section for s1 therefore shows two, and one for
        // the whole notebook four.
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(200,
                QJsonObject {{u"highlights"_s,
                    QJsonArray {highlightJson(u"h1"_s, u"s1"_s, u"blue"_s, u"check the date"_s),
                        highlightJson(u"h2"_s, u"s1"_s, u"Blue"_s, u""_s),
                        highlightJson(u"h3"_s, std::nullopt, u"blue"_s),
                        highlightJson(u"h4"_s, u"s2"_s, u"green"_s)}}}));
    }

    // Uninstalls the host after each test, so that none stays reachable between tests.
    void cleanup() { MindHost::install(nullptr); }

    void sourceSectionListsItsCardsWithTheirDots()
    {
        MindHighlightsSection section(u"n1"_s, u"s1"_s, u"Roadmap"_s);
        // The cards arrive with the reply, so the section is empty at first.
        QVERIFY(QTest::qWaitFor([&] { return section.cards().size() == 2; }, 5000));
        QCOMPARE(quotes(section), (QStringList {u"Quote h1"_s, u"Quote h2"_s}));
        // The section itself is not shown, and a child of an unshown widget is never visible.
        // isHidden() asks about the child's own state instead.
        QVERIFY(!section.readerButton()->isHidden());
        const QList<QWidget *> cards = section.cards();
        // "Blue" is not "blue": a yellow dot, no note row for an empty note.
        QCOMPARE(cards.at(0)->findChild<QWidget *>(u"mind-highlight-dot"_s)->property("swatch").value<QColor>(),
            mindHighlightSwatch(u"blue"_s, 0.75));
        // The fallback differs in strength as well as in colour: 0.85 here against 0.75 for the
        // recognised blue.
        QCOMPARE(cards.at(1)->findChild<QWidget *>(u"mind-highlight-dot"_s)->property("swatch").value<QColor>(),
            mindHighlightSwatch(u"yellow"_s, 0.85));
        QVERIFY(cards.at(0)->findChild<QLabel *>(u"mind-highlight-note"_s));
        QVERIFY(!cards.at(1)->findChild<QLabel *>(u"mind-highlight-note"_s));
        // Separators become "-" so that the grouping is compared too. Only the first four entries
        // are fixed; what follows them is free to change.
        QStringList menu;
        for (const QAction *action : cards.at(0)->actions())
            menu.append(action->isSeparator() ? u"-"_s : action->objectName());
        QCOMPARE(menu.mid(0, 4),
            (QStringList {u"mind-action-summarize"_s, u"mind-action-translate"_s, u"mind-action-eli5"_s, u"-"_s}));

        // The filter "green" leaves none of this source: the empty line shows.
        section.colorFilter()->setCurrentIndex(section.colorFilter()->findData(u"green"_s));
        QCOMPARE(section.cards().size(), 0);
        QVERIFY(section.findChild<QLabel *>(u"mind-highlights-empty"_s));

        // Without a source id the section covers the notebook, including h3, which has no source.
        // There is no single text to read then, so the reader button is hidden.
        MindHighlightsSection notebook(u"n1"_s, std::nullopt, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return notebook.cards().size() == 4; }, 5000));
        QVERIFY(notebook.readerButton()->isHidden());
    }

    void readerTakesTheSelectionThenTheClipboard()
    {
        MindSourceHighlightReaderSheet reader(u"Roadmap"_s, u"First line\nSecond line\nThird"_s);
        reader.show();
        QVERIFY(!reader.createButton()->isEnabled());
        QTextCursor cursor = reader.body()->textCursor();
        // Positions count characters with the line break as one: "First " takes 0 to 5, "line" 6
        // to 9, the break 10 and "Second" 11 to 16, so the end is 17.
        cursor.setPosition(6);
        cursor.setPosition(17, QTextCursor::KeepAnchor);
        reader.body()->setTextCursor(cursor);
        reader.body()->setFocus();
        reader.useSelectionButton()->click();
        // Qt's selectedText() marks a break between paragraphs with U+2029, while the draft must
        // hold a plain "\n".
        QCOMPARE(reader.draft()->text(), u"line\nSecond"_s);
        QVERIFY(reader.createButton()->isEnabled());

        // With no selection the button turns to the clipboard. Its 5000 characters are more than a
        // quote may have, so the draft is cut to the limit.
        cursor.clearSelection();
        reader.body()->setTextCursor(cursor);
        QGuiApplication::clipboard()->setText(QString(5000, u'c'));
        reader.useSelectionButton()->click();
        QCOMPARE(reader.draft()->text().size(), MindHighlights::kQuoteLimit);

        // With neither a selection nor a clipboard text, the button leaves what was typed.
        QGuiApplication::clipboard()->clear();
        reader.draft()->setText(u"typed"_s);
        reader.useSelectionButton()->click();
        QCOMPARE(reader.draft()->text(), u"typed"_s);

        // Blanks alone do not count as a quote, so there is nothing to create from.
        reader.draft()->setText(u" \t "_s);
        QVERIFY(!reader.createButton()->isEnabled());
    }

    void readerHandsThePassageToTheCreateSheetWhichListsTheNewCard()
    {
        m_fake->addRoute("GET", u"/v1/mind/sources/s1/body"_s,
            FakeResponse::json(200,
                QJsonObject {{u"source_id"_s, u"s1"_s}, {u"body"_s, u"The whole text."_s}, {u"updated_at"_s, u"t"_s}}));
        // The reply is fixed and does not echo the request, so "Quote h9" on a card proves that
        // the card was built from the answer.
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(200, highlightJson(u"h9"_s, u"s1"_s, u"pink"_s)));
        MindHighlightsSection section(u"n1"_s, u"s1"_s, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return section.cards().size() == 2; }, 5000));
        section.readerButton()->click();
        // The sheet opens once the source's body has been fetched, not at the click itself.
        QVERIFY(QTest::qWaitFor([&] { return section.readerSheet() != nullptr; }, 5000));
        // This section was given no source title, so the sheet uses its general one.
        QCOMPARE(section.readerSheet()->shownTitle(), AppLanguageStore::shared().t(u"mind.highlights.readerTitle"));
        QCOMPARE(section.readerSheet()->body()->toPlainText(), u"The whole text."_s);
        section.readerSheet()->draft()->setText(u"  whole text \n"_s);
        section.readerSheet()->createButton()->click();
        QVERIFY(!section.readerSheet());
        QVERIFY(section.createSheet());
        // The surrounding blanks and the line break are trimmed on the way from the draft to the
        // create sheet.
        QCOMPARE(section.createSheet()->quote()->toPlainText(), u"whole text"_s);
        // The dot at index 3 is pink, as the sent colour below confirms.
        section.createSheet()->colors()->dots().at(3)->click();
        section.createSheet()->saveButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return section.createSheet() == nullptr; }, 5000));
        // The new card goes to the front without loading the list again, which is why one GET is
        // counted at the end.
        QCOMPARE(quotes(section).first(), u"Quote h9"_s);
        const QJsonObject sent = m_fake->requests("POST", u"/v1/mind/notebooks/n1/highlights"_s).first().jsonBody();
        QCOMPARE(sent.value(u"color"_s).toString(), u"pink"_s);
        QCOMPARE(sent.value(u"kind"_s).toString(), u"text_span"_s);
        QCOMPARE(sent.value(u"created_from"_s).toString(), u"source_select"_s);
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/n1/highlights"_s), 1);
    }

    void editSheetDeletesOrShowsTheError()
    {
        // The two replies for this route are used in the order they were added: the first delete
        // fails, the second succeeds.
        m_fake->addRoute(
            "DELETE", u"/v1/mind/highlights/h1"_s, FakeResponse::json(500, QJsonObject {{u"error"_s, u"try later"_s}}));
        m_fake->addRoute("DELETE", u"/v1/mind/highlights/h1"_s, FakeResponse::json(200, QJsonObject {}));
        MindHighlightsSection section(u"n1"_s, u"s1"_s, u"Roadmap"_s);
        QVERIFY(QTest::qWaitFor([&] { return section.cards().size() == 2; }, 5000));
        section.cards().first()->findChild<QPushButton *>(u"mind-highlight-edit-open"_s)->click();
        QVERIFY(section.editSheet());
        QCOMPARE(section.editSheet()->note()->text(), u"check the date"_s);
        section.editSheet()->deleteButton()->click();
        // A failed delete keeps the sheet open and the card in place, so the user can press the
        // same button again.
        QVERIFY(QTest::qWaitFor([&] { return !section.editSheet()->errorLine()->isHidden(); }, 5000));
        // The text comes from the language store, not from the service's "try later".
        QCOMPARE(section.editSheet()->errorLine()->text(), AppLanguageStore::shared().t(u"mind.error.service"));
        QCOMPARE(section.cards().size(), 2);
        section.editSheet()->deleteButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return section.editSheet() == nullptr; }, 5000));
        // The list route would still return h1, so its absence shows that the card was removed
        // here rather than by loading again.
        QCOMPARE(quotes(section), QStringList {u"Quote h2"_s});
    }
};

MURMELA_TEST_MAIN(TestMindHighlightsViews)
#include "tst_mindhighlightsviews.moc"
