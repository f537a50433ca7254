#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "self/ui/chat/SelfChatColumn.h"
#include "self/ui/chat/SelfChatListModel.h"
#include "self/ui/window/SelfBanners.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/ui/window/SelfView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../window/SelfWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    }
    for (const QPushButton *button : root.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&root))
            texts.append(button->text());
    }
    return texts;
}

} // namespace

class TestSelfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bannersByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("actionsGiven");
        QTest::addColumn<QStringList>("texts");
        using K = SelfErrorKind;
        const QString generic = AppLanguageStore::fillPlaceholders(
            uitext::t(u"self.error.generic"), {uitext::t(u"self.error.unknownDetail")});
        QTest::newRow("disabled without its action")
            << int(K::disabled) << false
            << QStringList {uitext::t(u"self.error.disabledTitle"), uitext::t(u"self.error.disabledHint")};
        QTest::newRow("disabled") << int(K::disabled) << true
                                  << QStringList {uitext::t(u"self.error.disabledTitle"),
                                         uitext::t(u"self.error.disabledHint"),
                                         uitext::t(u"self.error.enableCloudSync")};
        QTest::newRow("training opt-out with both actions")
            << int(K::trainingOptOut) << true
            << QStringList {uitext::t(u"self.error.trainingOptOutTitle"), uitext::t(u"self.error.trainingOptOutHint"),
                   uitext::t(u"self.error.openPrivacySettings")};
        QTest::newRow("unauthorized") << int(K::unauthorized) << true
                                      << QStringList {uitext::t(u"self.error.unauthorized")};
        QTest::newRow("generic") << int(K::generic) << true << QStringList {generic};
    }
    void bannersByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, actionsGiven);
        QFETCH(QStringList, texts);
        SelfErrorBannerView banner;
        int privacy = 0;
        int cloud = 0;
        banner.present(SelfErrorKind(kind), actionsGiven ? std::function<void()>([&] { ++privacy; }) : nullptr,
            actionsGiven ? std::function<void()>([&] { ++cloud; }) : nullptr);
        QCOMPARE(visibleTexts(banner), texts);
        if (QPushButton *button = banner.findChild<QPushButton *>(); button && button->isVisibleTo(&banner)) {
            button->click();
            QCOMPARE(privacy + cloud, 1);
            QCOMPARE(privacy, kind == int(SelfErrorKind::trainingOptOut) ? 1 : 0);
        }
    }

    void theOutboxBannerCountsCaptures_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("twelve") << 12;
    }
    void theOutboxBannerCountsCaptures()
    {
        QFETCH(int, count);
        int retries = 0;
        SelfCaptureOutboxBanner banner([&retries] { ++retries; });
        banner.setCount(count);
        const QString message
            = AppLanguageStore::fillPlaceholders(uitext::t(u"self.captureOutboxBanner"), {QString::number(count)});
        QVERIFY(visibleTexts(banner).contains(message));
        QCOMPARE(banner.accessibleName(), message);
        banner.findChild<QPushButton *>()->click();
        QCOMPARE(retries, 1);
    }

    void theChatColumnFollowsTheModel()
    {
        SelfWindowFixture rig;
        rig.service.addRoute("POST", u"/self/chat"_s,
            FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfChatColumn *chat = view.chatColumn();
        QVERIFY(!chat->sendButton()->isEnabled());
        QTest::keyClicks(chat->input(), u"   "_s);
        QVERIFY(!chat->sendButton()->isEnabled());
        QTest::keyClicks(chat->input(), u"Hi"_s);
        QVERIFY(chat->sendButton()->isEnabled());
        QCOMPARE(model->chatInput(), u"   Hi"_s);

        chat->sendButton()->click();
        // Waiting: the message and the live bubble with its typing line; nothing can be sent.
        QTRY_COMPARE(chat->list()->model()->rowCount(), 2);
        QCOMPARE(chat->list()->model()->index(1, 0).data(SelfChatListModel::RoleRole).toString(), u"streaming"_s);
        QVERIFY(!chat->sendButton()->isEnabled());
        QCOMPARE(chat->input()->text(), QString());
        rig.service.releaseHeld();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(chat->list()->model()->rowCount(), 2);
        QCOMPARE(chat->list()->model()->index(1, 0).data(SelfChatListModel::ContentRole).toString(), u"Hello"_s);
    }

    void theSetupColumnPlacesSectionsOnceASessionIsKnown()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        auto *model = rig.model().release();
        SelfView view(model, nullptr, {});
        SelfSetupColumn *setup = view.setupColumn();
        setup->placeSection(SelfSetupSlot::memorySearch, new QLabel(u"search"_s));
        setup->placeSection(SelfSetupSlot::persona, new QLabel(u"personas"_s));
        QVERIFY(visibleTexts(*setup).contains(u"search"_s));
        QVERIFY(!visibleTexts(*setup).contains(u"personas"_s));
        runTask(model->reload());
        QVERIFY(visibleTexts(*setup).contains(u"personas"_s));
        QVERIFY(visibleTexts(*setup).contains(u"A calm week"_s));

        rig.signedIn = false;
        Q_EMIT model->changed();
        QCOMPARE(visibleTexts(*setup), QStringList {uitext::t(u"self.signInRequired")});
    }
};

MURMELA_TEST_MAIN(TestSelfView)
#include "tst_selfview.moc"
