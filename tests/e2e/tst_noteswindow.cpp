#include <functional>

#include <QRect>
#include <QtTest>

#include "base/Paths.h"
#include "storage/SQLiteConnection.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the window manager and the accessibility tree; reached only when
// something broke.
constexpr int kWindowMs = 30000;
constexpr int kTreeMs = 30000;

// The live notes as "title|body", read without writing to the file.
QStringList notes()
{
    QStringList rows;
    SQLiteConnection database(QStringLiteral("rig notes reader"));
    if (!database.open(Paths::dataDir() + QStringLiteral("/murmela.sqlite"), SQLiteConnection::Mode::ReadOnly))
        return rows;
    database.query("SELECT title, body FROM notes WHERE deleted_at IS NULL ORDER BY created_at", {},
        [&](const SQLiteRow &row) { rows.append(row.text(0) + u'|' + row.text(1)); });
    return rows;
}

// How the test leaves the note it typed.
enum class WayOut { closeWindow, quitFromTray, sessionEnds };

} // namespace

Q_DECLARE_METATYPE(WayOut)

// The notes window of the real murmela as a person uses it: opened from the tray's menu, a note
// made, typed into and the window closed; opened again, the note is there.
class TestNotesWindow : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestNotesWindow(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    void aTypedNoteIsThereWhenTheWindowOpensAgain()
    {
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString title = QStringLiteral("groceries for sunday");
        const QString body = QStringLiteral("oat milk and pears");

        // murmela's own windows besides the notes window (its HUD) stay.
        const QStringList others = m_rig.windowTitles();
        const QString opened = openNotesFromTray();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        // A fresh home has no note with this title; the new one opens empty in the editor.
        QVERIFY(!notes().contains(title + u'|' + body));
        QVERIFY2(clickSettled(QStringLiteral("New Note")), qPrintable(describe(elements())));
        const auto emptyTitle = [](const Element &e) { return isTitleField(e) && e.text.isEmpty(); };
        QTRY_VERIFY2_WITH_TIMEOUT(find(emptyTitle), qPrintable(describe(elements())), kTreeMs);

        QVERIFY2(clickSettled(emptyTitle, QStringLiteral("the empty title field")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([](const Element &e) { return isTitleField(e) && e.focused; }),
            qPrintable(describe(elements())), kTreeMs);
        QVERIFY(type(title));
        QTRY_VERIFY2_WITH_TIMEOUT(find([&](const Element &e) { return isTitleField(e) && e.text == title; }),
            qPrintable(describe(elements())), kTreeMs);
        QVERIFY2(clickSettled(isBodyField, QStringLiteral("the body field")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([](const Element &e) { return isBodyField(e) && e.focused; }),
            qPrintable(describe(elements())), kTreeMs);
        QVERIFY(type(body));
        QTRY_VERIFY2_WITH_TIMEOUT(find([&](const Element &e) { return isBodyField(e) && e.text == body; }),
            qPrintable(describe(elements())), kTreeMs);

        // Closed at once, as a person closes a window right after the last word.
        QVERIFY(m_rig.tapChord({XK_Alt_L, XK_F4}));
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.windowTitles() == others || !m_rig.isRunning(),
            qPrintable(m_rig.windowTitles().join(u',')), kWindowMs);
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.output()));

        const QString reopened = openNotesFromTray();
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));
        // The list shows the note by its title; chosen, the editor shows what was typed.
        const auto row = [&](const Element &e) { return !e.editable && e.name.contains(title); };
        QTRY_VERIFY2_WITH_TIMEOUT(find(row), qPrintable(describe(elements())), kTreeMs);
        QVERIFY2(clickSettled(row, QStringLiteral("the note's row")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([&](const Element &e) { return isTitleField(e) && e.text == title; }),
            qPrintable(describe(elements())), kTreeMs);
        QTRY_VERIFY2_WITH_TIMEOUT(find([&](const Element &e) { return isBodyField(e) && e.text == body; }),
            qPrintable(describe(elements())), kTreeMs);
        QCOMPARE(notes().count(title + u'|' + body), 1);
    }

    // Left while the last words still wait for the autosave: the window saves them as it goes.
    // Closed, the application stays; quit from the tray or ended by the session, it ends.
    void aNoteLeftRightAfterTypingIsSaved_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<QString>("title");
        QTest::newRow("the window closed") << WayOut::closeWindow << QStringLiteral("call the plumber");
        QTest::newRow("quit from the tray") << WayOut::quitFromTray << QStringLiteral("water the plants");
        QTest::newRow("ended by the session") << WayOut::sessionEnds << QStringLiteral("book the train");
    }
    void aNoteLeftRightAfterTypingIsSaved()
    {
        QFETCH(WayOut, way);
        QFETCH(QString, title);
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString body = QStringLiteral("before noon");
        const QStringList others = m_rig.windowTitles();
        const QString opened = openNotesFromTray();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_n}));
        const auto emptyTitle = [](const Element &e) { return isTitleField(e) && e.text.isEmpty(); };
        QTRY_VERIFY2_WITH_TIMEOUT(find(emptyTitle), qPrintable(describe(elements())), kTreeMs);
        QVERIFY2(clickSettled(emptyTitle, QStringLiteral("the empty title field")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([](const Element &e) { return isTitleField(e) && e.focused; }),
            qPrintable(describe(elements())), kTreeMs);
        QVERIFY(type(title));
        QVERIFY2(clickSettled(isBodyField, QStringLiteral("the body field")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([](const Element &e) { return isBodyField(e) && e.focused; }),
            qPrintable(describe(elements())), kTreeMs);
        const std::optional<Element> bodyField = find(isBodyField);
        QVERIFY(bodyField);

        // Left the moment the field holds the last key, long before the autosave's 400 ms: the
        // accessibility bridge hands keys on late, so the close waits for them, not for a walk
        // of the whole tree.
        QVERIFY(type(body));
        QVERIFY2(QTest::qWaitFor([&] { return m_tree.text(*bodyField) == body; }, kTreeMs),
            qPrintable(QStringLiteral("the body holds \"%1\"").arg(m_tree.text(*bodyField))));
        if (way == WayOut::quitFromTray) {
            const QString chosen = chooseInTray(QStringLiteral("Quit Murmela"));
            QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
            QTRY_VERIFY2_WITH_TIMEOUT(!m_rig.isRunning(), qPrintable(m_rig.windowTitles().join(u',')), kWindowMs);
        } else if (way == WayOut::sessionEnds) {
            m_rig.quit();
        }
        if (way != WayOut::closeWindow) {
            QVERIFY2(notes().contains(title + u'|' + body), qPrintable(notes().join(QStringLiteral(" / "))));
            return;
        }
        QVERIFY(m_rig.tapChord({XK_Alt_L, XK_F4}));
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.windowTitles() == others || !m_rig.isRunning(),
            qPrintable(m_rig.windowTitles().join(u',')), kWindowMs);
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            notes().count(title + u'|' + body) == 1, qPrintable(notes().join(QStringLiteral(" / "))), kTreeMs);
        // Still running once the window's remains are gone.
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.output()));
        const QString reopened = openNotesFromTray();
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));
    }

    // The Notes menu's keys as a person presses them in the open window: a new note, the
    // inspector hidden and shown again, and the command palette over the window.
    void theNotesKeysActInTheOpenWindow()
    {
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString opened = openNotesFromTray();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        const qsizetype before = notes().size();

        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_n}));
        const auto emptyTitle = [](const Element &e) { return isTitleField(e) && e.text.isEmpty(); };
        QTRY_VERIFY2_WITH_TIMEOUT(find(emptyTitle), qPrintable(describe(elements())), kTreeMs);
        QTRY_COMPARE_WITH_TIMEOUT(notes().size(), before + 1, kTreeMs);

        // The inspector starts shown beside the new note.
        const auto insertLink = [](const Element &e) { return e.name == QStringLiteral("Insert link"); };
        QTRY_VERIFY2_WITH_TIMEOUT(find(insertLink), qPrintable(describe(elements())), kTreeMs);
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Alt_L, XK_i}));
        QTRY_VERIFY2_WITH_TIMEOUT(!find(insertLink), qPrintable(describe(elements())), kTreeMs);
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Alt_L, XK_i}));
        QTRY_VERIFY2_WITH_TIMEOUT(find(insertLink), qPrintable(describe(elements())), kTreeMs);

        // Ctrl+K from inside the title field, which would otherwise take the key for itself.
        QVERIFY2(clickSettled(emptyTitle, QStringLiteral("the empty title field")), qPrintable(describe(elements())));
        QTRY_VERIFY2_WITH_TIMEOUT(find([](const Element &e) { return isTitleField(e) && e.focused; }),
            qPrintable(describe(elements())), kTreeMs);
        const auto paletteClose = [](const Element &e) { return e.name == QStringLiteral("Dismiss"); };
        QVERIFY(!find(paletteClose));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_k}));
        QTRY_VERIFY2_WITH_TIMEOUT(find(paletteClose), qPrintable(describe(elements())), kTreeMs);
        QCOMPARE(notes().size(), before + 1);
    }

private:
    static bool isTitleField(const Element &e)
    {
        return e.editable && !e.multiLine && e.name == QStringLiteral("Title");
    }
    static bool isBodyField(const Element &e) { return e.editable && e.multiLine; }

    // Chooses "Notes" in the tray's menu, then waits for the window in front.
    QString openNotesFromTray()
    {
        if (const QString opened = m_rig.openFromTray(QStringLiteral("Notes")); !opened.isEmpty())
            return opened;
        const bool shown = QTest::qWaitFor(
            [&] { return bool(find([](const Element &e) { return e.name == QStringLiteral("New Note"); })); }, kTreeMs);
        return shown ? QString()
                     : QStringLiteral("the notes window shows no New Note button:\n") + describe(elements());
    }

    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestNotesWindow)
#include "tst_noteswindow.moc"
