/*
 * Builds the style and privacy settings tabs on a test rig and checks what they show, what they
 * store and what they send to a fake account service. Each test prepares the config or the
 * service's answers first, then constructs the tab, drives it through its widgets or its own
 * methods, and reads back the widgets, stored preferences or recorded requests. Loading and saving
 * the account's preferences runs through the event loop, so those tests wait before they judge,
 * above all before they conclude that nothing was sent.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QtTest>

#include "SettingsRig.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "settings/ui/SettingsPage.h"
#include "settings/ui/SettingsPrivacyTab.h"
#include "settings/ui/SettingsStyleTab.h"
#include "storage/VoiceRecords.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Compares with the translated title, so the lookup holds in whatever language the store is set
// to. The result is null when no section matches, which one test uses to show that a section is
// absent.
QGroupBox *sectionTitled(QWidget &tab, QStringView key)
{
    for (QGroupBox *box : tab.findChildren<QGroupBox *>())
        if (box->title() == AppLanguageStore::shared().t(key))
            return box;
    return nullptr;
}

// Marks the checked radio with a trailing star, so one list comparison covers the labels, their
// order and the selection. With Light checked, its entry would end in a star and a list of plain
// names would no longer match. The section must not be null.
QStringList radioLabels(QGroupBox *section)
{
    QStringList labels;
    for (QRadioButton *radio : section->findChildren<QRadioButton *>())
        labels.append(radio->text() + (radio->isChecked() ? QStringLiteral("*") : QString()));
    return labels;
}

} // namespace

// In each test the rig is declared before the tab, so the tab is destroyed first, while the
// context it was built from still stands. Keep that order in new tests.
class TestSettingsStylePrivacy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A stored level "none" is no choice of the picker: three offered, none checked, the none
    // footer shown; the tone pickers exist only in the automatic polish mode.
    void styleOffersWhatItMayChoose_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tonePickers");
        QTest::newRow("automatic") << int(PolishMode::Auto) << 4;
        QTest::newRow("email") << int(PolishMode::Email) << 0;
    }

    void styleOffersWhatItMayChoose()
    {
        QFETCH(int, mode);
        QFETCH(int, tonePickers);
        test::SettingsRig rig;
        // The config is filled before the tab is built, and the checks follow without a turn of
        // the event loop, so the tab must show these values as soon as it is constructed.
        rig.config->config().autoCleanupLevel = AutoCleanupLevel::None;
        rig.config->config().polishMode = PolishMode(mode);
        rig.config->config().writingStyles.work = WritingStyleTone::VeryCasual;
        std::unique_ptr<QWidget> tab(new SettingsStyleTab(rig.context()));
        QGroupBox *cleanup = sectionTitled(*tab, u"settings.style.cleanupSection");
        QVERIFY(cleanup);
        QCOMPARE(radioLabels(cleanup),
            (QStringList {displayName(AutoCleanupLevel::Light), displayName(AutoCleanupLevel::Standard),
                displayName(AutoCleanupLevel::Aggressive)}));
        // Only siblings of the cleanup box are searched. The object name says nothing about the
        // section, and a recursive search could return a label of the same name from deeper down.
        auto *footer = cleanup->parentWidget()->findChild<QLabel *>(
            QStringLiteral("settingsFooter"), Qt::FindDirectChildrenOnly);
        QVERIFY(footer);
        QCOMPARE(footer->text(), AppLanguageStore::shared().t(u"settings.style.cleanupNoneHint"));
        QList<QComboBox *> tones;
        for (QComboBox *combo : tab->findChildren<QComboBox *>())
            if (combo->objectName().startsWith(QStringLiteral("tone-")))
                tones.append(combo);
        QCOMPARE(tones.size(), tonePickers);
        // The email row leaves the list empty, so the indexed checks may run only where pickers
        // are expected.
        if (tonePickers) {
            // Very casual is the personal tone only; stored for work it shows as no choice.
            QCOMPARE(tones.at(0)->count(), 4);
            QCOMPARE(tones.at(1)->count(), 3);
            QCOMPARE(tones.at(1)->currentIndex(), -1);
        }
    }

    // The size field stores at least half a gigabyte, a retention of forever stores 0 days, and
    // each runs the retention pass.
    void voiceAudioLimits()
    {
        test::SettingsRig rig;
        int passes = 0;
        SettingsServices services;
        // The callback holds a reference to the counter, which therefore has to be declared before
        // the tab and outlive it.
        services.applyVoiceRetention = [&passes] { ++passes; };
        SettingsPrivacyTab tab(rig.context({}, services));
        QDoubleSpinBox *size = tab.voiceMaxGB();
        size->setValue(0.2);
        // Setting the value from code does not emit this signal, so the end of the user's editing
        // is played by hand. The 0.2 must become 0.5 both in the preference and in the field, and
        // the count of 1 shows that neither setting nor correcting the field runs a further pass.
        Q_EMIT size->editingFinished();
        QCOMPARE(VoiceLibraryPreferences::audioMaxGB(), 0.5);
        QCOMPARE(size->value(), 0.5);
        QCOMPARE(passes, 1);

        QComboBox *retention = nullptr;
        for (QComboBox *combo : tab.findChildren<QComboBox *>())
            if (combo->accessibleName() == AppLanguageStore::shared().t(u"settings.voice.retention"))
                retention = combo;
        QVERIFY(retention);
        QCOMPARE(retention->currentIndex(), 2); // 30 days when nothing is stored
        retention->setCurrentIndex(0);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it itself.
        Q_EMIT retention->activated(0);
        // Reads the raw stored value, because a key that was never written gives an invalid
        // QVariant, which differs from a stored 0.
        QCOMPARE(UserDefaults::shared().value(QString::fromLatin1(VoiceLibraryPreferences::kAudioRetentionDaysKey)),
            QVariant(0));
        QCOMPARE(passes, 2);
    }

    // The account's scripts preference is shown as it is and not written back; a save carries
    // the user's choice with the three sub-switches the account holds (the defaults for those it
    // holds none of).
    void scriptsAreSavedOnlyForTheUsersChange_data()
    {
        // The column holds a QJsonValue so that a row can store any JSON shape as the preference.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QByteArray>("companions");
        // The fragment is searched for as contiguous bytes, so it follows the sorted key order of
        // QJsonObject and the compact form without spaces. Another order here would fail even with
        // the right values.
        const QByteArray defaults
            = "\"after_ready_analyze\":true,\"after_ready_related\":false,\"after_research_briefing\":true";
        QTest::newRow("on") << QJsonValue(QJsonObject {{QStringLiteral("enabled"), true}}) << true << defaults;
        // The text "yes" must not count as on: the switch shows off, so the user's change is to on
        // and the body must hold "enabled":true.
        QTest::newRow("no Bool") << QJsonValue(QJsonObject {{QStringLiteral("enabled"), QStringLiteral("yes")}})
                                 << false << defaults;
        // Each sub-switch is the opposite of its default, so a save that fell back to the defaults
        // would be noticed.
        QTest::newRow("sub-switches of the account")
            << QJsonValue(QJsonObject {{QStringLiteral("enabled"), true},
                   {QStringLiteral("after_ready_analyze"), false}, {QStringLiteral("after_research_briefing"), false},
                   {QStringLiteral("after_ready_related"), true}})
            << true
            << QByteArray(
                   "\"after_ready_analyze\":false,\"after_ready_related\":true,\"after_research_briefing\":false");
    }

    void scriptsAreSavedOnlyForTheUsersChange()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, shown);
        QFETCH(QByteArray, companions);
        test::SettingsRig rig;
        rig.signIn();
        // The routes have to stand before the tab is constructed, as the tab asks for the
        // preferences without being told to.
        rig.service.addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("mind_scripts_lite"), stored}}));
        rig.service.addRoute(
            "PUT", QStringLiteral("/v1/sync/preferences*"), test::FakeResponse::json(200, QJsonObject {}));
        SettingsPrivacyTab tab(rig.context());
        QTRY_COMPARE(rig.service.count("GET", QStringLiteral("/v1/sync/preferences")), 1);
        QTRY_COMPARE(tab.scriptsEnabled(), shown);
        if (shown) {
            test::settle();
            auto *toggle = tab.findChild<QCheckBox *>(QStringLiteral("mind-scripts-lite-toggle"));
            QVERIFY(toggle && toggle->isChecked());
        }
        // Counts every request that is not a GET, so a write by any other method would show up
        // too.
        const auto writes = [&rig] {
            int count = 0;
            for (const test::RecordedRequest &request : rig.service.requests())
                count += request.method != "GET";
            return count;
        };
        // A write-back caused by showing the loaded value could come in a later turn of the event
        // loop. It must have had its chance before a count of 0 means anything.
        test::settle();
        QCOMPARE(writes(), 0);

        tab.userSetScripts(!shown);
        // The save must be marked busy as soon as the call returns. Otherwise the wait on the next
        // line could end before the save had begun.
        QVERIFY(tab.scriptsBusy());
        QTRY_VERIFY(!tab.scriptsBusy());
        QVERIFY(writes() >= 1);
        // Relies on the write being the last request; a read sent after it would put a different
        // body here.
        const QByteArray body = rig.service.requests().last().body;
        QVERIFY2(body.contains(companions), body.constData());
        QVERIFY(body.contains(shown ? "\"enabled\":false" : "\"enabled\":true"));
    }

    // A tab that could not read the account's record reads it before a save; when that fails too,
    // nothing is sent and the switch goes back.
    void aSaveReadsTheRecordTheTabCouldNot_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("read at the save") << true;
        QTest::newRow("still unreadable") << false;
    }

    void aSaveReadsTheRecordTheTabCouldNot()
    {
        QFETCH(bool, readable);
        test::SettingsRig rig;
        rig.signIn();
        rig.service.addRoute(
            "GET", QStringLiteral("/v1/sync/preferences"), test::FakeResponse::json(500, QJsonObject {}));
        // The test counts on the two GET answers being used in the order they were added: the 500
        // for the read at opening, this one for the read before the save. The readable record
        // again holds the opposite of the defaults, so the PUT proves where its values came from.
        rig.service.addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            readable ? test::FakeResponse::json(200,
                QJsonObject {{QStringLiteral("mind_scripts_lite"),
                    QJsonObject {{QStringLiteral("enabled"), false}, {QStringLiteral("after_ready_analyze"), false},
                        {QStringLiteral("after_research_briefing"), false},
                        {QStringLiteral("after_ready_related"), true}}}})
                     : test::FakeResponse::json(500, QJsonObject {}));
        rig.service.addRoute(
            "PUT", QStringLiteral("/v1/sync/preferences*"), test::FakeResponse::json(200, QJsonObject {}));
        SettingsPrivacyTab tab(rig.context());
        QTRY_COMPARE(rig.service.count("GET", QStringLiteral("/v1/sync/preferences")), 1);
        // The request is counted before its answer is necessarily handled, so the failed read gets
        // time to finish before the user's change.
        test::settle();
        tab.userSetScripts(true);
        QTRY_VERIFY(!tab.scriptsBusy());
        // One read at opening and one at the save; a further retry in either row would fail here.
        QCOMPARE(rig.service.count("GET", QStringLiteral("/v1/sync/preferences")), 2);
        QList<test::RecordedRequest> puts;
        for (const test::RecordedRequest &request : rig.service.requests())
            if (request.method == "PUT")
                puts.append(request);
        QCOMPARE(puts.size(), readable ? 1 : 0);
        QCOMPARE(tab.scriptsEnabled(), readable);
        if (readable)
            QVERIFY2(puts.first().body.contains("\"after_ready_analyze\":false,\"after_ready_related\":true,"
                                                "\"after_research_briefing\":false,\"enabled\":true"),
                puts.first().body.constData());
    }

    // Signed out, the tab asks the account nothing and offers the sign-in.
    // A switch changed elsewhere (the tray menu) while the page is open: the page shows it.
    void thePageFollowsAChangeMadeElsewhere()
    {
        test::SettingsRig rig;
        rig.signIn();
        SettingsPrivacyTab tab(rig.context());
        test::settle();
        // Looks the switch up anew on each call, since a pointer kept across the notification
        // would dangle if the tab rebuilt its controls.
        const auto cloudSwitch = [&tab]() -> QCheckBox * {
            for (QCheckBox *box : tab.findChildren<QCheckBox *>())
                if (box->text() == AppLanguageStore::shared().t(u"settings.privacy.cloudSyncMaster"))
                    return box;
            return nullptr;
        };
        QVERIFY(cloudSwitch());
        const bool before = cloudSwitch()->isChecked();
        AppConfig &config = rig.config->config();
        // The new values are derived from the shown state, so the test works from either default.
        // If the switch was off, both flags become true and the notes go to CloudSync, leaving no
        // mixed state.
        config.cloudSyncEnabled = !before;
        config.cloudHistorySync = !before;
        config.notesStorage = before ? NotesStorage::LocalOnly : NotesStorage::CloudSync;
        config.privacyMode = PrivacyMode::Private;
        // Writing to the config object is not what the test relies on to reach the tab; this
        // notification is the signal to read it again.
        NotificationCenter::shared().post(QString::fromLatin1(SettingsPage::kChangedElsewhere));
        test::settle();
        QVERIFY(cloudSwitch());
        QCOMPARE(cloudSwitch()->isChecked(), !before);
        // Stays false when no radio has the private label, so the final check fails for a missing
        // choice as well as an unchecked one.
        bool privateShown = false;
        for (QRadioButton *radio : tab.findChildren<QRadioButton *>())
            if (radio->text() == AppLanguageStore::shared().t(u"settings.privacy.modePrivate"))
                privateShown = radio->isChecked();
        QVERIFY(privateShown);
    }

    void signedOutSendsNothing()
    {
        test::SettingsRig rig;
        int logins = 0;
        SettingsActions actions;
        actions.onShowLogin = [&logins] { ++logins; };
        SettingsPrivacyTab tab(rig.context(actions));
        test::settle();
        QVERIFY(!tab.findChild<QCheckBox *>(QStringLiteral("mind-scripts-lite-toggle")));
        QVERIFY(tab.findChild<QLabel *>(QStringLiteral("signInRequired")));
        QVERIFY(!sectionTitled(tab, u"settings.privacy.optIn.title"));
        // Reads count as well: without a sign-in not even the GET for the preferences may go out.
        QCOMPARE(rig.service.requests().size(), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it, or its meta-object code would be missing at link time.
MURMELA_TEST_MAIN(TestSettingsStylePrivacy)
#include "tst_settingsstyleprivacy.moc"
