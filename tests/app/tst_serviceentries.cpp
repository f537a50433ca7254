/*
 * Checks how a service entry is read from the command line and how running one hands the current
 * selection on as a capture or as text to compose. The argument test is a plain table. The
 * selection tests write to the real clipboard object, call ServiceEntries::run with the callbacks
 * of a Received and then spin the event loop, since the hand-over happens after run has returned.
 * What the clipboard and the selection hold outlives a test function, so each selection test puts
 * both into the state it relies on first.
 */
#include <QClipboard>
#include <QtTest>

#include "app/links/ServiceEntries.h"
#include "support/TestMain.h"

using murmela::ServiceEntry;
namespace ServiceEntries = murmela::ServiceEntries;

// The data table below has a column of this type, and QTest stores its cells by meta type.
Q_DECLARE_METATYPE(std::optional<ServiceEntry>)

namespace {

// The first word stands for the program name, as in a real argument list; the words are read as
// Latin-1, so keep them to plain ASCII.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList result;
    for (const char *word : words)
        result.append(QString::fromLatin1(word));
    return result;
}

// Lets every zero-time timer queued so far run.
void settle()
{
    bool done = false;
    // A test that expects nothing to arrive has no result to wait for, so it waits for a timer of
    // its own, queued behind what the runs before it left.
    QTimer::singleShot(0, [&done] { done = true; });
    QTRY_VERIFY(done);
}

// What reached each pipeline.
struct Received
{
    // The callbacks hold this, so a Received must stay where it is and outlive every run whose
    // hand-over is still to come. Calling targets() again gives new callbacks onto the same three
    // lists.
    murmela::ServiceTargets targets()
    {
        return {[this](const murmela::SelfCaptureRequest &request) { self.append(request); },
            [this](const murmela::MindCaptureRequest &request) { mind.append(request); },
            [this](const QString &text) { compose.append(text); }, {}};
    }
    QList<murmela::SelfCaptureRequest> self;
    QList<murmela::MindCaptureRequest> mind;
    QStringList compose;
};

} // namespace

// Runs on the suite's X server: the PRIMARY selection exists only there.
class TestServiceEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here ends the whole suite; without a PRIMARY selection the tests below would wait
    // for text that never comes.
    void initTestCase() { QVERIFY(QGuiApplication::clipboard()->supportsSelection()); }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<ServiceEntry>>("entry");
        QTest::newRow("ask-self") << args({"murmela", "--service", "ask-self"}) << std::optional(ServiceEntry::AskSelf);
        QTest::newRow("compose, = form") << args({"murmela", "--service=compose"})
                                         << std::optional(ServiceEntry::Compose);
        QTest::newRow("save-to-mind") << args({"murmela", "--service", "save-to-mind"})
                                      << std::optional(ServiceEntry::SaveToMind);
        // An unknown word, a missing one and a plain link all have to give no entry at all, not
        // some default one.
        QTest::newRow("unknown") << args({"murmela", "--service", "rm"}) << std::optional<ServiceEntry>();
        QTest::newRow("no word") << args({"murmela", "--service"}) << std::optional<ServiceEntry>();
        QTest::newRow("a link") << args({"murmela", "murmela://notes"}) << std::optional<ServiceEntry>();
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<ServiceEntry>, entry);
        QCOMPARE(ServiceEntries::fromArguments(arguments), entry);
    }

    // The PRIMARY selection is what the entries act on, trimmed; the clipboard stands in only
    // when nothing is selected.
    void actsOnThePrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("from the clipboard"), QClipboard::Clipboard);
        clipboard->setText(QStringLiteral("\n  selected words \n\n"), QClipboard::Selection);
        // The untrimmed text is expected here: currentSelection hands back what is selected as it
        // stands, and the trimmed form shows up only in what the targets receive.
        QTRY_COMPARE(ServiceEntries::currentSelection(), QStringLiteral("\n  selected words \n\n"));

        Received received;
        ServiceEntries::run(ServiceEntry::AskSelf, received.targets());
        ServiceEntries::run(ServiceEntry::SaveToMind, received.targets());
        ServiceEntries::run(ServiceEntry::Compose, received.targets());
        // Handed on after the call has returned, as a Services call would.
        QVERIFY(received.self.isEmpty());
        // Compose was run last, so waiting for its text is enough; the two captures run before it
        // are then compared without waiting again.
        QTRY_COMPARE(received.compose, QStringList {QStringLiteral("selected words")});
        QCOMPARE(received.self.size(), 1);
        QCOMPARE(received.self.first().source, murmela::SelfCaptureRequest::Source::services);
        QCOMPARE(received.self.first().action, murmela::SelfCaptureRequest::Action::askText);
        QCOMPARE(received.self.first().text, std::optional<QString>(QStringLiteral("selected words")));
        QCOMPARE(received.self.first().mode, std::optional<QString>());
        QCOMPARE(received.mind.size(), 1);
        QCOMPARE(received.mind.first().action, murmela::MindCaptureRequest::Action::SaveText);
        QCOMPARE(received.mind.first().text, std::optional<QString>(QStringLiteral("selected words")));
        QCOMPARE(received.mind.first().notebookTitle, std::optional<QString>());

        clipboard->clear(QClipboard::Selection);
        QTRY_COMPARE(ServiceEntries::currentSelection(), QStringLiteral("from the clipboard"));
        ServiceEntries::run(ServiceEntry::Compose, received.targets());
        QTRY_COMPARE(received.compose.size(), 2);
        QCOMPARE(received.compose.last(), QStringLiteral("from the clipboard"));
    }

    void blankSelectionDoesNothing()
    {
        // The clipboard is emptied as well, or a blank selection taken for no selection would
        // deliver the clipboard text the test above left behind.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->setText(QStringLiteral(" \n\t "), QClipboard::Selection);
        Received received;
        for (const ServiceEntry entry : {ServiceEntry::AskSelf, ServiceEntry::Compose, ServiceEntry::SaveToMind})
            ServiceEntries::run(entry, received.targets());
        settle();
        QVERIFY(received.self.isEmpty() && received.mind.isEmpty() && received.compose.isEmpty());
    }
};

MURMELA_TEST_MAIN(TestServiceEntries)
#include "tst_serviceentries.moc"
