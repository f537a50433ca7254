#include <QDir>
#include <QtTest>

#include "base/Paths.h"
#include "storage/SQLiteConnection.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// The preset Work folder the notes database seeds.
const QString kWorkFolder = QStringLiteral("01900000-0000-7000-8000-000000000004");

QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts);
}

QString databasePath()
{
    return Paths::dataDir() + QStringLiteral("/murmela.sqlite");
}

// The live notes as "folder|body", read without writing to the file.
QStringList notes()
{
    QStringList rows;
    SQLiteConnection database(QStringLiteral("rig notes reader"));
    if (!database.open(databasePath(), SQLiteConnection::Mode::ReadOnly))
        return rows;
    database.query("SELECT folder_id, body FROM notes WHERE deleted_at IS NULL ORDER BY created_at", {},
        [&](const SQLiteRow &row) { rows.append(row.text(0) + u'|' + row.text(1)); });
    return rows;
}

qint64 pendingRecordings()
{
    qint64 count = -1;
    SQLiteConnection database(QStringLiteral("rig notes reader"));
    if (database.open(databasePath(), SQLiteConnection::Mode::ReadOnly))
        database.query(
            "SELECT COUNT(*) FROM notes_capture_pending_wav", {}, [&](const SQLiteRow &row) { count = row.int64(0); });
    return count;
}

} // namespace

// Voice notes through the real murmela: a notes shortcut held on the test desktop while the
// virtual microphone plays speech, the note read back from the notes database.
class TestVoiceNotes : public QObject
{
    Q_OBJECT

public:
    explicit TestVoiceNotes(DictationRig &rig)
        : m_rig(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY2(!m_samples.isEmpty(), "no speech file: install pocketsphinx-testdata");
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
    }

    void cleanup() { m_rig.quit(); }

    // Control+Alt+4 held records into slot 4, let go modifiers first: the note lands in the
    // folder the slot names, and its recording is no longer kept for recovery.
    void slotShortcutRecordsIntoItsFolder()
    {
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        {
            SQLiteConnection database(QStringLiteral("rig voice slot"));
            QVERIFY(database.open(databasePath()));
            QVERIFY(database.run("INSERT OR REPLACE INTO note_voice_destinations (slot, label, folder_id) "
                                 "VALUES (4, 'Work', ?)",
                {kWorkFolder}));
        }
        const QStringList before = notes();
        // The tip a voice note's recording gives, and the word that it is kept.
        m_rig.expectNotice(QStringLiteral("Voice note"));
        m_rig.expectNotice(QStringLiteral("Note saved"));

        const QString recorded = m_rig.recordHeld(m_samples, {XK_Control_L, XK_Alt_L, XK_4});
        QVERIFY2(recorded.isEmpty(), qPrintable(recorded));
        QTRY_VERIFY2_WITH_TIMEOUT(notes().size() > before.size() || !m_rig.isRunning(),
            qPrintable(QStringLiteral("no note; log since the press:\n") + m_rig.logSinceLastPress()), 90000);
        const QStringList added = notes().mid(before.size());
        QCOMPARE(added.size(), 1);
        const QString folder = added.first().section(u'|', 0, 0);
        const QString body = added.first().section(u'|', 1);
        QCOMPARE(folder, kWorkFolder);
        const QStringList heard = words(body);
        const QStringList spoken = words(m_speech.spoken);
        const auto found
            = std::count_if(spoken.begin(), spoken.end(), [&](const QString &word) { return heard.contains(word); });
        QVERIFY2(found * 10 >= spoken.size() * 6, qPrintable(body));
        QTRY_COMPARE_WITH_TIMEOUT(pendingRecordings(), qint64(0), 10000);
        QVERIFY(QDir(Paths::dataDir() + QStringLiteral("/capture-recovery")).entryList(QDir::Files).isEmpty());
        // The recording goes once the delivery has ended, just after the recovery copy: another
        // process sees the two one after the other.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_rig.keptRecordings().isEmpty(), "a saved voice note left its recording behind", 10000);
    }

private:
    DictationRig &m_rig;
    FakeService m_service;
    const Speech m_speech = Speech::amiable();
    const QByteArray m_samples = m_speech.samples();
};

MURMELA_DICTATION_RIG_MAIN(TestVoiceNotes)
#include "tst_voicenotes.moc"
