/*
 * Checks the rules NotesDatabase keeps for folders and tags: names and slugs are tidied or
 * refused, folders nest at most three deep and without cycles, system folders cannot be moved, and
 * a trashed tag is revived rather than doubled. The tests start from a fresh NotesFixture, and
 * many compare both the value a call returns and what the database lists afterwards. Parent loops
 * and trashed tags are written with SQL.
 */
#include <QtTest>

#include "notes/database/NotesDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

namespace {

// A chain of folders, each in the one before: depth 1 to `depth`.
QStringList chain(NotesDatabase &db, int depth)
{
    // The ids run from the top down, so a depth of 3 gives levels 1, 2 and 3 at indexes 0, 1 and
    // 2. The first folder gets no parent because the list is still empty.
    QStringList ids;
    for (int level = 1; level <= depth; ++level) {
        const auto folder = db.createFolder(
            QStringLiteral("Level %1").arg(level), ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.last()));
        // QVERIFY leaves with a bare return, which a function returning a list cannot use, so a
        // failure ends the program. A depth of 4 would end here, since the database refuses a
        // fourth level.
        if (!folder)
            qFatal("folder not created");
        ids.append(folder->id);
    }
    return ids;
}

} // namespace

class TestNotesFoldersTags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createFolderTrimsAndRefusesBlankNames()
    {
        NotesFixture f;
        QVERIFY(!f.db->createFolder(QStringLiteral(" \n\t"), std::nullopt));
        const auto folder = f.db->createFolder(QStringLiteral("  Projects \n"), std::nullopt);
        QVERIFY(folder);
        QCOMPARE(folder->name, QStringLiteral("Projects"));
        // Comparing whole folders checks that the listed row holds the same values as the returned
        // one.
        QCOMPARE(f.db->folders().last(), *folder);
    }

    void newFoldersGoLastAmongTheirSiblings()
    {
        NotesFixture f;
        const auto first = f.db->createFolder(QStringLiteral("First"), std::nullopt);
        const auto second = f.db->createFolder(QStringLiteral("Second"), std::nullopt);
        const auto child = f.db->createFolder(QStringLiteral("Child"), first->id);
        // A new folder takes the number after its last sibling: 99 + 1 = 100, then 101. Child has
        // no siblings, so its parent's numbering starts at 1.
        QCOMPARE(first->sortOrder, 100); // after the Archive's 99
        QCOMPARE(second->sortOrder, 101);
        QCOMPARE(child->sortOrder, 1);
    }

    void foldersNestAtMostThreeDeep_data()
    {
        QTest::addColumn<int>("parentDepth");
        QTest::addColumn<bool>("created");

        QTest::newRow("in a top-level folder") << 1 << true;
        QTest::newRow("in a second-level folder") << 2 << true;
        QTest::newRow("in a third-level folder") << 3 << false;
    }

    void foldersNestAtMostThreeDeep()
    {
        QFETCH(int, parentDepth);
        QFETCH(bool, created);
        NotesFixture f;
        const QStringList parents = chain(*f.db, parentDepth);
        // Depth counts the folder itself, so a top-level one has 1. With a parent at 3 the new
        // folder would be at 4, which is refused.
        QCOMPARE(f.db->folderDepth(parents.last()), parentDepth);
        QCOMPARE(f.db->createFolder(QStringLiteral("New"), parents.last()).has_value(), created);
    }

    void reparentRefusesSystemFoldersCyclesAndDepth_data()
    {
        QTest::addColumn<QString>("moved"); // "inbox", "archive", "top", or "middle"
        QTest::addColumn<QString>("target"); // "self", "grandchild", "deep", "none" or "other"
        QTest::addColumn<bool>("moves");

        QTest::newRow("inbox") << "inbox"
                               << "other" << false;
        QTest::newRow("archive") << "archive"
                                 << "none" << false;
        QTest::newRow("into itself") << "top"
                                     << "self" << false;
        QTest::newRow("into its grandchild") << "top"
                                             << "grandchild" << false;
        // The target is at level 3, so middle would land at level 4 and its own child at 5.
        QTest::newRow("into a third-level folder") << "middle"
                                                   << "deep" << false;
        QTest::newRow("to the top level") << "middle"
                                          << "none" << true;
        // Just fits: middle lands at level 2, and the grandchild it carries along stays at level
        // 3.
        QTest::newRow("into another folder") << "middle"
                                             << "other" << true;
    }

    void reparentRefusesSystemFoldersCyclesAndDepth()
    {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(bool, moves);
        NotesFixture f;
        const QStringList tree = chain(*f.db, 3); // top, middle, grandchild
        // Its folders have the same names as those of the first tree, so only the ids tell them
        // apart.
        const QStringList otherTree = chain(*f.db, 3);
        const QHash<QString, QString> ids {{QStringLiteral("inbox"), QString::fromLatin1(NotesDatabase::kInboxID)},
            {QStringLiteral("archive"), QString::fromLatin1(NotesDatabase::kArchiveID)},
            {QStringLiteral("top"), tree[0]}, {QStringLiteral("middle"), tree[1]},
            {QStringLiteral("other"), otherTree[0]}};
        const QString id = ids.value(moved);
        // Stays empty for "none", which asks for the top level.
        std::optional<QString> parent;
        if (target == QLatin1String("self"))
            parent = id;
        else if (target == QLatin1String("grandchild"))
            parent = tree[2];
        else if (target == QLatin1String("deep"))
            parent = otherTree[2];
        else if (target == QLatin1String("other"))
            parent = otherTree[0];
        const QList<NoteFolder> before = f.db->folders(true);
        QCOMPARE(f.db->reparentFolder(id, parent), moves);
        if (!moves) {
            // A refused move must leave no trace, in the moved folder or in another, so the whole
            // list is compared.
            QCOMPARE(f.db->folders(true), before);
            return;
        }
        const QList<NoteFolder> after = f.db->folders();
        const auto folder = std::find_if(after.begin(), after.end(), [&](const NoteFolder &x) { return x.id == id; });
        QCOMPARE(folder->parentID, parent);
    }

    // Rows that sync wrote may form a loop; the walks end anyway.
    void parentLoopsFromSyncEndTheWalks()
    {
        NotesFixture f;
        {
            // Written with SQL because reparentFolder refuses cycles. The block lets go of the raw
            // connection before the walks begin.
            auto raw = f.raw();
            const QString now = NotesDatabase::nowText();
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO note_folders (id, parent_id, name, updated_at) VALUES "
                                            "('a', 'b', 'A', '%1'), ('b', 'a', 'B', '%1')")
                                 .arg(now)));
        }
        // From a the walk reaches b and would then return to a, so it ends with each folder
        // counted once.
        QCOMPARE(f.db->folderDepth(QStringLiteral("a")), 2);
        QCOMPARE(
            f.db->descendantFolderIDs(QStringLiteral("a")), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(f.db->notes(test::inFolder(QStringLiteral("a"))).isEmpty());
    }

    void tagSlugs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug"); // empty: refused

        // Outer blanks go first, then a single leading number sign; letters become lower case, and
        // underscores and spaces become hyphens. So "  #Работа " loses both blanks and sign, "##x"
        // keeps its second sign, and the slash in "Work/Q1" stays.
        QTest::newRow("number sign, underscore, space") << "#Project_Alpha Beta"
                                                        << "project-alpha-beta";
        QTest::newRow("second number sign stays") << "##x"
                                                  << "#x";
        QTest::newRow("lone number sign") << "#"
                                          << "";
        QTest::newRow("blanks") << " \n "
                                << "";
        QTest::newRow("Cyrillic") << "  #Работа "
                                  << "работа";
        QTest::newRow("nested") << "Work/Q1"
                                << "work/q1";
    }

    void tagSlugs()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        NotesFixture f;
        const auto tag = f.db->createTag(text);
        QCOMPARE(tag.has_value(), !slug.isEmpty());
        if (!tag)
            return;
        QCOMPARE(tag->slug, slug);
        // Without a display name the slug is used, so the capitals typed by the user are not kept.
        QCOMPARE(tag->displayName, slug);
        QCOMPARE(f.db->tags(), QList<NoteTag> {*tag});
    }

    void aTrashedTagComesBackUnderItsOldID()
    {
        NotesFixture f;
        const auto folder = f.db->createFolder(QStringLiteral("Anchor"), std::nullopt);
        const auto tag = f.db->createTag(QStringLiteral("ideas"), QStringLiteral("Ideas"));
        // The trashed row keeps its slug, so "#Ideas", once reduced to "ideas", finds it again.
        QVERIFY(f.db->run("UPDATE note_tags SET deleted_at = ? WHERE id = ?", {NotesDatabase::nowText(), tag->id}));
        QVERIFY(f.db->tags().isEmpty());
        const auto revived = f.db->createTag(QStringLiteral("#Ideas"), QStringLiteral(" Fresh ideas "), folder->id);
        QVERIFY(revived);
        // Notes are linked to tags by id, so a revived tag has to keep the one it had.
        QCOMPARE(revived->id, tag->id);
        QCOMPARE(revived->displayName, QStringLiteral("Fresh ideas"));
        QCOMPARE(revived->anchorFolderID, folder->id);
        QCOMPARE(f.db->tags(), QList<NoteTag> {*revived});
        // One row shows that the old one was reused, not joined by a second with the same slug.
        QCOMPARE(f.db->tags(true).size(), 1);
    }

    void tagsUsedInFolderCountLiveNotesOfTheSubtree()
    {
        NotesFixture f;
        const QStringList tree = chain(*f.db, 2);
        const auto outside = f.db->createFolder(QStringLiteral("Outside"), std::nullopt);
        // The tags differ in the one condition they test: where the note lies, whether the note is
        // trashed, and whether the tag itself is. The last two can fail separately, so trashed-tag
        // sits on a live note and trashed-note is a live tag.
        const auto inChild = f.db->createTag(QStringLiteral("child-tag"));
        const auto onTrashedNote = f.db->createTag(QStringLiteral("trashed-note"));
        const auto trashedTag = f.db->createTag(QStringLiteral("trashed-tag"));
        const auto elsewhere = f.db->createTag(QStringLiteral("elsewhere"));
        const auto inTop = f.db->createTag(QStringLiteral("a-top"));
        f.note(QStringLiteral("Top"), {}, tree[0], {inTop->id});
        f.note(QStringLiteral("Child"), {}, tree[1], {inChild->id, trashedTag->id});
        const NoteItem trashed = f.note(QStringLiteral("Trashed"), {}, tree[1], {onTrashedNote->id});
        f.note(QStringLiteral("Elsewhere"), {}, outside->id, {elsewhere->id});
        QVERIFY(f.db->deleteNote(trashed.id));
        QVERIFY(
            f.db->run("UPDATE note_tags SET deleted_at = ? WHERE id = ?", {NotesDatabase::nowText(), trashedTag->id}));

        // a-top was created last but is listed first, so the order does not follow creation. The
        // subtree of the top folder takes in the child's note and leaves out the one in Outside.
        QCOMPARE(f.db->tagsUsedInFolder(tree[0]), (QList<NoteTag> {*inTop, *inChild}));
        // The search goes down from the given folder, never up, so the parent's a-top is absent.
        QCOMPARE(f.db->tagsUsedInFolder(tree[1]), QList<NoteTag> {*inChild});
        QCOMPARE(f.db->tagsUsedInFolder(QString::fromLatin1(NotesDatabase::kInboxID)), QList<NoteTag> {});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesFoldersTags)
#include "tst_notesfolderstags.moc"
