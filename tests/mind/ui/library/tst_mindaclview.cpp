/*
 * Checks when MindNotebookACLView writes an access list to the service and when it must not. Each
 * test loads a view from fixed replies, acts on its controls as a user would and counts the PUT
 * requests that follow. Loading, changing notebook and picking the mode already shown must send
 * none, while a new mode or an added member is saved at once. After a failed load nothing may be
 * sent until a retry has succeeded.
 */
#include <QtTest>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// GET and PUT answer in the same shape, so this builds both replies.
FakeResponse acl(const QString &mode, const QString &role, const QJsonArray &items)
{
    return FakeResponse::json(200, QJsonObject {{u"access_mode"_s, mode}, {u"my_role"_s, role}, {u"items"_s, items}});
}

// An entry has a created_at here, as one from the service would; theUsersPickSaves checks that it
// is sent back.
QJsonObject entry(const QString &user, const QString &role)
{
    return {{u"user_id"_s, user}, {u"name"_s, u"N"_s + user}, {u"role"_s, role}, {u"created_at"_s, u"t"_s}};
}

} // namespace

class TestMindACLView : public QObject
{
    Q_OBJECT

private:
    // A new rig for each test and each data row keeps the request counts starting from zero.
    std::unique_ptr<MindWindowRig> m_rig;

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        // Bea is u2 while the list of n1 holds u1, so she is the one member left to add.
        QJsonObject member {{u"id"_s, u"m1"_s}, {u"user_id"_s, u"u2"_s}, {u"email"_s, u"b@x"_s}, {u"name"_s, u"Bea"_s},
            {u"role"_s, u"member"_s}};
        m_rig->fake.addRoute("GET", u"/v1/team"_s,
            FakeResponse::json(200,
                QJsonObject {{u"team_id"_s, u"t"_s}, {u"role"_s, u"owner"_s}, {u"members"_s, QJsonArray {member}}}));
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/acl"_s,
            acl(u"restricted"_s, u"owner"_s, QJsonArray {entry(u"u1"_s, u"editor"_s)}));
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n2/acl"_s, acl(u"team"_s, u"owner"_s, QJsonArray {}));
        // The answer to a save says "team" with u1, whatever was sent, so tests look at the
        // recorded request to learn what the view sent.
        m_rig->fake.addRoute("PUT", u"/v1/mind/notebooks/n1/acl"_s,
            acl(u"team"_s, u"owner"_s, QJsonArray {entry(u"u1"_s, u"editor"_s)}));
    }

    void cleanup() { m_rig.reset(); }

    // Opening a restricted notebook, and then another one, used to send a PUT of its own.
    void loadingNeverWrites()
    {
        MindNotebookACLView view(u"n1"_s, std::nullopt);
        // No role was passed in, so the "owner" below can only come from the reply.
        runTask(view.load());
        QCOMPARE(view.accessMode(), u"restricted"_s);
        QCOMPARE(view.myRole(), u"owner"_s);
        view.setNotebook(u"n2"_s, std::nullopt);
        // The request is awaited before busy(), since a view that has not started loading yet may
        // not be busy either.
        QTRY_COMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/n2/acl"_s), 1);
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.accessMode(), u"team"_s);
        QCOMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n1/acl"_s), 0);
        QCOMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n2/acl"_s), 0);
    }

    void theUsersPickSaves()
    {
        MindNotebookACLView view(u"n1"_s, std::nullopt);
        runTask(view.load());
        auto *mode = view.findChild<QComboBox *>(u"mindACLMode"_s);
        // Index 0 is "team" and index 1 is "restricted".
        QCOMPARE(mode->currentIndex(), 1);
        // A pick of the mode already shown sends nothing.
        Q_EMIT mode->activated(1);
        // Gives the event loop a turn, so a request that was wrongly started can show up in the
        // count.
        QTest::qWait(0);
        QCOMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n1/acl"_s), 0);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice. The test
        // does both, in the order a real pick would.
        mode->setCurrentIndex(0);
        Q_EMIT mode->activated(0);
        QTRY_COMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n1/acl"_s), 1);
        const QJsonObject body = m_rig->fake.requests("PUT", u"/v1/mind/notebooks/n1/acl"_s).first().jsonBody();
        QCOMPARE(body.value(u"access_mode"_s).toString(), u"team"_s);
        // The entry that was loaded keeps its created_at on the way back to the service.
        QCOMPARE(body.value(u"items"_s).toArray().first().toObject().value(u"created_at"_s).toString(), u"t"_s);
        QTRY_VERIFY(!view.busy());
        QCOMPARE(view.accessMode(), u"team"_s);
    }

    // A failed load left the owner's controls over an empty list: any pick would have sent it.
    void aFailedLoadSendsNothing_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::newRow("mode") << u"mode"_s;
        QTest::newRow("add member") << u"add"_s;
        QTest::newRow("save") << u"save"_s;
    }

    void aFailedLoadSendsNothing()
    {
        QFETCH(QString, pick);
        bool broken = true;
        // The handler reads `broken` at each request, so the same route fails first and works
        // after the flag is cleared.
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks/n3/acl"_s, [&broken](const RecordedRequest &) {
            return broken ? FakeResponse::json(500, QJsonObject {{u"error"_s, u"broken"_s}})
                          : acl(u"restricted"_s, u"owner"_s, QJsonArray {entry(u"u1"_s, u"editor"_s)});
        });
        // The owner role is given up front, so the role alone would permit changes; what has to
        // stop them is the load that failed.
        MindNotebookACLView view(u"n3"_s, u"owner"_s);
        view.show();
        runTask(view.load());
        QVERIFY(!view.loaded());
        QVERIFY(view.errorMessage().has_value());
        auto *retry = view.findChild<QPushButton *>(u"mindACLRetry"_s);
        QVERIFY(retry->isVisible());
        QVERIFY(!view.findChild<QComboBox *>(u"mindACLMode"_s)->isVisible());
        if (pick == u"mode") {
            auto *mode = view.findChild<QComboBox *>(u"mindACLMode"_s);
            // The hidden control can still be driven from code, so this tests the guard behind it
            // and not just its visibility.
            mode->setCurrentIndex(1);
            Q_EMIT mode->activated(1);
            QCOMPARE(view.accessMode(), u"team"_s);
        } else if (pick == u"add") {
            // Index 0 is no member, so the first real choice is 1.
            view.findChild<QComboBox *>(u"mindACLAddMember"_s)->setCurrentIndex(1);
            view.findChild<QPushButton *>(u"mindACLAdd"_s)->click();
            QVERIFY(view.items().isEmpty());
        } else {
            // Calls save directly, past all controls: the guard must hold in save itself, or an
            // empty list would replace the one on the service.
            runTask(view.save(u"restricted"_s, {}));
        }
        QTest::qWait(0);
        QCOMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n3/acl"_s), 0);
        // The retry loads again; once it succeeds the owner may change the list.
        broken = false;
        // The retry uses the view's own button, and its success swaps the button for the mode
        // control again.
        retry->click();
        QTRY_VERIFY(view.loaded());
        QCOMPARE(view.items().size(), 1);
        QVERIFY(!retry->isVisible());
        QVERIFY(view.findChild<QComboBox *>(u"mindACLMode"_s)->isVisible());
    }

    void membersAndRoles()
    {
        MindNotebookACLView view(u"n1"_s, std::nullopt);
        runTask(view.load());
        QCOMPARE(view.availableMembers().size(), 1);
        // A role without a label of its own is shown as the service names it.
        QCOMPARE(MindNotebookACLRoleLabel::label(u"admin"_s), u"admin"_s);
        QCOMPARE(MindNotebookACLRoleLabel::label(u"editor"_s), AppLanguageStore::shared().t(u"mind.aclRoleEdit"));
        auto *add = view.findChild<QPushButton *>(u"mindACLAdd"_s);
        // Adding stays disabled until a member is chosen, and the click then saves without a
        // further step.
        QVERIFY(!add->isEnabled());
        view.findChild<QComboBox *>(u"mindACLAddMember"_s)->setCurrentIndex(1);
        QVERIFY(add->isEnabled());
        add->click();
        QTRY_COMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/n1/acl"_s), 1);
        const QJsonArray sent = m_rig->fake.requests("PUT", u"/v1/mind/notebooks/n1/acl"_s)
                                    .first()
                                    .jsonBody()
                                    .value(u"items"_s)
                                    .toArray();
        // The request carries the whole list, the loaded u1 first and Bea after it, not just the
        // addition.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).toObject().value(u"name"_s).toString(), u"Bea"_s);
        // A new entry has no creation time yet, so the key is left out rather than sent with an
        // empty value.
        QVERIFY(!sent.at(1).toObject().contains(u"created_at"_s));
    }
};

MURMELA_TEST_MAIN(TestMindACLView)
#include "tst_mindaclview.moc"
