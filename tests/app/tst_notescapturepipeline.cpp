/*
 * Checks which notifications the notes capture pipeline posts for each action, and that the source
 * of a request makes no difference. Each data row pairs a request with the expected posts written
 * as text. A recorder listens to the shared notification center during a single dispatch, and its
 * list is compared with the row as soon as the call returns.
 */
#include <QtTest>

#include "app/capture/NotesCapturePipeline.h"
#include "base/NotificationCenter.h"
#include "support/TestMain.h"

using namespace murmela;

// Lets a request be stored as a column of the test's data table and fetched from it.
Q_DECLARE_METATYPE(murmela::NotesCaptureRequest)

namespace {

// Every notification posted while it lives, as "name {key=value, ...}"; a null value reads "null".
struct PostedCapture
{
    PostedCapture()
    {
        // The context object is the receiver, so the connection ends with the recorder and the
        // captured pointer is not used after that.
        QObject::connect(&NotificationCenter::shared(), &NotificationCenter::posted, &context,
            [this](const QString &name, const QVariantMap &info) {
                QStringList pairs;
                // QVariantMap iterates in key order, so the expected strings list folderID before
                // text.
                for (auto it = info.cbegin(); it != info.cend(); ++it) {
                    // A null variant converts to an empty string; spelling it out keeps
                    // "folderID=null" apart from "folderID=".
                    const QString value = it->typeId() == QMetaType::Nullptr ? QStringLiteral("null") : it->toString();
                    pairs.append(it.key() + u'=' + value);
                }
                seen.append(name + QStringLiteral(" {") + pairs.join(QStringLiteral(", ")) + u'}');
            });
    }
    QObject context;
    QStringList seen;
};

// An omitted argument is an empty optional, while QString() is a present but empty text; the rows
// test both. The source is only a placeholder, since dispatch() overwrites it.
NotesCaptureRequest request(NotesCaptureAction action, std::optional<QString> text = {},
    std::optional<QString> folderID = {}, std::optional<QString> noteID = {})
{
    return {NotesCaptureSource::inApp, action, std::move(text), std::move(folderID), std::move(noteID)};
}

} // namespace

class TestNotesCapturePipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dispatch_data()
    {
        QTest::addColumn<NotesCaptureRequest>("request");
        QTest::addColumn<QStringList>("posted");
        using A = NotesCaptureAction;
        const QString inbox = QStringLiteral("folder-1");
        QTest::newRow("open a note") << request(A::openNotes, {}, {}, QStringLiteral("n-1"))
                                     << QStringList {QStringLiteral("murmela.openNotes {noteID=n-1}")};
        // An empty note id is left out of the info, giving the same post as no id at all.
        QTest::newRow("open with an empty note id")
            << request(A::openNotes, {}, {}, QString()) << QStringList {QStringLiteral("murmela.openNotes {}")};
        QTest::newRow("open without a note")
            << request(A::openNotes) << QStringList {QStringLiteral("murmela.openNotes {}")};
        QTest::newRow("record into a folder") << request(
            A::recordVoice, {}, inbox) << QStringList {QStringLiteral("murmela.notesQuickCapture {object=folder-1}")};
        QTest::newRow("record without a folder")
            << request(A::recordVoice) << QStringList {QStringLiteral("murmela.notesQuickCapture {}")};
        QTest::newRow("save into a folder, untrimmed") << request(A::saveText, QStringLiteral(" a line "),
            inbox) << QStringList {QStringLiteral("murmela.saveNoteText {folderID=folder-1, text= a line }")};
        // Here the missing folder is still posted, as a null value, whereas recording without a
        // folder omits the key.
        QTest::newRow("save without a folder")
            << request(A::saveText, QStringLiteral("a line"))
            << QStringList {QStringLiteral("murmela.saveNoteText {folderID=null, text=a line}")};
        QTest::newRow("save an empty text") << request(A::saveText, QString(), inbox) << QStringList {};
        QTest::newRow("save no text") << request(A::saveText) << QStringList {};
        // The folder given here must not show up in the post; only the text is passed on.
        QTest::newRow("append") << request(A::appendToLast, QStringLiteral("more"), inbox)
                                << QStringList {QStringLiteral("murmela.appendToLastNote {text=more}")};
        QTest::newRow("append an empty text") << request(A::appendToLast, QString()) << QStringList {};
    }

    // PostedCapture before dispatch returns, the same from every source.
    void dispatch()
    {
        QFETCH(NotesCaptureRequest, request);
        QFETCH(QStringList, posted);
        for (const NotesCaptureSource source : NotesCaptureSourceRawValues.all()) {
            request.source = source;
            // A new recorder for each source keeps posts from adding up. No event loop runs before
            // the comparison, so a delayed post would count as missing.
            PostedCapture seen;
            NotesCapturePipeline::dispatch(request);
            QCOMPARE(seen.seen, posted);
        }
    }

    void rawValuesAreTheCaseNames()
    {
        QCOMPARE(toRaw(NotesCaptureSource::dictationHUD), QStringLiteral("dictationHUD"));
        QCOMPARE(toRaw(NotesCaptureAction::appendToLast), QStringLiteral("appendToLast"));
        // The fallback differs from the expected value, so this passes only if the name is really
        // recognized.
        QCOMPARE(fromRaw(QStringLiteral("deepLink"), NotesCaptureSource::inApp), NotesCaptureSource::deepLink);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCapturePipeline)
#include "tst_notescapturepipeline.moc"
