/*
 * Drives the insights window, its share sheet, its leaderboard and its voice tab offscreen and
 * compares what they show with what the test fed them. Nothing real is reached: sessions, replies,
 * the clipboard, opened links and usage events come from lambdas and small fakes handed in through
 * each model's or view's environment. The fakes mostly capture the test's own locals by reference,
 * so those locals are declared before the view that calls them, and changing one alters what the
 * next load returns. Loads are coroutines, hence the polling checks that keep the event loop
 * turning until a reply has landed. Before every test and data row, init() gives a new temporary
 * home and sets English again.
 */
#include <QTest>

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrlQuery>

#include <QCoro/QCoroSignal>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "insights/model/InsightsLeaderboardModel.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsLeaderboardView.h"
#include "insights/ui/InsightsShareSheet.h"
#include "insights/ui/InsightsShellView.h"
#include "insights/ui/InsightsYourVoiceView.h"
#include "insights/model/InsightsYourVoiceViewModel.h"
#include "platform/Pasteboard.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using InsightsShareLinks::CardKind;

namespace {

// Set during static initialisation, so the environment is in place before main runs. Expected
// figures such as 1,234,567 are written with English grouping; theCards() checks that the call
// succeeded.
const bool kEnglishForShell = qputenv("LC_ALL", "en_US.UTF-8");

// Looks the key up at the moment of the call, so after a language switch the expected text is in
// the new language too.
QString uiText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A clipboard in memory: each write replaces everything.
class ShellPasteboard final : public Pasteboard
{
public:
    void setText(const QString &text) override
    {
        // One format entry takes the place of the whole list, so an image copied earlier is gone
        // after this.
        contentsNow = {{{QStringLiteral("text/plain;charset=utf-8"), text.toUtf8()}}};
        ++writes;
    }
    QString text() override
    {
        for (const auto &[format, data] : contentsNow.formats) {
            // A prefix match, because setText() stores the type with a charset suffix. With an
            // image alone on the clipboard nothing matches and the result is an empty string.
            if (format.startsWith(QLatin1String("text/plain")))
                return QString::fromUtf8(data);
        }
        return {};
    }
    PasteboardContents contents() override { return contentsNow; }
    void setContents(const PasteboardContents &contents) override
    {
        contentsNow = contents;
        ++writes;
    }
    PasteboardContents contentsNow;
    int writes = 0;
};

// The figures all differ, so a card that picks the wrong one is noticed: a streak of 4 against a
// longest of 9, and fixes of 3 + 4 + 5 + 0 = 12, a sum that appears nowhere in the input.
InsightsSummary shareSample()
{
    InsightsSummary summary;
    summary.wpm = 87;
    summary.totalWords = 1234567;
    summary.currentStreak = 4;
    summary.longestStreak = 9;
    summary.fixes = {3, 4, 5, 0};
    return summary;
}

// Holds a reply until the test lets it go.
class ShellGate final : public QObject
{
    Q_OBJECT

public:
    // The signal is not remembered: it resumes a coroutine that is already waiting on it, and an
    // open() that comes before the wait is lost.
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// The user ID and the word count both follow from the rank: rank 1000 gives ID "1000" and 1000 ×
// 1000 = 1000000 words. Members of one reply need different ranks to have different IDs. Left out,
// isYou stays unset, which is not the same as false.
InsightsLeaderboardEntry boardMember(
    qint64 rank, const QString &name, const QString &email, std::optional<bool> isYou = {})
{
    InsightsLeaderboardEntry entry;
    entry.rank = rank;
    entry.userID = QString::number(rank);
    entry.email = email;
    entry.name = name;
    entry.totalWords = 1000 * rank;
    entry.wpm = 90;
    entry.isYou = isYou;
    return entry;
}

// A signed-in board whose fetch ignores its four arguments and calls reply afresh for each load.
// Callers that pass {} must replace fetch before a model uses it, since calling an empty
// std::function throws.
InsightsLeaderboardModel::Environment answeringBoard(std::function<InsightsLeaderboardResponse()> reply)
{
    InsightsLeaderboardModel::Environment environment;
    environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
        co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
    };
    environment.fetch = [reply](QString, QString, QString, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
        co_return reply();
    };
    return environment;
}

QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    // findChildren goes down through all levels, so labels inside nested widgets count too. The
    // callers ask whether a text is among them and not where it stands.
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

// The Insights window's shell, its share sheet and the leaderboard screen, offscreen.
class TestInsightsShell : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;

    // Builds the three screen factories in the order usage, voice, leaderboard. Each call of a
    // factory adds its name to made, so the list records every construction, repeated ones
    // included. The factories keep the bare pointer, so made has to outlive the shell.
    InsightsShellView::Screens screens(QStringList *made)
    {
        const auto screen = [made](const QString &name) {
            return [made, name] {
                made->append(name);
                auto *widget = new QWidget;
                // The object name is what the tests read back through detail() to tell which
                // screen is up.
                widget->setObjectName(name);
                return widget;
            };
        };
        return {screen(u"usage"_qs), screen(u"voice"_qs), screen(u"leaderboard"_qs)};
    }

private Q_SLOTS:
    void init()
    {
        // Replaces the home for every data row, so a tab stored by one row cannot be found by the
        // next.
        m_home.emplace();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }
    void cleanup() { m_home.reset(); }

    void theStoredTab_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // What rememberTab is told while the shell opens. Opening on usage reports nothing;
        // opening on another stored tab reports that tab once.
        QTest::addColumn<QStringList>("written");
        QTest::newRow("nothing stored") << QVariant() << u"usage"_qs << QStringList();
        QTest::newRow("voice") << QVariant(u"voice"_qs) << u"voice"_qs << QStringList {u"voice"_qs};
        QTest::newRow("leaderboard") << QVariant(u"leaderboard"_qs) << u"leaderboard"_qs
                                     << QStringList {u"leaderboard"_qs};
        QTest::newRow("usage") << QVariant(u"usage"_qs) << u"usage"_qs << QStringList();
        // The stored value has to match exactly: a leading blank or a capital letter is not
        // trimmed or folded, and the shell falls back to usage.
        QTest::newRow("a blank before") << QVariant(u" voice"_qs) << u"usage"_qs << QStringList();
        QTest::newRow("capitals") << QVariant(u"Voice"_qs) << u"usage"_qs << QStringList();
    }
    void theStoredTab()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QStringList, written);
        // An invalid QVariant stands for a key that was never written, so nothing is stored for
        // that row.
        if (stored.isValid())
            UserDefaults::shared().setValue(u"insights.draft.tab"_qs, stored);
        QStringList made;
        QStringList remembered;
        InsightsShellView::Tools tools;
        tools.rememberTab = [&remembered](const QString &tab) { remembered.append(tab); };
        InsightsShellView shell(screens(&made), tools);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QCOMPARE(shell.detail()->objectName(), shown);
        QCOMPARE(remembered, written);
        // The recorder above takes the place of real saving, so the setting must be just as the
        // row left it. An unusable value such as " voice" is neither corrected nor removed, and a
        // missing key stays missing.
        QCOMPARE(UserDefaults::shared().value(u"insights.draft.tab"_qs), stored);
        QCOMPARE(shell.helpButton()->slug(), shown == u"voice"_qs ? u"voice-profile"_qs : u"basics"_qs);
        QCOMPARE(shell.helpButton()->category(), u"insights"_qs);
        // Goes over all tabs, so besides the shown one being checked, the others must be
        // unchecked.
        for (const InsightsTab tab : InsightsTabs::all)
            QCOMPARE(shell.isChecked(tab), InsightsTabs::raw(tab) == shown);
    }

    void switchingTabs()
    {
        QStringList made;
        QStringList remembered;
        InsightsShellView::Tools tools;
        tools.rememberTab = [&remembered](const QString &tab) { remembered.append(tab); };
        InsightsShellView shell(screens(&made), tools);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // A QPointer turns null once its widget is destroyed, which lets the test see that the old
        // screen was deleted and not merely hidden.
        QPointer<QWidget> usage = shell.detail();
        shell.tabButton(InsightsTab::Leaderboard)->click();
        QCOMPARE(shell.detail()->objectName(), u"leaderboard"_qs);
        // The screen of the tab left goes with its model.
        QTRY_VERIFY(!usage);
        QCOMPARE(shell.helpButton()->slug(), u"basics"_qs);
        // A second click on the tab already open must change nothing: leaderboard appears once in
        // both lists below.
        shell.tabButton(InsightsTab::Leaderboard)->click();
        shell.tabButton(InsightsTab::Voice)->click();
        QCOMPARE(shell.helpButton()->slug(), u"voice-profile"_qs);
        QCOMPARE(remembered, (QStringList {u"leaderboard"_qs, u"voice"_qs}));
        QCOMPARE(made, (QStringList {u"usage"_qs, u"leaderboard"_qs, u"voice"_qs}));
        // A new UI language builds the sidebar and the screen anew on the same tab.
        AppLanguageStore::shared().setLanguage(AppLanguage::De, false);
        QCOMPARE(shell.detail()->objectName(), u"voice"_qs);
        QVERIFY(shell.isChecked(InsightsTab::Voice));
        // The expected title is looked up after the switch, so this fails if the sidebar kept its
        // English text.
        QCOMPARE(shell.tabButton(InsightsTab::Usage)->text(), uiText(u"insights.tab.usage"));
        // Usage, leaderboard and voice were made before the switch; the fourth is voice, built
        // once more for the new language.
        QCOMPARE(made.size(), 4);
    }

    void toolRows()
    {
        // All actions write to one list, so the comparison at the end proves both the order of the
        // rows and that each click sets off exactly one action.
        QStringList calls;
        InsightsShellView::Tools tools;
        tools.showDictionary = [&calls] { calls.append(u"dictionary"_qs); };
        tools.showSnippets = [&calls] { calls.append(u"snippets"_qs); };
        // Three rows, notes, mind and self, share this one action and differ by the section they
        // pass.
        tools.navigate = [&calls](NavigationSection section) { calls.append(toRaw(section)); };
        tools.showHistory = [&calls] { calls.append(u"history"_qs); };
        tools.openHub = [&calls] { calls.append(u"hub"_qs); };
        QStringList made;
        InsightsShellView shell(screens(&made), tools);
        const QStringList titles {uiText(u"main.dictionary"), uiText(u"main.snippets"), uiText(u"notes.openNotes"),
            uiText(u"mind.openMind"), uiText(u"self.openSelf"), uiText(u"main.activity"), uiText(u"main.openHub")};
        // Checked before the loop, which uses the same index for the titles and the buttons.
        QCOMPARE(shell.toolButtons().size(), titles.size());
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(shell.toolButtons().at(i)->text(), titles.at(i));
            shell.toolButtons().at(i)->click();
        }
        QCOMPARE(calls,
            (QStringList {u"dictionary"_qs, u"snippets"_qs, toRaw(NavigationSection::Notes),
                toRaw(NavigationSection::Mind), toRaw(NavigationSection::SelfSection), u"history"_qs, u"hub"_qs}));
        // Without a delegate's actions the rows do nothing.
        InsightsShellView bare(screens(&made), {});
        // Nothing is compared here: getting through every click without a crash or an exception is
        // the check.
        for (QAbstractButton *row : bare.toolButtons())
            row->click();
    }

    void theCards()
    {
        QVERIFY(kEnglishForShell);
        const auto cards = InsightsShareSheet::cards(shareSample());
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards.at(0).first, CardKind::Wpm);
        QCOMPARE(cards.at(0).second.value, u"87"_qs);
        // A subtitle that is set but empty, as opposed to the words card below, which has none at
        // all. The optional keeps the two cases apart, so comparing the text alone would miss a
        // mix-up.
        QCOMPARE(cards.at(0).second.subtitle, std::optional<QString>(QString()));
        QCOMPARE(cards.at(1).second.value, u"1,234,567"_qs);
        QVERIFY(!cards.at(1).second.subtitle);
        QCOMPARE(cards.at(2).second.value, u"4"_qs);
        QCOMPARE(cards.at(2).second.subtitle,
            std::optional<QString>(AppLanguageStore::fillPlaceholders(uiText(u"insights.streak.longest"), {u"9"_qs})));
        // The total of the four kinds of fixes in the sample, 3 + 4 + 5 + 0.
        QCOMPARE(cards.at(3).second.value, u"12"_qs);
        QCOMPARE(cards.at(3).second.subtitle, std::optional<QString>(uiText(u"insights.fixes.title")));
        QCOMPARE(cards.at(0).second.title, uiText(u"insights.share.wpm"));
    }

    // The four tab titles show whole in every language: the sheet widens for them.
    void theSheetsTabsAreWhole_data()
    {
        QTest::addColumn<AppLanguage>("language");
        for (const AppLanguage language : {AppLanguage::En, AppLanguage::De, AppLanguage::Fr, AppLanguage::Ru,
                 AppLanguage::PtBR, AppLanguage::It, AppLanguage::Es})
            QTest::newRow(qPrintable(toRaw(language))) << language;
    }
    void theSheetsTabsAreWhole()
    {
        QFETCH(AppLanguage, language);
        AppLanguageStore::shared().setLanguage(language, false);
        // Built after the language is set, so the titles are measured in the row's language.
        InsightsShareSheet sheet(shareSample(), {});
        sheet.show();
        auto *tabs = sheet.findChild<QTabWidget *>();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Two conditions together: without eliding the titles are not shortened, but a bar
        // narrower than its size hint could still leave some of them out of view.
        QCOMPARE(tabs->tabBar()->elideMode(), Qt::ElideNone);
        QCOMPARE_GE(tabs->tabBar()->width(), tabs->tabBar()->sizeHint().width());
    }

    // One sheet goes through three actions in a row, and each step starts from the clipboard and
    // feedback the last one left. Moving a step changes what the later ones expect.
    void theSheetsActions()
    {
        ShellPasteboard pasteboard;
        // A marker text, so that an action which should leave the clipboard alone can be told from
        // one that cleared or replaced it.
        pasteboard.setText(u"before"_qs);
        QList<QUrl> opened;
        InsightsShareSheet::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.openURL = [&opened](const QUrl &url) { opened.append(url); };
        environment.apiBase = [] { return u"https://api.murmela.app/v1/"_qs; };
        InsightsShareSheet sheet(shareSample(), environment);
        QCOMPARE(sheet.selected(), 0);
        QVERIFY(!sheet.feedback());

        // X on the fixes card: one address with the post, the clipboard and the feedback untouched.
        sheet.setSelected(3);
        sheet.findChild<QPushButton *>(u"share-x"_qs)->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().host(), u"x.com"_qs);
        // Decodes the percent escapes of the query, so the post can be compared as plain text.
        QCOMPARE(QUrlQuery(opened.constFirst()).queryItemValue(u"text"_qs, QUrl::FullyDecoded),
            InsightsShareLinks::shareText(shareSample(), CardKind::Fixes));
        QCOMPARE(pasteboard.text(), u"before"_qs);
        QVERIFY(!sheet.feedback());

        // Copy on the streak card: one 720 × 400 image, alone on the clipboard.
        sheet.setSelected(2);
        sheet.findChild<QPushButton *>(u"share-copy"_qs)->click();
        // The marker text must be gone, not kept as a second format beside the image.
        QCOMPARE(pasteboard.contentsNow.formats.size(), 1);
        QCOMPARE(pasteboard.contentsNow.formats.constFirst().first, u"image/png"_qs);
        const QImage image = QImage::fromData(pasteboard.contentsNow.formats.constFirst().second, "PNG");
        QCOMPARE(image.size(), QSize(720, 400));
        // A point at the corner is fully transparent while the centre is painted, so the image
        // keeps its alpha channel and is not flattened onto a background.
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
        QVERIFY(qAlpha(image.pixel(360, 200)) > 0);
        QCOMPARE(sheet.feedback(), std::optional<QString>(uiText(u"insights.share.copied")));

        // LinkedIn after the copy: only the post text stays, the hub's page is shared.
        sheet.findChild<QPushButton *>(u"share-linkedin"_qs)->click();
        // The image from the copy before must have been replaced by the text.
        QCOMPARE(pasteboard.contentsNow.formats.size(), 1);
        QCOMPARE(pasteboard.text(), InsightsShareLinks::shareText(shareSample(), CardKind::Streak));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).path(), u"/sharing/share-offsite/"_qs);
        QCOMPARE(QUrlQuery(opened.at(1)).queryItemValue(u"url"_qs, QUrl::FullyDecoded),
            u"https://hub.murmela.app/insights"_qs);
        QCOMPARE(sheet.feedback(), std::optional<QString>(uiText(u"insights.share.textCopied")));
    }

    // Covers a podium with one, two and three places filled, and a table longer than the podium.
    void theLeaderboardScreen_data()
    {
        QTest::addColumn<int>("members");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("five") << 5;
    }
    void theLeaderboardScreen()
    {
        QFETCH(int, members);
        // The first member has rank 1000 and the second has no name and is the user's own; the
        // rest are "Name 3" and so on. With five members the ranks arrive as 1000, 2, 3, 4, 5, and
        // the checks by position below hold only if that order is kept.
        InsightsLeaderboardView view(new InsightsLeaderboardModel(answeringBoard([members] {
            InsightsLeaderboardResponse reply;
            for (int i = 1; i <= members; ++i)
                reply.entries.append(boardMember(i == 1 ? 1000 : i, i == 2 ? QString() : u"Name %1"_qs.arg(i),
                    u"person%1@example.org"_qs.arg(i), i == 2 ? std::optional<bool>(true) : std::nullopt));
            return reply;
        })));
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        QCOMPARE(view.podiumCards().size(), std::min(members, 3));
        // The table lists every member, those on the podium included: five members give three
        // cards and five rows.
        QCOMPARE(view.tableRows().size(), members);
        QVERIFY(view.controls());
        QVERIFY(!view.errorLine());
        // The rank as it came, without grouping.
        QVERIFY(labelTexts(view.podiumCards().constFirst()).contains(u"1000"_qs));
        if (members >= 2) {
            QWidget *own = view.tableRows().at(1);
            QVERIFY(own->property("own").toBool());
            auto *name = own->findChild<QLabel *>(u"name"_qs);
            QCOMPARE(name->text(), u"person2"_qs);
            QVERIFY(name->font().bold());
            // The tint is no word for a screen reader: the name says whose row it is.
            QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name),
                AppLanguageStore::fillPlaceholders(
                    AppLanguageStore::shared().t(u"insights.leaderboard.ownRow"), {u"person2"_qs}));
            // On someone else's row the accessible name is just the visible text, with nothing
            // added.
            QCOMPARE(QAccessible::queryAccessibleInterface(view.tableRows().at(0)->findChild<QLabel *>(u"name"_qs))
                         ->text(QAccessible::Name),
                view.tableRows().at(0)->findChild<QLabel *>(u"name"_qs)->text());
            QVERIFY(labelTexts(view.podiumCards().at(1)).contains(u"person2"_qs));
            QVERIFY(!view.tableRows().at(0)->property("own").toBool());
            QVERIFY(!view.tableRows().at(0)->findChild<QLabel *>(u"name"_qs)->font().bold());
        }
        // Rank 1000 × 1000 words, shown without grouping.
        QVERIFY(labelTexts(view.tableRows().constFirst()).contains(u"1000000 \u00b7 90 wpm"_qs));
    }

    // A name the service sends can be of any length and hold any character: every name is drawn
    // within its cell as one isolated line, and the pickers and each row's figures stay in view.
    void hostileNamesStayInTheirCells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // the whole name drawn; empty: cut with "…"
        // 1 << 20 is 1,048,576 letters with no place to break. The next row has 9 × 131,072 =
        // 1,179,648 characters with a space after each word, so wrapping is tried as well.
        QTest::newRow("a megabyte") << QString(1 << 20, u'W') << QString();
        QTest::newRow("a megabyte of words") << u"Wolfgang "_qs.repeated(1 << 17) << QString();
        QTest::newRow("right-to-left override") << u"\u202Eevil"_qs << u"evil"_qs;
        QTest::newRow("isolates and embeddings") << u"\u2067Ana\u2069\u202B Lima\u202C"_qs << u"Ana Lima"_qs;
        // Each break character becomes one space: \n gives one, \r\n gives two, and U+2028 gives
        // one.
        QTest::newRow("line breaks") << u"Ana\nLima\r\nSilva\u2028X"_qs << u"Ana Lima  Silva X"_qs;
        // Control characters are dropped, not replaced by spaces. The "[31m" after the escape is
        // ordinary text and stays.
        QTest::newRow("bell and escape") << u"\aAna\x1b[31m Lima\x7f"_qs << u"Ana[31m Lima"_qs;
        QTest::newRow("arabic") << u"\u0633\u0627\u0631\u0629"_qs << u"\u0633\u0627\u0631\u0629"_qs;
    }
    void hostileNamesStayInTheirCells()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The same name goes to the user's own row and to another's, as the two are drawn
        // differently. Kate has an ordinary name and is passed over in the label checks.
        InsightsLeaderboardView view(new InsightsLeaderboardModel(answeringBoard([name] {
            InsightsLeaderboardResponse reply;
            reply.entries = {boardMember(1, u"Kate"_qs, u"k@x"_qs), boardMember(2, name, u"h@x"_qs, true),
                boardMember(3, name, u"o@x"_qs)};
            return reply;
        })));
        view.resize(900, 700);
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        QCOMPARE(view.tableRows().size(), 3);
        // The new rows shown and laid out: both are posted, nested layouts one level a turn.
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
        const QRect screen = view.rect();
        // Maps the widget's corner into the view's coordinates and asks for the whole rectangle,
        // so a widget that is partly pushed out fails too.
        const auto inView = [&](const QWidget *widget) {
            return screen.contains(QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size()));
        };
        QVERIFY(inView(view.controls()));
        QList<InsightsNameLabel *> names;
        for (QWidget *card : view.podiumCards()) {
            QVERIFY(inView(card));
            names += card->findChildren<InsightsNameLabel *>();
        }
        for (QWidget *row : view.tableRows()) {
            QVERIFY(inView(row));
            // Direct children only, so that the last label is the row's own last column and not
            // one nested in another cell.
            const QList<QLabel *> labels = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            QVERIFY(inView(labels.constLast()));
            names += row->findChildren<InsightsNameLabel *>();
        }
        // Three members, each with a name on a podium card and one in a table row.
        QCOMPARE(names.size(), 6);
        for (const InsightsNameLabel *label : names) {
            if (label->text() == u"Kate"_qs)
                continue;
            QVERIFY(inView(label));
            const QString drawn = label->shownText();
            // U+2068 opens an isolate and U+2069 closes it, which keeps the direction of a name
            // from reordering the text around it. The pair is taken off next, since the loop below
            // rejects these very characters inside the name.
            QVERIFY(drawn.startsWith(QChar(0x2068)) && drawn.endsWith(QChar(0x2069)));
            const QString inner = drawn.mid(1, drawn.size() - 2);
            QCOMPARE_LE(label->fontMetrics().horizontalAdvance(inner), label->contentsRect().width());
            // Goes by code point, so a character outside the basic plane is judged whole and not
            // as two surrogates.
            for (const char32_t c : inner.toUcs4()) {
                QVERIFY(QChar::category(c) != QChar::Other_Control);
                QVERIFY(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069));
            }
            // A cut name must end in the ellipsis U+2026; any other must come out exactly as its
            // row says, so a short name that is cut needlessly fails.
            if (shown.isEmpty())
                QVERIFY(inner.endsWith(QChar(0x2026)));
            else
                QCOMPARE(inner, shown);
        }
    }

    // The range picker follows an assistive technology's toggle, which clicks nothing.
    void theRangeAnswersTheAccessibleToggle()
    {
        QStringList ranges;
        // Taken for its session alone; the fetch is replaced before the model gets the
        // environment.
        InsightsLeaderboardModel::Environment environment = answeringBoard({});
        environment.fetch = [&](QString, QString, QString range, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
            ranges.append(range);
            InsightsLeaderboardResponse reply;
            // The range asked for comes back as the member's name, so the table itself shows which
            // reply it holds.
            reply.entries = {boardMember(1, range, u"a@b"_qs)};
            co_return reply;
        };
        InsightsLeaderboardView view(new InsightsLeaderboardModel(std::move(environment)));
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        QAccessibleInterface *access
            = QAccessible::queryAccessibleInterface(view.controls()->findChild<QPushButton *>(u"range-all"_qs));
        QVERIFY(access && access->actionInterface());
        QCOMPARE(access->role(), QAccessible::RadioButton);
        access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The first load asks for the week and the toggle for all. The exact list also rules out a
        // second load from the same toggle.
        QTRY_COMPARE(ranges, (QStringList {u"week"_qs, u"all"_qs}));
        QTRY_COMPARE(view.tableRows().constFirst()->findChild<QLabel *>(u"name"_qs)->text(), u"all"_qs);
    }

    void theLeaderboardsMessages()
    {
        int loads = 0;
        bool fail = false;
        bool hidden = false;
        InsightsLeaderboardModel::Environment environment;
        environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
            co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
        };
        environment.fetch = [&](QString, QString, QString, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
            ++loads;
            // The counter goes up before the throw, so failed loads count as well. The exception
            // leaves through the task and is thrown again where the model awaits it.
            if (fail)
                throw std::runtime_error("offline");
            InsightsLeaderboardResponse reply;
            reply.hidden = hidden;
            // A hidden board still gets a member here, so an empty table is due to the flag and
            // not to an empty reply.
            if (hidden)
                reply.entries = {boardMember(1, u"Kate"_qs, u"k@x"_qs)};
            co_return reply;
        };
        // Empty: the message alone, no pickers.
        {
            // Its own scope destroys this view before the flags change, so the count of 2 below
            // comes from the second view's load.
            InsightsLeaderboardView view(new InsightsLeaderboardModel(environment));
            view.show();
            QTRY_COMPARE(loads, 1);
            QTRY_VERIFY(!view.model()->loading());
            QCOMPARE(view.message()->text(), uiText(u"insights.leaderboard.empty"));
            QVERIFY(!view.controls());
        }
        // Hidden, with members: only the hidden message; then a failure keeps it and adds the error.
        hidden = true;
        InsightsLeaderboardView view(new InsightsLeaderboardModel(environment));
        view.show();
        QTRY_COMPARE(loads, 2);
        QTRY_VERIFY(!view.model()->loading());
        QCOMPARE(view.message()->text(), uiText(u"insights.leaderboard.hidden"));
        QVERIFY(view.podiumCards().isEmpty() && view.tableRows().isEmpty() && !view.controls());
        fail = true;
        // The same view loads again, so the message from the last good reply can be seen to stay
        // beside the error.
        view.model()->reload();
        QTRY_VERIFY(!view.model()->loading());
        QCOMPARE(view.message()->text(), uiText(u"insights.leaderboard.hidden"));
        QCOMPARE(view.errorLine()->text(), uiText(u"insights.leaderboard.loadFailed"));
    }

    // The pickers start a load each; a reply to an older one is dropped when it comes last.
    void aStaleReplyNeverReachesTheTable()
    {
        ShellGate first;
        ShellGate second;
        InsightsLeaderboardModel::Environment environment = answeringBoard({});
        environment.fetch = [&](QString, QString, QString range, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
            // Each range waits at its own gate, so the test decides which reply comes first.
            ShellGate *gate = range == u"week"_qs ? &first : &second;
            co_await qCoro(gate, &ShellGate::opened);
            InsightsLeaderboardResponse reply;
            reply.entries = {boardMember(1, range, u"a@b"_qs)};
            co_return reply;
        };
        InsightsLeaderboardView view(new InsightsLeaderboardModel(std::move(environment)));
        view.show();
        // The pickers are there while the first load is still waiting; without them the second
        // could not be started.
        QVERIFY(view.controls());
        view.controls()->findChild<QPushButton *>(u"range-all"_qs)->click();
        // The newer load is answered first, the reverse of the order in which they began.
        second.open();
        QTRY_COMPARE(view.tableRows().size(), 1);
        first.open();
        // The late reply should change nothing, so there is no condition to wait for. A few turns
        // of the event loop give it the chance to arrive before the table is checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(view.tableRows().size(), 1);
        QCOMPARE(view.tableRows().constFirst()->findChild<QLabel *>(u"name"_qs)->text(), u"all"_qs);
        QVERIFY(view.controls()->findChild<QPushButton *>(u"range-all"_qs)->isChecked());
    }

    // The your-voice tab's sections follow the model: locked, ready (the button needs a polished
    // sample), and the profile's cards for the values it has.
    void theVoiceScreen()
    {
        // These three locals are the whole input of the screen. Each stage changes one of them and
        // calls reload(), as the model is not told of the change in any other way.
        QList<InsightsSessionEvent> events;
        QStringList samples;
        std::optional<InsightsVoiceProfile> profile;
        InsightsYourVoiceViewModel::Environment environment;
        environment.readEvents = [&events] { return events; };
        environment.signedIn = [] { return true; };
        environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
            co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
        };
        environment.fetch = [&profile](QString, QString) -> QCoro::Task<InsightsVoiceState> {
            co_return InsightsVoiceState {2000, 0, false, profile};
        };
        // Hands out at most as many samples as asked for; an empty list gives none.
        environment.sources.polishedSamples = [&samples](int limit) { return samples.mid(0, limit); };
        InsightsYourVoiceView view(new InsightsYourVoiceViewModel(environment), InsightsYourVoiceView::defaultAccent());
        view.show();
        QTRY_COMPARE(view.state(), u"locked"_qs);
        QCOMPARE(view.progressText()->text(),
            AppLanguageStore::fillPlaceholders(uiText(u"insights.voice.progress"), {u"0"_qs, u"2,000"_qs}));
        QCOMPARE(view.progressBar()->fraction(), 0.0);
        QVERIFY(!view.unlockedMark());

        InsightsSessionEvent event;
        event.createdAt = QDateTime::currentDateTime().addSecs(-60);
        // Exactly the 2,000 words the progress line names as the goal, so 2000 / 2000 gives a full
        // bar and reaching the goal is enough. The fetched state is the same as before: the
        // progress comes from the events.
        event.wordCount = 2000;
        event.durationMS = 60000;
        events = {event};
        view.model()->reload();
        QTRY_COMPARE(view.state(), u"ready"_qs);
        QVERIFY(view.unlockedMark());
        QCOMPARE(view.progressBar()->fraction(), 1.0);
        // Enough words unlock the section, but with no polished sample there is nothing to
        // generate from, so the button stays off until the next reload finds one.
        QVERIFY(!view.generateButton()->isEnabled());
        samples = {u"A polished text"_qs};
        view.model()->reload();
        QTRY_VERIFY(view.generateButton()->isEnabled());

        InsightsVoiceProfile shown;
        shown.persona = u"The Sprinter"_qs;
        shown.peakTime = u"Mornings"_qs;
        shown.peakPlace = u"Kate"_qs;
        shown.mostCorrectedWord = u"Vendrel"_qs;
        // An empty value gets no card: the expected titles below have three entries and none for
        // the catch phrase.
        shown.catchPhrase = QString();
        profile = shown;
        view.model()->reload();
        QTRY_COMPARE(view.state(), u"profile"_qs);
        QCOMPARE(view.statTitles(),
            (QStringList {
                u"insights.voice.peakTime"_qs, u"insights.voice.peakPlace"_qs, u"insights.voice.mostCorrected"_qs}));
        QCOMPARE(view.generateButton()->text(), uiText(u"insights.voice.regenerate"));
    }
};

// ShellGate and the test class carry Q_OBJECT in a .cpp file, so the moc include has to follow
// their definitions; without it the signal and the test slots would have no meta-object code.
MURMELA_TEST_MAIN(TestInsightsShell)
#include "tst_insightsshell.moc"
