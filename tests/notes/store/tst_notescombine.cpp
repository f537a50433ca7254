/*
 * Checks how NotesCombine::merge folds several notes into one. One note survives, either the named
 * primary or the latest, and gives its id, folder and creation time; the others follow latest
 * first and add their titles, bodies, checklist lines, tags, images and canvas elements. The
 * helpers build notes whose list position equals their place in the merge order, so most data rows
 * can be read from left to right. Block texts are written and read through NotesBlocksCodec, and
 * the last test also takes a merged note through the database.
 */
#include <QtTest>

#include "notes/records/NotesBlocksCodec.h"
#include "notes/store/NotesCombine.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using NotesBlocksCodec::CanvasItem;

namespace {

// A fixed time in UTC, so the order of the notes doesn't depend on the clock or the time zone of
// the machine.
const QDateTime kBase = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Notes updated one minute apart, the first the latest, so the merge order is the given order.
QList<NoteItem> notesInOrder(qsizetype count)
{
    QList<NoteItem> notes;
    for (qsizetype i = 0; i < count; ++i) {
        NoteItem note;
        note.id = QStringLiteral("n%1").arg(i);
        note.folderID = QStringLiteral("f%1").arg(i);
        // Gives every note its own creation time, so survivor() can tell whose was kept. Note 0
        // was created on 28 February, note 1 on the 27th.
        note.createdAt = kBase.addDays(-1 - i);
        // Note 0 is dated 12:00, note 2 two minutes earlier at 11:58. Tests that need another
        // order overwrite this field afterwards.
        note.updatedAt = kBase.addSecs(-60 * i);
        notes.append(note);
    }
    return notes;
}

QList<NoteItem> titled(const QStringList &titles)
{
    QList<NoteItem> notes = notesInOrder(titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i)
        notes[i].title = titles[i];
    return notes;
}

// A title of `count` characters, each the letter and a combining accent: two code units, one character.
QString accented(int count)
{
    return QString(QStringLiteral("e\u0301")).repeated(count);
}

// The "old-" prefix marks the id as one from before the merge, which lets checklists() prove that
// merged lines get new ids.
NoteChecklistItem checklistLine(const QString &text, bool checked, const std::optional<QString> &remindAt = {})
{
    return {QStringLiteral("old-") + text, text, checked, remindAt};
}

// "text|checked|remindAt" of each line.
QStringList lineKeys(const NoteChecklist &checklist)
{
    // Leaves out the id, because merging makes new ones that no data row could foresee. A line
    // without a reminder shows "-" in the last place.
    QStringList keys;
    for (const NoteChecklistItem &item : checklist)
        keys.append(QStringLiteral("%1|%2|%3")
                        .arg(item.text, item.checked ? QStringLiteral("x") : QStringLiteral(" "),
                            item.remindAt.value_or(QStringLiteral("-"))));
    return keys;
}

// Position and size are the same for every element, so two of them differ only by id or text. The
// rows about repeated elements rely on that.
CanvasItem sticky(const QString &id, const QString &text)
{
    return {id, QStringLiteral("sticky"), 10, 20, 100, 50, text, std::nullopt};
}

// Makes one image block per id, one canvas block per inner list and at most one checklist block.
// An empty checklist adds no block, and with three empty arguments the result is a serialized
// empty list.
QString blocksWith(const QStringList &images, const QList<QList<CanvasItem>> &canvases, const NoteChecklist &checklist)
{
    QList<NotesBlocksCodec::Block> blocks;
    for (const QString &id : images) {
        NotesBlocksCodec::Block block;
        block.type = NotesBlocksCodec::kImage;
        block.attachment_id = id;
        blocks.append(block);
    }
    for (const QList<CanvasItem> &items : canvases) {
        NotesBlocksCodec::Block block;
        block.type = NotesBlocksCodec::kCanvas;
        block.items_canvas = items;
        blocks.append(block);
    }
    if (!checklist.isEmpty()) {
        NotesBlocksCodec::Block block;
        block.type = NotesBlocksCodec::kChecklist;
        block.items = checklist;
        blocks.append(block);
    }
    return NotesBlocksCodec::serialize(blocks);
}

QStringList stickyTexts(const QString &blocksJSON)
{
    // An element without text still adds an empty entry, so the length of the list equals the
    // number of canvas elements.
    QStringList texts;
    for (const CanvasItem &item : NotesBlocksCodec::canvasItems(blocksJSON))
        texts.append(item.text.value_or(QString()));
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(QList<NoteChecklist>)
Q_DECLARE_METATYPE(QList<QList<CanvasItem>>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestNotesCombine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fewerThanTwoNotesGiveNothing()
    {
        QCOMPARE(NotesCombine::merge({}, std::nullopt), std::nullopt);
        // Naming the single note as primary makes no difference: there is nothing to merge it
        // with.
        QCOMPARE(NotesCombine::merge(notesInOrder(1), QStringLiteral("n0")), std::nullopt);
    }

    void titles_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("merged");

        QTest::newRow("distinct titles in merge order")
            << QStringList {QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")}
            << QStringLiteral("Gamma / Alpha / Beta");
        // Titles are compared and joined in their trimmed form, so " Plan " and "Plan\n" are one
        // title and the result carries no stray spaces.
        QTest::newRow("equal after trimming once") << QStringList {QStringLiteral(" Plan "), QStringLiteral("Plan\n"),
            QStringLiteral("Other")} << QStringLiteral("Plan / Other");
        QTest::newRow("spaces only are ignored")
            << QStringList {QStringLiteral("   "), QStringLiteral("Second")} << QStringLiteral("Second");
        // With nothing left after trimming, the survivor's title is taken over untouched, spaces
        // and tab included, instead of becoming an empty string.
        QTest::newRow("every title empty keeps the survivor's as stored")
            << QStringList {QStringLiteral("  \t"), QString()} << QStringLiteral("  \t");
        QTest::newRow("case differs: both kept")
            << QStringList {QStringLiteral("todo"), QStringLiteral("Todo")} << QStringLiteral("todo / Todo");
        // 60 + 3 + 57 characters.
        QTest::newRow("120 characters stay whole") << QStringList {QString(60, u'a'), QString(57, u'b')}
                                                   << QString(60, u'a') + QStringLiteral(" / ") + QString(57, u'b');
        // 60 + 3 + 58 is 121, one over the limit. The first 117 characters stay, which are 60 + 3
        // + 54, and the ellipsis makes 118 in all.
        QTest::newRow("121 characters become 117 and an ellipsis") << QStringList {QString(60, u'a'),
            QString(58, u'b')} << QString(60, u'a') + QStringLiteral(" / ") + QString(54, u'b') + QChar(0x2026);
        // This title has 120 characters but 237 code units (120 + 3 + 114). A limit based on
        // QString::size() would cut it.
        QTest::newRow("characters, not code units: 120 stay")
            << QStringList {accented(60), accented(57)} << accented(60) + QStringLiteral(" / ") + accented(57);
        // The cut must fall between characters. Here 117 characters are 231 code units, and
        // cutting by units could part a letter from its accent.
        QTest::newRow("characters, not code units: 121 are cut") << QStringList {
            accented(60), accented(58)} << accented(60) + QStringLiteral(" / ") + accented(54) + QChar(0x2026);
    }

    void titles()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, merged);

        const auto note = NotesCombine::merge(titled(titles), std::nullopt);
        QVERIFY(note);
        QCOMPARE(note->title, merged);
    }

    void titleOrderFollowsRecencyNotTheGivenOrder()
    {
        QList<NoteItem> notes = titled({QStringLiteral("Old"), QStringLiteral("Newest"), QStringLiteral("Middle")});
        // Replaces the times set by titled(), so the given order and the order of recency differ:
        // the list starts with the oldest note.
        notes[0].updatedAt = kBase.addSecs(-600);
        notes[1].updatedAt = kBase;
        notes[2].updatedAt = kBase.addSecs(-300);

        QCOMPARE(NotesCombine::merge(notes, std::nullopt)->title, QStringLiteral("Newest / Middle / Old"));
        // "n0" is the oldest note. Being the primary moves it to the front, and the other two keep
        // their order by recency behind it.
        QCOMPARE(NotesCombine::merge(notes, QStringLiteral("n0"))->title, QStringLiteral("Old / Newest / Middle"));
    }

    void bodies_data()
    {
        QTest::addColumn<QStringList>("bodies");
        QTest::addColumn<QString>("merged");

        QTest::newRow("two bodies with the separator line")
            << QStringList {QStringLiteral("A"), QStringLiteral("B")} << QStringLiteral("A\n\n---\n\nB");
        QTest::newRow("trimmed first") << QStringList {QStringLiteral("\n A \n"), QStringLiteral(" B\t")}
                                       << QStringLiteral("A\n\n---\n\nB");
        QTest::newRow("an empty body adds no separator") << QStringList {QStringLiteral("A"), QStringLiteral("  \n"),
            QStringLiteral("C")} << QStringLiteral("A\n\n---\n\nC");
        // Unlike titles, equal bodies are not folded into one.
        QTest::newRow("repeated bodies stay")
            << QStringList {QStringLiteral("A"), QStringLiteral("A")} << QStringLiteral("A\n\n---\n\nA");
        // With no text in any body there is no separator either, and the merged body is empty.
        QTest::newRow("no bodies") << QStringList {QString(), QStringLiteral(" ")} << QString();
    }

    void bodies()
    {
        QFETCH(QStringList, bodies);
        QFETCH(QString, merged);

        QList<NoteItem> notes = notesInOrder(bodies.size());
        for (qsizetype i = 0; i < bodies.size(); ++i)
            notes[i].body = bodies[i];
        QCOMPARE(NotesCombine::merge(notes, std::nullopt)->body, merged);
    }

    void checklists_data()
    {
        QTest::addColumn<QList<NoteChecklist>>("lists");
        QTest::addColumn<QStringList>("merged");

        const QString at = QStringLiteral("2026-03-02T09:00:00Z");
        // A line is identified by its text together with its checked state, so a done and an open
        // "milk" both stay.
        QTest::newRow("checked and unchecked are two lines")
            << QList<NoteChecklist> {{checklistLine(QStringLiteral("milk"), false)},
                   {checklistLine(QStringLiteral("milk"), true)}}
            << QStringList {QStringLiteral("milk| |-"), QStringLiteral("milk|x|-")};
        // The reminder time is not part of what makes two lines equal. The first line wins with
        // its own reminder, and the second, which has none, is dropped without clearing it.
        QTest::newRow("the same line twice is kept once, the first") << QList<NoteChecklist> {
            {checklistLine(QStringLiteral("milk"), false, at)},
            {checklistLine(QStringLiteral("milk"), false)}} << QStringList {QStringLiteral("milk| |") + at};
        // Checklist texts are not trimmed before they are compared, in contrast to titles.
        QTest::newRow("text as stored: a trailing space makes another line")
            << QList<NoteChecklist> {{checklistLine(QStringLiteral("milk"), false)},
                   {checklistLine(QStringLiteral("milk "), false)}}
            << QStringList {QStringLiteral("milk| |-"), QStringLiteral("milk | |-")};
        // The second unchecked "a" falls away as a repeat. "tomorrow 9" is no ISO time, yet it has
        // to pass through as it is: merging must not parse or normalize reminders.
        QTest::newRow("reminder times kept, merge order")
            << QList<NoteChecklist> {{checklistLine(QStringLiteral("a"), false, at),
                                         checklistLine(QStringLiteral("b"), true)},
                   {checklistLine(QStringLiteral("c"), false, QStringLiteral("tomorrow 9")),
                       checklistLine(QStringLiteral("a"), false)}}
            << QStringList {QStringLiteral("a| |") + at, QStringLiteral("b|x|-"), QStringLiteral("c| |tomorrow 9")};
        QTest::newRow("no lines") << QList<NoteChecklist> {{}, {}} << QStringList {};
    }

    void checklists()
    {
        QFETCH(QList<NoteChecklist>, lists);
        QFETCH(QStringList, merged);

        QList<NoteItem> notes = notesInOrder(lists.size());
        for (qsizetype i = 0; i < lists.size(); ++i)
            notes[i].checklist = lists[i];
        const NoteChecklist checklist = NotesCombine::merge(notes, std::nullopt)->checklist;
        QCOMPARE(lineKeys(checklist), merged);
        QSet<QString> ids;
        // Merged lines get new ids in the form of lowercase UUIDs, the survivor's own lines
        // included.
        for (const NoteChecklistItem &item : checklist) {
            QVERIFY2(!QUuid::fromString(item.id).isNull(), qPrintable(item.id));
            QCOMPARE(item.id, item.id.toLower());
            QVERIFY(!item.id.startsWith(QLatin1String("old-")));
            ids.insert(item.id);
        }
        // A set drops repeats, so equal sizes mean that no two lines share an id.
        QCOMPARE(ids.size(), checklist.size());
    }

    void tagsAndPinned_data()
    {
        QTest::addColumn<QList<QStringList>>("tags");
        QTest::addColumn<QList<bool>>("pins");
        QTest::addColumn<QStringList>("mergedTags");
        QTest::addColumn<bool>("pinned");

        // Tags are joined in merge order and the first occurrence decides the place: t2 of the
        // second note is already there, so only t3 is added.
        QTest::newRow("survivor's tags first, no repeats")
            << QList<QStringList> {{QStringLiteral("t1"), QStringLiteral("t2")},
                   {QStringLiteral("t2"), QStringLiteral("t3")}}
            << QList<bool> {false, false}
            << QStringList {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")} << false;
        // Nothing is sorted: z stays before a. The merged note is pinned as soon as one of the
        // notes is, even if the survivor isn't.
        QTest::newRow("within a note in its order; another note pinned")
            << QList<QStringList> {{}, {QStringLiteral("z"), QStringLiteral("a")},
                   {QStringLiteral("a"), QStringLiteral("m")}}
            << QList<bool> {false, false, true}
            << QStringList {QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")} << true;
        QTest::newRow("tag ids compared exactly")
            << QList<QStringList> {{QStringLiteral("T")}, {QStringLiteral("t")}} << QList<bool> {true, false}
            << QStringList {QStringLiteral("T"), QStringLiteral("t")} << true;
    }

    void tagsAndPinned()
    {
        QFETCH(QList<QStringList>, tags);
        QFETCH(QList<bool>, pins);
        QFETCH(QStringList, mergedTags);
        QFETCH(bool, pinned);

        QList<NoteItem> notes = notesInOrder(tags.size());
        for (qsizetype i = 0; i < tags.size(); ++i) {
            notes[i].tagIDs = tags[i];
            notes[i].pinned = pins[i];
        }
        const auto merged = NotesCombine::merge(notes, std::nullopt);
        QCOMPARE(merged->tagIDs, mergedTags);
        QCOMPARE(merged->pinned, pinned);
    }

    void survivor_data()
    {
        QTest::addColumn<QStringList>("ids");
        // Seconds before the base time, one per note.
        QTest::addColumn<QList<int>>("ages");
        QTest::addColumn<std::optional<QString>>("primaryID");
        // The index of the expected survivor in the given list, not in the merge order.
        QTest::addColumn<int>("survivor");
        QTest::addColumn<QString>("body");

        const QStringList abc {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // The ages 300, 0 and 600 make b the latest, then a, then c.
        QTest::newRow("no primary: the latest") << abc << QList<int> {300, 0, 600} << std::optional<QString>() << 1
                                                << QStringLiteral("b\n\n---\n\na\n\n---\n\nc");
        // c is the oldest of the three, but as the primary it comes first.
        QTest::newRow("the named primary, then the others latest first")
            << abc << QList<int> {300, 0, 600} << std::optional<QString>(QStringLiteral("c")) << 2
            << QStringLiteral("c\n\n---\n\nb\n\n---\n\na");
        QTest::newRow("an unknown primary falls back to the latest")
            << abc << QList<int> {300, 0, 600} << std::optional<QString>(QStringLiteral("zz")) << 1
            << QStringLiteral("b\n\n---\n\na\n\n---\n\nc");
        // Sorting by time has to be stable, or the survivor among equally old notes would be a
        // matter of chance.
        QTest::newRow("equal times keep the given order") << abc << QList<int> {0, 0, 0} << std::optional<QString>()
                                                          << 0 << QStringLiteral("a\n\n---\n\nb\n\n---\n\nc");
        // Two notes carry the id "a". The one at index 0 survives, although b is later. The other
        // one, 600 seconds old, must not come back as a further body, so "a" appears once.
        QTest::newRow("a primary id given twice: the first survives, the second is dropped")
            << QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")} << QList<int> {300, 0, 600}
            << std::optional<QString>(QStringLiteral("a")) << 0 << QStringLiteral("a\n\n---\n\nb");
    }

    void survivor()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, ages);
        QFETCH(std::optional<QString>, primaryID);
        QFETCH(int, survivor);
        QFETCH(QString, body);

        QList<NoteItem> notes = notesInOrder(ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            notes[i].id = ids[i];
            // The body repeats the id, so the merged body spells out the complete merge order.
            notes[i].body = ids[i];
            notes[i].updatedAt = kBase.addSecs(-ages[i]);
        }
        // Only the survivor's blocks text stays as it was: nothing else holds images or canvas.
        notes[survivor].blocksJSON = QStringLiteral(R"([{"text":"kept","type":"paragraph"}])");
        // Taken before the merge, because the merged note is stamped with the current time and not
        // with the survivor's. The checks below put that stamp between this moment and a second
        // reading, with one millisecond of slack at the lower end.
        const QDateTime before = QDateTime::currentDateTimeUtc();

        const auto merged = NotesCombine::merge(notes, primaryID);
        QVERIFY(merged);
        QCOMPARE(merged->body, body);
        QCOMPARE(merged->id, notes[survivor].id);
        QCOMPARE(merged->folderID, notes[survivor].folderID);
        QCOMPARE(merged->createdAt, notes[survivor].createdAt);
        QCOMPARE(merged->blocksJSON, notes[survivor].blocksJSON);
        QVERIFY(merged->updatedAt >= before.addMSecs(-1));
        QVERIFY(merged->updatedAt <= QDateTime::currentDateTimeUtc());
    }

    void imagesAndCanvasCarried_data()
    {
        QTest::addColumn<QString>("survivorBlocks");
        QTest::addColumn<QStringList>("otherBlocks");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("stickies");

        const CanvasItem s1 = sticky(QStringLiteral("s1"), QStringLiteral("one"));
        const CanvasItem s2 = sticky(QStringLiteral("s2"), QStringLiteral("two"));
        const CanvasItem s3 = sticky(QStringLiteral("s3"), QStringLiteral("three"));
        const NoteChecklist milk {checklistLine(QStringLiteral("milk"), false)};

        // The second note brings b and a again; a is already there from the survivor, so just b is
        // added, followed by c of the third note.
        QTest::newRow("images of the others after the survivor's, each once")
            << blocksWith({QStringLiteral("a")}, {}, milk)
            << QStringList {blocksWith({QStringLiteral("b"), QStringLiteral("a")}, {}, {}),
                   blocksWith({QStringLiteral("c")}, {}, milk)}
            << QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringList {};
        // The other note holds two canvas blocks with one element each. Both must arrive, not just
        // those of its first block.
        QTest::newRow("canvas elements joined, every canvas block of a note")
            << blocksWith({}, {{s1}}, {}) << QStringList {blocksWith({}, {{s2}, {s3}}, {})} << QStringList {}
            << QStringList {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        // "[]" is a valid empty block list, so the images and canvas elements must be added even
        // where the survivor has no block to extend.
        QTest::newRow("the survivor without blocks takes the others'")
            << QStringLiteral("[]") << QStringList {blocksWith({QStringLiteral("a")}, {{s2}}, milk)}
            << QStringList {QStringLiteral("a")} << QStringList {QStringLiteral("two")};
        // s1 is the same in id and content on both sides and therefore counts as one element.
        QTest::newRow("an element already there is not repeated")
            << blocksWith({}, {{s1}}, {}) << QStringList {blocksWith({}, {{s1, s2}}, {})} << QStringList {}
            << QStringList {QStringLiteral("one"), QStringLiteral("two")};
        // Two different elements share the id "s1". Dropping one by id alone would lose content,
        // so both stay, and the check of distinct ids in imagesAndCanvasCarried() requires them to
        // end up under different ids.
        QTest::newRow("a different element under a taken id is kept")
            << blocksWith({}, {{s1}}, {})
            << QStringList {blocksWith({}, {{sticky(QStringLiteral("s1"), QStringLiteral("other"))}}, {})}
            << QStringList {} << QStringList {QStringLiteral("one"), QStringLiteral("other")};
    }

    void imagesAndCanvasCarried()
    {
        QFETCH(QString, survivorBlocks);
        QFETCH(QStringList, otherBlocks);
        QFETCH(QStringList, images);
        QFETCH(QStringList, stickies);

        QList<NoteItem> notes = notesInOrder(otherBlocks.size() + 1);
        // Note 0 is the latest and no primary is named, so it is the survivor; the other block
        // texts follow in merge order.
        notes[0].blocksJSON = survivorBlocks;
        for (qsizetype i = 0; i < otherBlocks.size(); ++i)
            notes[i + 1].blocksJSON = otherBlocks[i];

        const auto merged = NotesCombine::merge(notes, std::nullopt);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(merged->blocksJSON), images);
        QCOMPARE(stickyTexts(merged->blocksJSON), stickies);
        QSet<QString> ids;
        for (const CanvasItem &item : NotesBlocksCodec::canvasItems(merged->blocksJSON))
            ids.insert(item.id);
        // As many ids as elements means that each id is unique within the merged canvas, also
        // where two elements came in with the same one.
        QCOMPARE(ids.size(), stickies.size());
        // The stored form keeps them: what the save of the merged note writes.
        const QString stored = NotesBlocksCodec::storedBlocksJSON(merged->body, merged->checklist, merged->blocksJSON);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(stored), images);
        QCOMPARE(stickyTexts(stored), stickies);
    }

    // The road of the combine action: merge, save over the survivor, read back.
    void savedMergeKeepsImagesCanvasAndReminderTimes()
    {
        test::NotesFixture f;
        NoteItem first = f.note(QStringLiteral("First"), QStringLiteral("one"));
        NoteItem second = f.note(QStringLiteral("Second"), QStringLiteral("two"));
        first.blocksJSON = blocksWith({QStringLiteral("img-1")}, {}, {});
        second.blocksJSON
            = blocksWith({QStringLiteral("img-2")}, {{sticky(QStringLiteral("s9"), QStringLiteral("card"))}}, {});
        second.checklist = {checklistLine(QStringLiteral("call"), false, QStringLiteral("2026-03-02T09:00:00Z"))};
        // Both notes are saved first and read again for the merge, so it works on the blocks and
        // checklist in the form the database returns.
        QVERIFY(f.db->updateNote(first));
        QVERIFY(f.db->updateNote(second));

        // Naming the primary fixes the survivor. Otherwise it would depend on which of the two
        // notes has the later update time.
        const auto merged
            = NotesCombine::merge({*f.db->note(first.id), *f.db->note(second.id)}, std::optional<QString>(first.id));
        QVERIFY(merged);
        // The merged note carries the id of the first one, so this update overwrites that row and
        // no new note has to be inserted.
        QVERIFY(f.db->updateNote(*merged));

        const auto stored = f.db->note(first.id);
        QVERIFY(stored);
        QCOMPARE(stored->title, QStringLiteral("First / Second"));
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(stored->blocksJSON),
            (QStringList {QStringLiteral("img-1"), QStringLiteral("img-2")}));
        QCOMPARE(stickyTexts(stored->blocksJSON), QStringList {QStringLiteral("card")});
        // The reminder came from the second note, so it has passed through its save, the merge and
        // another save without a change.
        QCOMPARE(lineKeys(stored->checklist), QStringList {QStringLiteral("call| |2026-03-02T09:00:00Z")});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCombine)
#include "tst_notescombine.moc"
