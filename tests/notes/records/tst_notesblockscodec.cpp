/*
 * Checks the codec that keeps a note's content as a JSON array of blocks: paragraphs, images,
 * canvases and checklists. Data runs both ways: apply takes stored blocks and fills a note's body,
 * checklist and block text, while storedBlocksJSON takes body, checklist and the current blocks
 * and gives the text to save. Other tests cover the readers and edits that work directly on the
 * block text. Most expectations compare whole strings, so the constants at the top are spelled
 * exactly as the codec writes them. Blocks or elements that cannot be read are a central case,
 * because they must not take readable content down with them.
 */
#include <QtTest>

#include "notes/records/NoteItem.h"
#include "notes/records/NotesBlocksCodec.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::NotesBlocksCodec;

namespace {

// Keys in alphabetical order and no spaces, as QJsonDocument writes compact objects. A different
// spelling would read the same but fail the string comparisons.
const QString kSticky = QStringLiteral(R"({"h":40,"id":"s1","kind":"sticky","text":"hi","w":80,"x":1.5,"y":-2})");
const QString kCanvasBlock = QStringLiteral(R"({"items_canvas":[)") + kSticky + QStringLiteral(R"(],"type":"canvas"})");
const QString kChecklistBlock
    = QStringLiteral(R"({"items":[{"checked":false,"id":"c1","text":"milk"}],"type":"checklist"})");
const QString kImageA = QStringLiteral(R"({"attachment_id":"a","type":"image"})");
const QString kImageB = QStringLiteral(R"({"attachment_id":"b","type":"image"})");
const QString kHello = QStringLiteral(R"({"text":"Hello","type":"paragraph"})");

// Adds no spaces, so elements in written form give an array in written form. An empty list gives
// "[]".
QString array(const QStringList &elements)
{
    return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
}

NoteChecklistItem item(const QString &id, const QString &text)
{
    return {id, text, false, std::nullopt};
}

// The record that kSticky decodes to. The numbers follow the order x, y, w, h here, while the JSON
// has them sorted by key: 1.5, -2, 80, 40 against h 40, w 80, x 1.5, y -2.
const CanvasItem kStickyItem {
    QStringLiteral("s1"), QStringLiteral("sticky"), 1.5, -2, 80, 40, QStringLiteral("hi"), std::nullopt};

// Starts with "[]" as its blocks, so whatever a test finds there after apply was put there by that
// call.
NoteItem noteWith(const QString &body, const NoteChecklist &checklist)
{
    return {QStringLiteral("n1"), QStringLiteral("f1"), QString(), body, checklist, QStringLiteral("[]"), false, {}, {},
        {}};
}

} // namespace

class TestNotesBlocksCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");

        const QString empty = QStringLiteral("[]");
        QTest::newRow("null with spaces and a line break") << QStringLiteral("  null \n") << empty;
        QTest::newRow("empty object") << QStringLiteral("{}") << empty;
        QTest::newRow("empty array") << QStringLiteral("[]") << empty;
        QTest::newRow("empty array with spaces inside") << QStringLiteral(" [ ] ") << empty;
        QTest::newRow("nothing") << QString() << empty;
        QTest::newRow("not JSON") << QStringLiteral("[{") << empty;
        // The elements are not examined: an array of numbers is no list of blocks, yet it is kept.
        // Only an empty or unusable text becomes "[]".
        QTest::newRow("a number array stays, trimmed") << QStringLiteral("  [1] \n") << QStringLiteral("[1]");
        QTest::newRow("kept as written, not re-encoded")
            << QStringLiteral(" [ {\"type\" : \"paragraph\"} ]") << QStringLiteral("[ {\"type\" : \"paragraph\"} ]");
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(NotesBlocksCodec::normalize(text), normalized);
    }

    // The current column is the block text before the save. Body and checklist replace the
    // paragraphs and checklists in it, while its images and canvases are carried over.
    void storedForm_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<NoteChecklist>("checklist");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("stored");

        const NoteChecklist milk {item(QStringLiteral("c1"), QStringLiteral("milk"))};
        QTest::newRow("blank body, nothing else")
            << QStringLiteral(" \n ") << NoteChecklist() << QStringLiteral("[]") << QStringLiteral("[]");
        // The current order is checklist, canvas, image. The stored order is paragraph, image,
        // canvas, checklist, and the blanks around Hello are gone.
        QTest::newRow("paragraph, image, canvas kept, checklist last")
            << QStringLiteral(" \nHello\n ") << milk << array({kChecklistBlock, kCanvasBlock, kImageA})
            << array({kHello, kImageA, kCanvasBlock, kChecklistBlock});
        QTest::newRow("body trimmed of every blank character")
            << QStringLiteral("\u00A0Hello\u2029\t") << NoteChecklist() << QStringLiteral("[]") << array({kHello});
        // Both old paragraphs give way to the single body text. The image keeps only its
        // attachment id, so the caption is lost, and the quote block is not carried over.
        QTest::newRow("paragraphs collapse into the body, captions and other types go")
            << QStringLiteral("Body") << NoteChecklist()
            << QStringLiteral(R"([{"type":"paragraph","text":"one"},{"type":"paragraph","text":"two"},)"
                              R"({"type":"image","attachment_id":"a","caption":"cap"},{"type":"quote","text":"q"}])")
            << array({QStringLiteral(R"({"text":"Body","type":"paragraph"})"), kImageA});
        // A slash is written as \/ while ü and ß stay unescaped. A writer that differed in this
        // would change the stored text of a note nobody edited.
        QTest::newRow("slashes escaped, other characters as they are")
            << QStringLiteral("a/b Grüße \"q\"") << NoteChecklist() << QStringLiteral("[]")
            << QStringLiteral("[{\"text\":\"a\\/b Grüße \\\"q\\\"\",\"type\":\"paragraph\"}]");
        // An empty current text is accepted like "[]", and an empty body produces no paragraph
        // block.
        QTest::newRow("reminder of a line written in key order")
            << QString() << NoteChecklist {{QStringLiteral("c1"), QStringLiteral("x"), true, QStringLiteral("9:00")}}
            << QString()
            << QStringLiteral(
                   R"([{"items":[{"checked":true,"id":"c1","remind_at":"9:00","text":"x"}],"type":"checklist"}])");
        QTest::newRow("an image whose type is spelled with an escape is kept")
            << QStringLiteral("Body") << NoteChecklist()
            << QStringLiteral(R"([{"type":"paragraph","text":"old"},{"attachment_id":"a","type":"\u0069mage"}])")
            << array({QStringLiteral(R"({"text":"Body","type":"paragraph"})"), kImageA});
        // Images move ahead of the canvases but keep their order among themselves, here b before
        // a. A canvas block without elements is kept too.
        QTest::newRow("every canvas block kept in order, images follow the text")
            << QString() << NoteChecklist()
            << array({kCanvasBlock, kImageB, QStringLiteral(R"({"type":"canvas"})"), kImageA})
            << array({kImageB, kImageA, kCanvasBlock, QStringLiteral(R"({"type":"canvas"})")});
    }
    void storedForm()
    {
        QFETCH(QString, body);
        QFETCH(NoteChecklist, checklist);
        QFETCH(QString, current);
        QFETCH(QString, stored);
        QCOMPARE(storedBlocksJSON(body, checklist, current), stored);
        // The same save done in two steps: build the blocks, then serialize them. Images come from
        // the list of ids and canvases from the current text, and the result has to equal the
        // direct call.
        QCOMPARE(serialize(buildBlocks(body, checklist, imageAttachmentIDs(current), current)), stored);
    }

    // A note of text alone is written without a JSON document, exactly as the document writes it.
    void aParagraphIsStoredAsTheDocumentWritesIt_data()
    {
        QTest::addColumn<QString>("body");

        // Holds U+0000 to U+001F and U+007F, 33 characters. JSON requires the first 32 to be
        // escaped inside a string, but not the last.
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        controls += QChar(0x7F);
        QTest::newRow("plain") << QStringLiteral("Plain text, 42.");
        QTest::newRow("quotes, slashes") << QStringLiteral(R"(say "hi" a/b c\d </script>)");
        QTest::newRow("every control character") << QStringLiteral("a") + controls + QStringLiteral("b");
        QTest::newRow("beyond ASCII") << QStringLiteral(u"caf\u00e9 \u20ac \u4e2d\u6587 \u2028 \ufeff");
        QTest::newRow("a surrogate pair") << QStringLiteral(u"smile \U0001F600 done");
        // A QString may hold half of a surrogate pair, which is not valid Unicode text. What
        // matters is that both writers treat it alike, in the middle and at the end of the text.
        QTest::newRow("a lone high half") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
        QTest::newRow("a lone low half") << QStringLiteral("a") + QChar(0xDE00);
        QTest::newRow("a high half last") << QStringLiteral("a") + QChar(0xD83D);
        QTest::newRow("blanks around") << QStringLiteral(" \n\t body \r\n ");
        QTest::newRow("blank") << QStringLiteral(" \n\t ");
        QTest::newRow("empty") << QString();
    }
    void aParagraphIsStoredAsTheDocumentWritesIt()
    {
        QFETCH(QString, body);
        const QString stored = storedBlocksJSON(body, {}, QStringLiteral("[]"));
        // No expected text is written down: the blocks route is the reference. The storedForm rows
        // pin the actual spelling.
        QCOMPARE(stored, serialize(buildBlocks(body, {}, {}, QStringLiteral("[]"))));
    }

    void applyDerivesBodyAndChecklist_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::addColumn<NoteChecklist>("checklist");
        QTest::addColumn<QString>("blocksJSON");

        // Equal to the checklist the test gives its note before apply. A row that expects it
        // therefore says the checklist is left alone.
        const NoteChecklist before {item(QStringLiteral("old"), QStringLiteral("before"))};
        const QString twoParagraphs
            = QStringLiteral(R"([{"type":"paragraph","text":"A"},{"type":"paragraph","text":" B"}])");
        // The texts are joined as they are: "A", two line feeds and " B", whose leading space
        // stays.
        QTest::newRow("two paragraphs joined by a blank line")
            << twoParagraphs << QStringLiteral("A\n\n B") << before << twoParagraphs;
        // Without a block that carries text or lines, the old body and checklist remain. The block
        // text itself is stored with its outer blanks trimmed.
        QTest::newRow("only an image keeps body and checklist")
            << QStringLiteral("  ") + array({kImageA}) + QStringLiteral("\n") << QStringLiteral("before body") << before
            << array({kImageA});
        const QString twoLists = QStringLiteral(
            R"([{"type":"checklist","text":"not body","items":[{"id":"1","text":"x","checked":true}]},)"
            R"({"type":"image","attachment_id":"a","caption":"not body"},)"
            R"({"type":"checklist","items":[{"id":"2","text":"y","checked":false}]}])");
        // The lines of both lists are joined in block order, although an image stands between
        // them.
        QTest::newRow("checklists concatenate, their text and captions stay out")
            << twoLists << QStringLiteral("before body")
            << NoteChecklist {{QStringLiteral("1"), QStringLiteral("x"), true, std::nullopt},
                   item(QStringLiteral("2"), QStringLiteral("y"))}
            << twoLists;
        const QString otherType = QStringLiteral(R"([{"type":"quote","text":"Q"},{"type":"canvas","text":"no"}])");
        // A type the codec does not write can still supply the body. With no checklist block
        // present, the old lines stay.
        QTest::newRow("text of another type is body, a canvas's is not")
            << otherType << QStringLiteral("Q") << before << otherType;
        // Unreadable text costs only the blocks, which become "[]". The body and checklist already
        // in the note survive.
        QTest::newRow("unreadable text stores no blocks")
            << QStringLiteral("nonsense") << QStringLiteral("before body") << before << QStringLiteral("[]");
    }
    void applyDerivesBodyAndChecklist()
    {
        QFETCH(QString, text);
        QFETCH(QString, body);
        QFETCH(NoteChecklist, checklist);
        QFETCH(QString, blocksJSON);

        NoteItem note
            = noteWith(QStringLiteral("before body"), {item(QStringLiteral("old"), QStringLiteral("before"))});
        apply(text, note);
        QCOMPARE(note.body, body);
        QCOMPARE(note.checklist, checklist);
        QCOMPARE(note.blocksJSON, blocksJSON);
    }

    void readers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QList<CanvasItem>>("canvas");

        // The first canvas block decides. It has no elements, so the sticky in the second one is
        // not returned.
        QTest::newRow("canvas block without elements")
            << array({QStringLiteral(R"({"type":"canvas"})"), kCanvasBlock}) << QStringList() << QList<CanvasItem>();
        // The ids are listed by occurrence, so a repeated image appears twice: a, b, a.
        QTest::newRow("empty and missing ids skipped, duplicates kept")
            << array({kImageA, QStringLiteral(R"({"type":"image","attachment_id":""})"),
                   QStringLiteral(R"({"type":"image"})"), kImageB, kImageA})
            << QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")} << QList<CanvasItem>();
        QTest::newRow("only the first canvas is read")
            << array({kCanvasBlock, QStringLiteral(R"({"type":"canvas","items_canvas":[]})")}) << QStringList()
            << QList<CanvasItem> {kStickyItem};
        QTest::newRow("ids compared exactly") << array({QStringLiteral(R"({"type":"Image","attachment_id":"a"})")})
                                              << QStringList() << QList<CanvasItem>();
    }
    void readers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, images);
        QFETCH(QList<CanvasItem>, canvas);
        QCOMPARE(imageAttachmentIDs(text), images);
        QCOMPARE(canvasItems(text), canvas);
    }

    void imageEdits()
    {
        const QString spaced = QStringLiteral(" [ {\"type\":\"image\", \"attachment_id\":\"a\"} ] ");
        // When the image is already present the text comes back untouched, including its outer
        // blanks and inner spacing.
        QCOMPARE(appendImageBlock(spaced, QStringLiteral("a")), spaced);
        const QString once = appendImageBlock(QStringLiteral("[]"), QStringLiteral("a"));
        QCOMPARE(once, array({kImageA}));
        QCOMPARE(appendImageBlock(once, QStringLiteral("a")), once);
        // A new image goes in front of the checklist, which stays last. Without a checklist it
        // goes to the end, as the next check shows.
        QCOMPARE(appendImageBlock(array({kHello, kChecklistBlock}), QStringLiteral("b")),
            array({kHello, kImageB, kChecklistBlock}));
        QCOMPARE(appendImageBlock(array({kHello}), QStringLiteral("b")), array({kHello, kImageB}));

        const QString noID = QStringLiteral(R"({"type":"image"})");
        // Removes both blocks with the id a. An image block without an id matches nothing and
        // stays.
        QCOMPARE(removeImageBlock(array({kImageA, noID, kHello, kImageA, kImageB}), QStringLiteral("a")),
            array({noID, kHello, kImageB}));
        QCOMPARE(removeImageBlock(array({kImageA}), QStringLiteral("a")), QStringLiteral("[]"));
        // Ids are compared with regard to case, so A does not remove a.
        QCOMPARE(removeImageBlock(array({kImageA}), QStringLiteral("A")), array({kImageA}));
    }

    void canvasEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CanvasItem>>("items");
        QTest::addColumn<QString>("result");

        const QString empty = QStringLiteral(R"({"type":"canvas"})");
        // An empty list means no canvas at all: both the filled one and the bare one go, instead
        // of an empty block being left behind.
        QTest::newRow("no items removes every canvas")
            << array({kCanvasBlock, kHello, empty}) << QList<CanvasItem>() << array({kHello});
        // All old canvases are removed first and a single new one is placed right before the
        // checklist, not where the first one stood.
        QTest::newRow("two canvases become one before the checklist")
            << array({kCanvasBlock, kHello, kChecklistBlock, empty}) << QList<CanvasItem> {kStickyItem}
            << array({kHello, kCanvasBlock, kChecklistBlock});
        QTest::newRow("last without a checklist") << array({empty, kHello, kImageA}) << QList<CanvasItem> {kStickyItem}
                                                  << array({kHello, kImageA, kCanvasBlock});
    }
    void canvasEdits()
    {
        QFETCH(QString, text);
        QFETCH(QList<CanvasItem>, items);
        QFETCH(QString, result);
        QCOMPARE(upsertCanvas(text, items), result);
    }

    // Blocks arrive by sync from other devices: one element this device cannot read must not cost
    // the note its images, canvas and text, nor make it look empty to the save.
    void badElementCostsOnlyItself_data()
    {
        // Each row has one fault, either as an extra block in the first column or inside the
        // canvas elements in the second.
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("canvasElements");

        QTest::newRow("canvas element without h")
            << QString() << kSticky + QStringLiteral(R"(,{"id":"s2","kind":"sticky","x":0,"y":0,"w":1})");
        // The bad element comes first, so the reader has to carry on after it to reach the sticky.
        QTest::newRow("canvas element with a text position")
            << QString() << QStringLiteral(R"({"id":"s2","kind":"sticky","x":"0","y":0,"w":1,"h":1},)") + kSticky;
        QTest::newRow("canvas element that is no object") << QString() << kSticky + QStringLiteral(",7");
        QTest::newRow("block without a type") << QStringLiteral(R"({"text":"lost"})") << kSticky;
        QTest::newRow("element that is no object") << QStringLiteral(R"("paragraph")") << kSticky;
        // A wrong type in one field drops the whole block, so the id c must not appear among the
        // images.
        QTest::newRow("block with a number caption")
            << QStringLiteral(R"({"type":"image","attachment_id":"c","caption":3})") << kSticky;
        // This block ends up ahead of the good canvas. If it counted as a canvas without elements,
        // it would be the first one and hide the sticky.
        QTest::newRow("block whose canvas is no array")
            << QStringLiteral(R"({"type":"canvas","items_canvas":{"id":"x"}})") << kSticky;
    }
    void badElementCostsOnlyItself()
    {
        QFETCH(QString, bad);
        QFETCH(QString, canvasElements);

        QStringList blocks {kHello, kImageA, kImageB,
            QStringLiteral(R"({"type":"canvas","items_canvas":[)") + canvasElements + QStringLiteral("]}"),
            kChecklistBlock};
        // Index 2 lies between the two images, so finding b proves that reading continues past the
        // bad block.
        if (!bad.isEmpty())
            blocks.insert(2, bad);
        const QString text = array(blocks);

        const Decoded decoded = decode(text);
        // A bad block and a bad canvas element each count as one error, whichever level they are
        // on.
        QCOMPARE(decoded.decodeErrors, 1);
        QCOMPARE(imageAttachmentIDs(text), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(canvasItems(text), QList<CanvasItem> {kStickyItem});
        QVERIFY(holdsMoreThanText(text));

        NoteItem note = noteWith(QString(), {});
        apply(text, note);
        QCOMPARE(note.body, QStringLiteral("Hello"));
        QCOMPARE(note.checklist, NoteChecklist {item(QStringLiteral("c1"), QStringLiteral("milk"))});

        // Only what was read is written again, so the second decoding finds no errors and the same
        // content.
        const QString reencoded = serialize(decoded.blocks);
        QCOMPARE(decode(reencoded).decodeErrors, 0);
        QCOMPARE(imageAttachmentIDs(reencoded), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(canvasItems(reencoded), QList<CanvasItem> {kStickyItem});
        NoteItem reread = noteWith(QString(), {});
        apply(reencoded, reread);
        QCOMPARE(reread.body, QStringLiteral("Hello"));

        // What the next save writes keeps every readable block.
        const QString good = array({kHello, kImageA, kImageB, kCanvasBlock, kChecklistBlock});
        QCOMPARE(storedBlocksJSON(note.body, note.checklist, note.blocksJSON), good);
        QCOMPARE(decode(good).decodeErrors, 0);
        // The edits keep them too.
        QStringList withNewImage = imageAttachmentIDs(appendImageBlock(text, QStringLiteral("z")));
        // Sorted because only the presence of the three images matters here. Their positions are
        // covered by imageEdits.
        withNewImage.sort();
        QCOMPARE(withNewImage, (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("z")}));
        QCOMPARE(canvasItems(removeImageBlock(text, QStringLiteral("a"))), QList<CanvasItem> {kStickyItem});
    }

    // A checklist line this device cannot read stays in its block, in its place, and the next
    // save writes it back exactly as it came.
    void anUnreadChecklistLineIsKept()
    {
        // Lacks the checked key, which is what makes the line unreadable.
        const QString bad = QStringLiteral(R"({"id":"z","text":"z"})");
        const QString text = array({kHello,
            QStringLiteral(R"({"items":[)") + bad
                + QStringLiteral(R"(,{"checked":false,"id":"c1","text":"milk"}],"type":"checklist"})")});

        const Decoded decoded = decode(text);
        // A kept line is not counted as an error, unlike a bad canvas element, because nothing of
        // it is lost.
        QCOMPARE(decoded.decodeErrors, 0);
        NoteItem note = noteWith(QString(), {});
        apply(text, note);
        QCOMPARE(note.checklist.size(), 2);
        QVERIFY(note.checklist.at(0).unread);
        QCOMPARE(note.checklist.at(0).text, QStringLiteral("z"));
        QCOMPARE(note.checklist.at(1), item(QStringLiteral("c1"), QStringLiteral("milk")));

        const QString saved = storedBlocksJSON(note.body, note.checklist, note.blocksJSON);
        // The text was put together in the codec's own spelling and block order, so keeping the
        // line can be checked by plain equality with the input.
        QCOMPARE(saved, text);
        QCOMPARE(serialize(decoded.blocks), text);
    }

    void contentBeyondText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("more");

        QTest::newRow("no blocks") << QStringLiteral("[]") << false;
        QTest::newRow("null") << QStringLiteral("null") << false;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("text and checklist") << array({kHello, kChecklistBlock}) << false;
        // An image without an id points to no attachment, so it does not count as content. The
        // same goes for a canvas with no elements.
        QTest::newRow("image without an id") << QStringLiteral(R"([{"type":"image"}])") << false;
        QTest::newRow("canvas without elements") << QStringLiteral(R"([{"type":"canvas","items_canvas":[]}])") << false;
        QTest::newRow("an image") << array({kImageA}) << true;
        QTest::newRow("a canvas element") << array({kCanvasBlock}) << true;
        // An element that cannot be read still counts, since a note holding it must not be taken
        // for empty.
        QTest::newRow("only an unreadable element")
            << QStringLiteral(R"([{"type":"canvas","items_canvas":[{}]}])") << true;
        // Text that is present but cannot be read as an array is answered with true. Only null and
        // an empty text count as having nothing.
        QTest::newRow("no JSON array at all") << QStringLiteral("{\"type\":\"image\"}") << true;
        QTest::newRow("broken JSON") << QStringLiteral("[{\"type\":") << true;
    }
    void contentBeyondText()
    {
        QFETCH(QString, text);
        QFETCH(bool, more);
        QCOMPARE(NotesBlocksCodec::holdsMoreThanText(text), more);
    }

    // The values cover a fraction that binary cannot hold exactly, a large number, an exact
    // fraction and a whole number. In the text 1e6 becomes 1000000 and 3 has no decimal point, and
    // the absent text field has no key.
    void canvasNumbersRoundTrip()
    {
        const QList<CanvasItem> items {
            {QStringLiteral("i1"), QStringLiteral("image"), 0.1, 1e6, 12.25, 3, std::nullopt, QStringLiteral("att/1")}};
        const QString text = upsertCanvas(QStringLiteral("[]"), items);
        QCOMPARE(text,
            QStringLiteral(
                R"([{"items_canvas":[{"attachment_id":"att\/1","h":3,"id":"i1","kind":"image","w":12.25,"x":0.1,"y":1000000}],"type":"canvas"}])"));
        // Compared as records, so the numbers must come back as the same values after their trip
        // through text.
        QCOMPARE(canvasItems(text), items);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesBlocksCodec)
#include "tst_notesblockscodec.moc"
