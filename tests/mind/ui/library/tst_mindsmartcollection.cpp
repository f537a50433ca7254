/*
 * Checks how MindSmartCollectionEditor saves: one request per collection, the title as it goes
 * out, and what happens after a refusal. Tests either click the save button, to see the sheet as a
 * user does, or run save() directly to wait for its end. The rig's fake server supplies the answer
 * and keeps the request for inspection, so the POST route has to be registered before a save
 * starts.
 */
#include <QtTest>

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/library/MindSmartCollectionEditor.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

const QString kCollections = u"/v1/mind/smart-collections"_s;

// A fixed answer that doesn't echo the request, so tests on what was sent must read the request
// itself.
FakeResponse created()
{
    return FakeResponse::json(201,
        QJsonObject {
            {u"id"_s, u"c1"_s}, {u"title"_s, u"T"_s}, {u"filter_type"_s, u"tag"_s}, {u"filter_value"_s, u"v"_s}});
}

} // namespace

class TestMindSmartCollection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
    }

    void cleanup() { m_rig.reset(); }

    // Two quick presses used to create two collections.
    void twoQuickPressesCreateOne()
    {
        m_rig->fake.addRoute("POST", kCollections, created());
        MindSmartCollectionEditor editor;
        editor.findChild<QLineEdit *>(u"mindSmartCollectionTitle"_s)->setText(u"Reading"_s);
        auto *save = editor.findChild<QPushButton *>(u"mindSmartCollectionSave"_s);
        // Holding the answer keeps the first save in flight while the later attempts are made;
        // otherwise it might finish before them.
        m_rig->fake.holdResponses();
        save->click();
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        QVERIFY(!save->isEnabled());
        // Calling save() directly goes round the disabled button, so this covers the guard inside
        // save() itself. It has to return while the first answer is still held.
        runTask(editor.save());
        // click() does nothing on a disabled button.
        save->click();
        m_rig->fake.releaseHeld();
        QTRY_COMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(m_rig->fake.count("POST", kCollections), 1);
    }

    void bodyIsTrimmedOfSpacesAndTabsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Only the ends are trimmed; the space between the two words stays.
        QTest::newRow("spaces and tabs") << u" \tReading list\t "_s << u"Reading list"_s;
        // The no-break space and the em space count as spaces here, so trimming covers more than
        // the ASCII space.
        QTest::newRow("no-break space") << u"\u00A0Plans\u2003"_s << u"Plans"_s;
        // A general whitespace trim such as QString::trimmed() would drop the line break and fail
        // this row.
        QTest::newRow("line break kept") << u"Plans\n"_s << u"Plans\n"_s;
    }

    void bodyIsTrimmedOfSpacesAndTabsOnly()
    {
        QFETCH(QString, typed);
        m_rig->fake.addRoute("POST", kCollections, created());
        MindSmartCollectionEditor editor;
        editor.findChild<QLineEdit *>(u"mindSmartCollectionTitle"_s)->setText(typed);
        runTask(editor.save());
        // runTask() has finished the save, so the request is already recorded and first() has an
        // element.
        const QJsonObject body = m_rig->fake.requests("POST", kCollections).first().jsonBody();
        QTEST(body.value(u"title"_s).toString(), "sent");
        QCOMPARE(body.value(u"notebook_id"_s).toString(), QString());
        // A missing key also reads as an empty string, so the comparison above can't show that the
        // key was sent.
        QVERIFY(body.contains(u"notebook_id"_s));
        QCOMPARE(body.value(u"filter_type"_s).toString(), u"tag"_s);
    }

    void aRefusalIsShownAndTheSheetStays()
    {
        m_rig->fake.addRoute("POST", kCollections, FakeResponse::json(400, QJsonObject {{u"error"_s, u"bad title"_s}}));
        MindSmartCollectionEditor editor;
        auto *title = editor.findChild<QLineEdit *>(u"mindSmartCollectionTitle"_s);
        auto *save = editor.findChild<QPushButton *>(u"mindSmartCollectionSave"_s);
        title->setText(u" \t "_s);
        // A title that trims to nothing can't be saved.
        QVERIFY(!save->isEnabled());
        title->setText(u"X"_s);
        runTask(editor.save());
        QCOMPARE(editor.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.refused")));
        // The button must come back after a refusal, or the user could not correct the title and
        // try again.
        QVERIFY(save->isEnabled());
        // Rejected is also a dialog's starting result, so this shows that the sheet was not
        // accepted.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }
};

MURMELA_TEST_MAIN(TestMindSmartCollection)
#include "tst_mindsmartcollection.moc"
