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

class MemoryPasteboard final : public Pasteboard
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() override { return m_text; }

private:
    QString m_text;
};

RunningApplication app(const QString &id, qint64 window)
{
    return RunningApplication {id, id, 100 + window, window};
}

} // namespace

// The rules of context, targets and read-back on a desktop held in memory.
class TestInsertionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_accessibility = std::make_unique<FakeAccessibility>();
        m_workspace = std::make_unique<FakeWorkspace>();
        m_tracker = std::make_unique<PasteTargetTracker>(*m_workspace, QStringLiteral("murmela"));
        m_insertion
            = std::make_unique<TextInsertionService>(*m_accessibility, *m_tracker, m_pasteboard, m_monitor, nullptr);
        m_collector = std::make_unique<ContextCollector>(*m_accessibility, *m_workspace);
        m_targets = std::make_unique<DictationTargetTracker>(*m_collector, *m_tracker, *m_insertion);
    }

    void deltaRule_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("verified");
        QTest::newRow("appended") << "Hello"
                                  << "Hello world"
                                  << "world" << true;
        QTest::newRow("appended again") << "world"
                                        << "world world"
                                        << "world" << true;
        QTest::newRow("unchanged") << "Hello world"
                                   << "Hello world"
                                   << "world" << false;
        QTest::newRow("empty expected") << "a"
                                        << "a"
                                        << "  \n"
                                        << true;
        QTest::newRow("inserted in the middle") << "ab"
                                                << "a new b"
                                                << "new" << true;
        QTest::newRow("short text already there") << "new a"
                                                  << "new a b"
                                                  << "new" << false;
        QTest::newRow("start changed, tail arrived") << "x"
                                                     << "x Dictated sentence."
                                                     << "dictated sentence." << true;
        QTest::newRow("long text nowhere") << "x"
                                           << "x y"
                                           << "dictated sentence." << false;
    }

    void deltaRule()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        QFETCH(bool, verified);
        QCOMPARE(TextInsertionService::insertionDeltaVerified(before, after, expected), verified);
    }

    void textbox_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("beforeLength");
        QTest::addColumn<int>("selectedLength");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qint64>("snapshotLength");
        const QString twoThousand = QString(1500, QLatin1Char('a')) + QString(500, QLatin1Char('b'));
        QTest::newRow("caret at the end")
            << twoThousand << qint64(2000) << qint64(0) << 500 << 0 << QString() << qint64(0);
        const QString threeThousand = QString(2500, QLatin1Char('a')) + QString(500, QLatin1Char('z'));
        QTest::newRow("after is the field's end")
            << threeThousand << qint64(10) << qint64(0) << 10 << 0 << QString(500, QLatin1Char('z')) << qint64(0);
        QTest::newRow("beyond the end") << QStringLiteral("short") << qint64(99) << qint64(3) << 5 << 0 << QString()
                                        << qint64(0);
        QTest::newRow("negative length") << QStringLiteral("short") << qint64(2) << qint64(-4) << 2 << 0
                                         << QStringLiteral("ort") << qint64(0);
        QTest::newRow("long selection") << QString(800, QLatin1Char('s')) << qint64(0) << qint64(800) << 0 << 500
                                        << QString() << qint64(800);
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
        const QString selection = QStringLiteral("Start of a long selection. ") + QString(800, QLatin1Char('x'));
        m_accessibility->setField(QStringLiteral("Intro. ") + selection, 7, selection.size());
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_targets->captureDictationContextEarly(AppConfig {}, {}, false);
        QCOMPARE(m_targets->capturedContext->textbox.selected.size(), 500);
        QCOMPARE(m_targets->selectionReplaceSnapshot, selection.trimmed());
        QVERIFY(m_targets->selectionSnapshot);
        QCOMPARE(m_targets->selectionSnapshot->text, selection);
        QCOMPARE(m_targets->selectionSnapshot->length, qint64(selection.size()));
    }

    void unreadableFieldGivesNothing_data()
    {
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
        QCOMPARE(read.selectionSnapshot, TextSelectionSnapshot {});
    }

    void categorize_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::newRow("mail wins") << "slack-mail"
                                   << "Slack"
                                   << "email";
        QTest::newRow("thunderbird") << "thunderbird"
                                     << "Thunderbird"
                                     << "email";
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
        config.polishMode = PolishMode::Code;
        const QJsonObject json = m_collector->buildPayload(config, {QStringLiteral("Murmela")}).toJson();
        QCOMPARE(json.keys().size(), 9);
        QCOMPARE(json.value(QStringLiteral("app")).toObject().value(QStringLiteral("category")).toString(),
            QStringLiteral("email"));
        QCOMPARE(json.value(QStringLiteral("style")).toString(), QStringLiteral("code"));
        QCOMPARE(json.value(QStringLiteral("textbox")).toObject().value(QStringLiteral("before")).toString(),
            QStringLiteral("Dear Anna, "));
        QCOMPARE(json.value(QStringLiteral("dictionary")).toArray().size(), 1);
        QCOMPARE(json.value(QStringLiteral("punct_engine")).toString(), QStringLiteral("rules_pause"));
        QVERIFY(json.value(QStringLiteral("name_hints")).isArray());
    }

    // This application frontmost after working in an editor: the editor and its window.
    void targetFromLastExternalApp()
    {
        m_tracker->install();
        m_workspace->bringToFront(app(QStringLiteral("Gedit"), 42));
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
        m_workspace->bringToFront(app(QStringLiteral("Kate"), 1));
        m_workspace->front = app(QStringLiteral("murmela"), 5);
        DictationContextPayload context;
        context.app.bundleId = QStringLiteral("Gedit");
        m_targets->capturedContext = context;
        QCOMPARE(m_targets->effectivePasteTargetBundleId(), QStringLiteral("Kate"));
        QVERIFY(!m_targets->isPasteTargetFrontmost());
    }

    void staleSelectionCleared()
    {
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_accessibility->setField(QStringLiteral("one two"), 4, 3);
        m_targets->captureDictationContextEarly(AppConfig {}, {}, false);
        QCOMPARE(m_targets->selectionReplaceSnapshot, QStringLiteral("two"));
        m_accessibility->setField(QStringLiteral("one two"), 7, 0);
        m_targets->sanitizeStaleSelectionBeforeRecord();
        QVERIFY(!m_targets->selectionSnapshot);
        QVERIFY(m_targets->selectionReplaceSnapshot.isEmpty());
        QVERIFY(loggedText().contains(QStringLiteral("Cleared stale selection snapshot (snapLen=3, liveLen=0)")));
    }

    void noteCaptureReplacesNothing()
    {
        m_workspace->front = app(QStringLiteral("Gedit"), 7);
        m_accessibility->setField(QStringLiteral("one two"), 4, 3);
        m_targets->captureDictationContextEarly(AppConfig {}, {}, true);
        m_targets->refreshDictationContextIfNeeded(AppConfig {}, {}, true);
        QVERIFY(!m_targets->selectionSnapshot);
        QVERIFY(m_targets->selectionReplaceSnapshot.isEmpty());
    }

    // An empty text touches nothing; any other is on the clipboard, marked as our own.
    void clipboardFirst()
    {
        m_pasteboard.setText(QStringLiteral("previous"));
        QVERIFY(m_insertion->insertText(QString(), PasteMethod::Auto, std::nullopt, std::nullopt));
        QCOMPARE(m_pasteboard.text(), QStringLiteral("previous"));
        QVERIFY(!m_insertion->insertText(QStringLiteral("hello"), PasteMethod::Auto, std::nullopt, std::nullopt));
        QCOMPARE(m_pasteboard.text(), QStringLiteral("hello"));
        QVERIFY(m_monitor.ignoreNextChange);
        QVERIFY(loggedText().contains(QStringLiteral("Insert blocked: no frontmost application")));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeAccessibility> m_accessibility;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<PasteTargetTracker> m_tracker;
    MemoryPasteboard m_pasteboard;
    ClipboardMonitor m_monitor;
    std::unique_ptr<TextInsertionService> m_insertion;
    std::unique_ptr<ContextCollector> m_collector;
    std::unique_ptr<DictationTargetTracker> m_targets;
};

MURMELA_TEST_GUILESS_MAIN(TestInsertionRules)
#include "tst_insertionrules.moc"
