#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bound of the waits on the tree, the service and the mail opener; reached only when something broke.
constexpr int kWaitMs = 30000;

const QString kThread = QStringLiteral("From: Ana Lima <ana@example.org> Subject: Budget review. "
                                       "Could we meet on Friday at ten to go over the budget?");
const QString kDraft = QStringLiteral("Friday at ten works for me, see you then.");
const QString kInstruction = QStringLiteral("Accept and keep it short");
const QString kSentInstruction = QStringLiteral("Tell the team the release moves to Monday");

} // namespace

// Compose through the real murmela: a thread copied in the GTK target becomes a reply written by
// the fake service, copied back into the target, handed to the mail opener, and the form is still
// there after the window closed.
class TestCompose : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestCompose(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        routeSignedInAccount(m_service);
        routeCompose(m_service, kDraft);
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    void aReplyToTheClipboardsThread()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QVERIFY(registerMailOpener());
        const QString focused = m_rig.focus(DictationRig::Target::GtkEntry);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        QVERIFY(m_rig.copyInTarget(kThread));

        QVERIFY2(chooseInTray(QStringLiteral("Compose from Clipboard")).isEmpty(), "the tray item was not chosen");
        // The thread is in the form, answered as a mail.
        QVERIFY(waitFor([](const Element &e) { return e.editable && e.text == kThread; }));
        QVERIFY(pressNamed(QStringLiteral("Generate")));
        QTRY_VERIFY2_WITH_TIMEOUT(m_service.count("POST", QStringLiteral("/v1/self/compose")) == 1,
            qPrintable(m_rig.log().right(3000)), kWaitMs);
        const QJsonObject sent = m_service.requests("POST", QStringLiteral("/v1/self/compose")).first().jsonBody();
        QCOMPARE(sent.value(QStringLiteral("intent")).toString(), QStringLiteral("reply"));
        QCOMPARE(sent.value(QStringLiteral("thread")).toString(), kThread);
        QVERIFY(waitFor([](const Element &e) { return e.name == kDraft || e.text == kDraft; }));

        // Copied, then pasted where the user works.
        QVERIFY(pressNamed(QStringLiteral("Copy")));
        QVERIFY(waitFor([](const Element &e) { return e.name == QStringLiteral("Copied to the clipboard."); }));
        QVERIFY(m_rig.clearField());
        QVERIFY(m_rig.focus(DictationRig::Target::GtkEntry).isEmpty());
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_v}));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText(), kDraft, kWaitMs);

        // Handed to the mail application as a reply to Ana.
        QVERIFY(pressNamed(QStringLiteral("Open in Mail")));
        QFile opened(m_rig.homePath(QStringLiteral("mailto.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(opened.exists() && opened.size() > 0, kWaitMs);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The thread came on one line: its "Subject:" does not start a line, so no subject.
        QCOMPARE(opened.readAll().trimmed(),
            QByteArray("mailto:ana@example.org?body=Friday%20at%20ten%20works%20for%20me,%20see%20you%20then."));
    }

    // Closed and opened again from the tray: the form is as the user left it.
    void theFormOutlivesTheWindow()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QVERIFY2(chooseInTray(QStringLiteral("Compose")).isEmpty(), "the tray item was not chosen");
        const std::optional<Element> instruction
            = waitFor([](const Element &e) { return e.editable && e.multiLine && e.text.isEmpty(); });
        QVERIFY(instruction);
        QVERIFY(m_tree.focus(*instruction));
        QVERIFY(type(kInstruction));
        QVERIFY(waitFor([](const Element &e) { return e.editable && e.text == kInstruction; }));
        QVERIFY(closeWindow(QStringLiteral("Compose")));

        QVERIFY2(chooseInTray(QStringLiteral("Compose")).isEmpty(), "the tray item was not chosen again");
        QVERIFY(waitFor([](const Element &e) { return e.editable && e.text == kInstruction; }));
    }

    // Killed while the service writes the text: after the restart the form holds what was sent.
    void aSentFormOutlivesAKill()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QVERIFY2(chooseInTray(QStringLiteral("Compose")).isEmpty(), "the tray item was not chosen");
        // A new text: the accessible press of the intent's segment picks it.
        QVERIFY(pressNamed(QStringLiteral("New text")));
        const std::optional<Element> instruction
            = waitFor([](const Element &e) { return e.editable && e.multiLine && e.text.isEmpty(); });
        QVERIFY(instruction);
        QVERIFY(m_tree.focus(*instruction));
        QVERIFY(type(kSentInstruction));
        QVERIFY(waitFor([](const Element &e) { return e.editable && e.text == kSentInstruction; }));

        // The answer is kept back: the kill comes while the service has the request.
        m_service.holdResponsesTo("POST", QStringLiteral("/v1/self/compose"));
        const int sentBefore = m_service.count("POST", QStringLiteral("/v1/self/compose"));
        QVERIFY(pressNamed(QStringLiteral("Generate")));
        QTRY_VERIFY2_WITH_TIMEOUT(m_service.count("POST", QStringLiteral("/v1/self/compose")) == sentBefore + 1,
            qPrintable(m_rig.log().right(3000)), kWaitMs);
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/self/compose"))
                     .constLast()
                     .jsonBody()
                     .value(QStringLiteral("instruction"))
                     .toString(),
            kSentInstruction);
        m_rig.kill();
        m_service.releaseHeld();

        const QString relaunched = m_rig.relaunch();
        QVERIFY2(relaunched.isEmpty(), qPrintable(relaunched));
        QVERIFY2(chooseInTray(QStringLiteral("Compose")).isEmpty(), "the tray item was not chosen after the restart");
        QVERIFY(waitFor([](const Element &e) { return e.editable && e.text == kSentInstruction; }));
    }

private:
    bool closeWindow(const QString &title)
    {
        const std::optional<Element> window = waitFor([&](const Element &e) { return e.name == title && e.active; });
        if (!window || !m_rig.tapChord({XK_Alt_L, XK_F4}))
            return false;
        return QTest::qWaitFor(
            [&] { return !m_tree.find(m_rig.processId(), [&](const Element &e) { return e.name == title; }); },
            kWaitMs);
    }

    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestCompose)
#include "tst_compose.moc"
