/*
 * Checks what a copied text becomes in the store: nothing, a new entry, or a refresh of an entry
 * that is already there. The tests capture through a fixture with its own database, push entries
 * back in time with age to move them out of the repeat window, and then compare ids, since a kept
 * id means a merge and a new id a second entry. Stored and indexed ids are compared as well,
 * because a merge has to update both. The last test covers the collections made by slug.
 */
#include <QtTest>

#include <QFile>

#include "ClipboardTestSupport.h"
#include "clipboard/ClipboardContentDetector.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;

class TestClipboardCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankStoresNothing()
    {
        ClipboardFixture f;
        // Spaces, tabs and newlines alone count as blank, so capture gives back no entry.
        QVERIFY(!f.capture(u" \n\t "_qs));
        QVERIFY(f.storedIDs().isEmpty());
    }

    void newEntryAsReadBack()
    {
        ClipboardFixture f;
        const std::optional<ClipboardEntry> entry = f.capture(u"  Hello there,\r\nfriend  "_qs, u"Kate"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->text, u"  Hello there,\r\nfriend  "_qs);
        // The returned entry carries whole seconds, as the stored time does, and not the
        // milliseconds of the moment of copying.
        QCOMPARE(entry->copiedAt.time().msec(), 0);
        QCOMPARE(entry->sourceAppName, std::optional<QString>(u"Kate"_qs));
        QCOMPARE(entry->sourceAppBundle, std::optional<QString>(u"org.example.Kate"_qs));
        // One CRLF gives three lines, since CR and LF each count as a break.
        QCOMPARE(entry->lineCount, 3);
        QCOMPARE(entry->contentKind, ClipboardContentKind::Multiline);
        QCOMPARE(entry->id.size(), 36);
        // In the 36-character text form of a UUID, index 14 holds the version digit. Version 7 ids
        // begin with a timestamp.
        QCOMPARE(entry->id[14], u'7');
        QVERIFY(!entry->isPinned && !entry->isSensitive && entry->useCount == 0);
        QCOMPARE(f.indexedIDs(), QStringList {entry->id});
    }

    void repeatWithinWindow()
    {
        ClipboardFixture f;
        const QString id = f.capture(u"same words"_qs, u"Kate"_qs)->id;
        // An age of 30 is still inside the repeat window; the 3600 used by the near-duplicate test
        // is outside it.
        f.age(id, 30);
        const std::optional<ClipboardEntry> second = f.capture(u"same words"_qs, u"Firefox"_qs);
        QCOMPARE(second->id, id);
        QCOMPARE(second->sourceAppName, std::optional<QString>(u"Firefox"_qs));
        // The slack of five seconds allows for a slow run and still tells a refreshed time from
        // the aged one.
        QVERIFY(second->copiedAt > QDateTime::currentDateTimeUtc().addSecs(-5));
        // Copied from an application without a name: the earlier one stays.
        const std::optional<ClipboardEntry> third = f.capture(u"same words"_qs);
        QCOMPARE(third->id, id);
        QCOMPARE(third->sourceAppName, std::optional<QString>(u"Firefox"_qs));
        QCOMPARE(f.storedIDs(), QStringList {id});
    }

    void nearDuplicates_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("merges");
        // These two texts bracket the merge limit. Eight words shared out of nine is about 0.889
        // and merges, seven out of eight is 0.875 and does not, so a changed limit or a changed
        // way of counting shows up in one of the two rows.
        const QString eight = u"alpha bravo charlie delta echo foxtrot golf hotel"_qs;
        const QString seven = u"alpha bravo charlie delta echo foxtrot golf"_qs;
        QTest::newRow("equal after the window") << eight << eight << false << true;
        // A pinned entry is left as it is, even by an equal text, and the copy becomes a second
        // entry.
        QTest::newRow("equal but pinned") << eight << eight << true << false;
        QTest::newRow("8 of 9 words") << eight << eight + u" india"_qs << false << true;
        QTest::newRow("7 of 8 words") << seven << seven + u" india"_qs << false << false;
        // Case and punctuation are dropped and the one-letter word is ignored, so both sides come
        // down to hello and world.
        QTest::newRow("case, punctuation, one-letter words")
            << u"Hello, World"_qs << u"hello world!! a"_qs << false << true;
        // With no words to compare, the texts themselves decide: an equal one merges and a
        // different one does not.
        QTest::newRow("no words, equal") << u"!"_qs << u"!"_qs << false << true;
        QTest::newRow("no words, different") << u"!"_qs << u"?"_qs << false << false;
        // The same letter, once as a single code point and once as e with a combining accent, has
        // to count as equal.
        QTest::newRow("canonically equal") << QStringLiteral("é") << QStringLiteral("e\u0301") << false << true;
    }
    void nearDuplicates()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, pinned);
        QFETCH(bool, merges);
        ClipboardFixture f;
        const QString id = f.capture(first, u"Kate"_qs)->id;
        if (pinned)
            QVERIFY(f.db->setPinned(id, true));
        // Outside the repeat window, so that only the near-duplicate search can merge.
        f.age(id, 3600);
        const std::optional<ClipboardEntry> entry = f.capture(second, u"Firefox"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->id == id, merges);
        QCOMPARE(f.storedIDs().size(), merges ? 1 : 2);
        if (merges) {
            // The newer wording replaces the older one, in the index too.
            QCOMPARE(entry->text, second);
            QCOMPARE(entry->textHash, ClipboardContentDetector::hash(second));
            QCOMPARE(entry->sourceAppName, std::optional<QString>(u"Firefox"_qs));
            QVERIFY(entry->copiedAt > QDateTime::currentDateTimeUtc().addSecs(-5));
        }
        QCOMPARE(f.indexedIDs(), f.storedIDs());
    }

    void candidatesAreTheFortyNewest()
    {
        ClipboardFixture f;
        const QString old = f.capture(u"the old entry with its words"_qs)->id;
        f.age(old, 7200);
        // Each filler differs from the others in one of its five words, which is too much for a
        // merge, so forty separate entries arise. At age 3600 they are all newer than the old
        // entry at 7200, which becomes the forty-first.
        for (int i = 0; i < 40; ++i)
            f.age(f.capture(QStringLiteral("filler number %1 of many").arg(QChar(u'a' + i % 26) + QString::number(i)))
                      ->id,
                3600);
        // The text is equal, yet it gets a new id, because the old entry is no longer among the
        // candidates.
        QVERIFY(f.capture(u"the old entry with its words"_qs)->id != old);

        // Forty pinned entries fill every place.
        ClipboardFixture g;
        const QString target = g.capture(u"a target text of words"_qs)->id;
        g.age(target, 7200);
        for (int i = 0; i < 40; ++i) {
            const QString id = g.capture(QStringLiteral("pinned filler %1").arg(1000 + i))->id;
            // Pinned entries cannot take a merge but still use up places among the forty, so the
            // unpinned target is out of reach.
            g.db->setPinned(id, true);
            g.age(id, 3600);
        }
        QVERIFY(g.capture(u"a target text of words"_qs)->id != target);
    }

    void sensitiveCopiesStoreNoText()
    {
        ClipboardFixture f;
        const QString secret = u"correct horse battery staple 7731"_qs;
        QVERIFY(!f.capture(secret, u"KeePassXC"_qs, true));
        QVERIFY(f.storedIDs().isEmpty());
        QVERIFY(f.db->recent(10).isEmpty());
        // Not in the file either, nor in its write-ahead log.
        for (const QString &suffix : {u""_qs, u"-wal"_qs}) {
            // A committed row can stay in the write-ahead log until a checkpoint, so looking at
            // the main file alone would prove little. A log that does not exist is skipped.
            QFile file(f.db->databasePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                QVERIFY(!file.readAll().contains(secret.toUtf8()));
        }

        // A repeat of an ordinary entry refreshes it, which stays ordinary and keeps its source
        // unless a new one is given.
        const QString id = f.capture(u"shared words here"_qs, u"Kate"_qs)->id;
        f.age(id, 20);
        const std::optional<ClipboardEntry> repeat = f.capture(u"shared words here"_qs, u"KeePassXC"_qs, true);
        QCOMPARE(repeat->id, id);
        QVERIFY(!repeat->isSensitive);

        // A near-duplicate refreshes the older entry without taking the secret's text.
        f.age(id, 3600);
        const std::optional<ClipboardEntry> near = f.capture(u"Shared words here!"_qs, u"KeePassXC"_qs, true);
        QCOMPARE(near->id, id);
        // The two wordings differ only in case and punctuation, so they merge. An ordinary copy
        // would have replaced the text here, as in nearDuplicates; a sensitive one must leave the
        // earlier wording in place.
        QCOMPARE(near->text, u"shared words here"_qs);
        QCOMPARE(f.storedIDs(), QStringList {id});
    }

    void collections()
    {
        ClipboardFixture f;
        QVERIFY(!f.db->upsertAutoCollection(u"  \n"_qs));
        const std::optional<QString> id = f.db->upsertAutoCollection(u"  work_notes "_qs);
        QVERIFY(id);
        // The slug is trimmed before the lookup, so the padded and the plain form give the same
        // collection.
        QCOMPARE(f.db->upsertAutoCollection(u"work_notes"_qs), id);
        // Slugs are told apart by case, although both lead to the same displayed name, Work Notes.
        const std::optional<QString> other = f.db->upsertAutoCollection(u"Work_Notes"_qs);
        QVERIFY(other && *other != *id);
        const QList<ClipboardCollection> all = f.db->collections();
        QCOMPARE(all.size(), 2);
        for (const ClipboardCollection &collection : all) {
            QCOMPARE(collection.name, u"Work Notes"_qs);
            QCOMPARE(collection.kind, u"auto"_qs);
            QCOMPARE(collection.icon, u"folder"_qs);
        }
        // The order of the list is not assumed: the slug picks the entry whose id is compared.
        QCOMPARE(all[0].slug == u"work_notes" ? all[0].id : all[1].id, *id);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardCapture)
#include "tst_clipboardcapture.moc"
