#include <QtTest>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/export/MindObsidianExportView.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/window/MindWindowModel.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"
#include "mind/MindZipFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using murmela::test::t;

const QString kExport = u"/v1/mind/notebooks/A/obsidian/export.zip"_s;

QByteArray vaultZip()
{
    return makeZip({{u"n.md"_s, "---\nmurmela_id: n1\n---\nSee [[B]] and [[C|c]]."},
        {u"Guides/g.md"_s, "---\nmurmela_id: n2\n---\nplain"}});
}

} // namespace

// The vault export control asks for a folder, then exports the notebook into its "Murmela Mind"
// folder and sums it up, or says why it could not.
class TestMindVaultExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;

    // Opens notebook A's add-sources sheet and exports from it into a 403; the control's failure
    // shows on the sheet's error line.
    void failExportOnTheSheet(
        MindWindowModel &model, MindView &view, MindObsidianExportView *&control, QLabel *&message)
    {
        model.selectNotebook(u"A"_s);
        // The notebook's detail has landed: its load clears the error line when it ends.
        QTRY_COMPARE(model.sources().size(), 1);
        QTRY_VERIFY(!model.busy());
        model.setShowAddSourcesSheet(true);
        QTRY_VERIFY(view.addSourcesSheet());
        // Among the sheet's integrations; its failure shows on the sheet's error line.
        control = view.addSourcesSheet()->findChild<MindObsidianExportView *>();
        QVERIFY(control);
        QVERIFY(control->isEnabled());
        message = view.addSourcesSheet()->findChild<QLabel *>(u"mind-add-sources-error"_s);
        QVERIFY(message && message->isHidden());
        m_rig->fake.addRoute("GET", kExport, FakeResponse::json(403, QJsonObject {{u"error"_s, u"not yours"_s}}));
        control->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(control->errorMessage().has_value(), 3000);
        QTRY_VERIFY(!message->isHidden());
    }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
    }

    void cleanup() { m_rig.reset(); }

    // Cancel changes nothing; signed out is said and writes nothing; a failure after a success
    // clears the summary, a success after a failure clears the message.
    void exportStates()
    {
        QTemporaryDir vault;
        std::optional<QString> chosen;
        MindObsidianExportView view(u"A"_s);
        view.setFolderChooser([&](QWidget *) { return chosen; });
        QSignalSpy busy(&view, &MindObsidianExportView::busyChanged);

        runTask(view.exportToVault());
        QVERIFY(!view.busy() && !view.errorMessage() && !view.exportSummary());
        QCOMPARE(busy.size(), 0);

        chosen = vault.path();
        m_rig->host.token.reset();
        runTask(view.exportToVault());
        QCOMPARE(view.errorMessage(), std::optional<QString>(t(u"mind.signInRequired")));
        QCOMPARE(busy.size(), 0);
        QCOMPARE(m_rig->fake.count("GET", kExport), 0);
        QVERIFY(QDir(vault.path()).isEmpty());

        m_rig->host.token = u"tok"_s;
        // Answered in turn: an archive, a page that is none, an archive again.
        m_rig->fake.addRoute("GET", kExport, FakeResponse::raw(200, vaultZip(), "application/zip"));
        m_rig->fake.addRoute("GET", kExport, FakeResponse::raw(200, "<html>", "text/html"));
        m_rig->fake.addRoute("GET", kExport, FakeResponse::raw(200, vaultZip(), "application/zip"));
        m_rig->fake.holdResponses();
        auto running = view.exportToVault();
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        QVERIFY(view.busy());
        QVERIFY(!view.button()->isEnabled());
        m_rig->fake.releaseHeld();
        runTask(std::move(running));
        QVERIFY(!view.busy());
        QVERIFY(view.button()->isEnabled());
        QVERIFY(!view.errorMessage());
        const QString destination = QDir(vault.path()).filePath(u"Murmela Mind"_s);
        QCOMPARE(view.exportSummary(),
            std::optional<QString>(AppLanguageStore::fillPlaceholders(
                t(u"mind.obsidian.exportDone"), {u"2"_s, u"2"_s, QDir::toNativeSeparators(destination)})));
        QVERIFY(QFileInfo::exists(destination + u"/Guides/g.md"_s));
        QCOMPARE(m_rig->fake.requests("GET", kExport).first().query.queryItemValue(u"attachments"_s), u"1"_s);
        QCOMPARE(m_rig->fake.requests("GET", kExport).first().header("authorization"), QByteArray("Bearer tok"));
        auto *summary = view.findChild<QLabel *>(u"mind-obsidian-export-summary"_s);
        QVERIFY(!summary->isHidden());

        runTask(view.exportToVault());
        QCOMPARE(view.errorMessage().value_or(QString()), AppLanguageStore::shared().t(u"mind.error.service"));
        QVERIFY(!view.exportSummary());
        QVERIFY(summary->isHidden());
        QVERIFY(!view.busy());

        runTask(view.exportToVault());
        QVERIFY(!view.errorMessage());
        QVERIFY(view.exportSummary());
    }

    // The add-sources sheet of an open notebook holds the control and shows its message.
    void theAddSourcesSheetHoldsTheExport()
    {
        m_rig->library({u"A"_s});
        auto *model = new MindWindowModel(m_rig->stores());
        MindView view(model);
        QTemporaryDir vault;
        view.setVaultFolderChooser([&](QWidget *) { return std::optional<QString>(vault.path()); });
        view.show();
        QTRY_VERIFY(!model->loading() && model->notebooks().size() == 1);
        MindObsidianExportView *control = nullptr;
        QLabel *message = nullptr;
        failExportOnTheSheet(*model, view, control, message);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(message->text(), *control->errorMessage());
        QVERIFY(!model->busy());
        QVERIFY(QDir(vault.path()).isEmpty());
    }

    // The library grid lists the notebooks again when the window opens, once the folders are in.
    // That list landing after the export failed leaves the failure on the sheet.
    void aLibraryListLandingLateKeepsTheExportsMessage()
    {
        const QString folders = u"/v1/mind/notebook-folders"_s;
        const QString notebooks = u"/v1/mind/notebooks"_s;
        m_rig->library({u"A"_s});
        // The grid's list is the second and names a notebook more, so its landing shows.
        m_rig->fake.addRoute("GET", notebooks,
            FakeResponse::json(200,
                QJsonObject {
                    {u"items"_s, QJsonArray {MindWindowRig::notebook(u"A"_s), MindWindowRig::notebook(u"B"_s)}}}));
        // Kept back: the folders' answer, which the grid's list waits for, and that list.
        // Every other answer goes out at once.
        QString last;
        QObject watching;
        connect(&m_rig->fake, &FakeService::requestReceived, &watching,
            [&](const RecordedRequest &request) { last = request.path; });
        connect(&m_rig->fake, &FakeService::responseHeld, &watching, [&] {
            const bool keep = last == folders || (last == notebooks && m_rig->fake.count("GET", notebooks) == 2);
            if (!keep)
                m_rig->fake.releaseHeldFrom(m_rig->fake.heldCount() - 1);
        });
        m_rig->fake.holdResponses();
        auto *model = new MindWindowModel(m_rig->stores());
        MindView view(model);
        QTemporaryDir vault;
        view.setVaultFolderChooser([&](QWidget *) { return std::optional<QString>(vault.path()); });
        view.show();
        QTRY_VERIFY(!model->loading() && model->notebooks().size() == 1);
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        QCOMPARE(m_rig->fake.count("GET", notebooks), 1);
        m_rig->fake.releaseHeldFrom(0);
        QTRY_COMPARE(m_rig->fake.count("GET", notebooks), 2);
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);

        MindObsidianExportView *control = nullptr;
        QLabel *message = nullptr;
        failExportOnTheSheet(*model, view, control, message);
        if (QTest::currentTestFailed())
            return;

        m_rig->fake.releaseHeld();
        QTRY_COMPARE(model->notebooks().size(), 2);
        QVERIFY(!message->isHidden());
        QCOMPARE(message->text(), *control->errorMessage());
        QCOMPARE(model->errorMessage(), control->errorMessage());
    }
};

MURMELA_TEST_MAIN(TestMindVaultExport)
#include "tst_mindvaultexport.moc"
