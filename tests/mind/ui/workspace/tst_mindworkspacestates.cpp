#include <QtTest>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/TextContrast.h"
#include "mind/style/MindPersonaStore.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/studio/MindStudioTileGrid.h"
#include "mind/ui/studio/MindStudioView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The controls of `root` that show but lie, even in part, outside a widget they sit in (up to
// the scroll area that holds them, whose content may scroll), or narrower than their least size.
QStringList cutControls(QWidget *root)
{
    QStringList cut;
    QList<QWidget *> controls;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // A field's own clear button is the field's to place.
        if ((qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w->parentWidget()))
            || qobject_cast<QLineEdit *>(w))
            controls.append(w);
        // A text on one line shows whole or says where it is cut itself.
        else if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty())
            controls.append(w);
    }
    for (QWidget *control : std::as_const(controls)) {
        if (!control->isVisibleTo(root) || control->width() <= 0)
            continue;
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                             : control->objectName();
        // A least width the control sets itself (a caption that wraps) or its style caps (a round
        // button) is its size, not a cut.
        const int least = control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
        if (control->width() < std::min(least, control->maximumWidth()) - 1)
            cut.append(name + u" narrower than it needs (%1 < %2) in "_s.arg(control->width()).arg(least)
                + control->parentWidget()->objectName());
        QRect rect = control->rect();
        QWidget *child = control;
        for (QWidget *parent = control->parentWidget(); parent && child != root; parent = parent->parentWidget()) {
            rect.translate(child->pos());
            auto *area = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
            if (qobject_cast<QAbstractScrollArea *>(parent))
                break;
            if (area) {
                // A scroll area scrolls only the ways its bars may show: the other way its
                // content has to fit.
                const QRect view = parent->rect();
                if ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        && (rect.left() < view.left() || rect.right() > view.right()))
                    || (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        && (rect.top() < view.top() || rect.bottom() > view.bottom())))
                    cut.append(name + u" cut by "_s + area->objectName()
                        + QString::fromLatin1(area->metaObject()->className()));
                break;
            }
            if (!parent->rect().contains(rect)) {
                cut.append(name + u" cut by "_s + parent->objectName()
                    + QString::fromLatin1(parent->metaObject()->className())
                    + u" (%1,%2 %3x%4 in %5x%6)"_s.arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(parent->width())
                          .arg(parent->height()));
                break;
            }
            child = parent;
        }
    }
    return cut;
}

} // namespace

class TestMindWorkspaceStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Offline, a notebook without an offline copy looked empty ("0 sources", "No sources yet", a
    // raw "Connection refused"): it says it cannot be had until the service answers. With a copy
    // it shows, and nothing can be generated from it.
    void anOfflineNotebookSaysWhatItCanShow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("lockAnswers");
        QTest::newRow("with an offline copy") << u"A"_s << true << true;
        QTest::newRow("without a copy") << u"B"_s << false << true;
        QTest::newRow("never opened here") << u"C"_s << false << false;
    }

    void anOfflineNotebookSaysWhatItCanShow()
    {
        QFETCH(QString, id);
        QFETCH(bool, copy);
        QFETCH(bool, lockAnswers);
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s, u"B"_s, u"C"_s});
        if (copy) {
            MindClient::Source kept;
            kept.id = id + u"1"_s;
            kept.notebook_id = id;
            kept.title = kept.id;
            kept.type = u"text"_s;
            kept.status = u"ready"_s;
            rig.cache->save(id, {kept}, {});
        }
        const QString path = u"/v1/mind/notebooks/"_s + id;
        rig.fake.setHandler("GET", path, [](const RecordedRequest &) { return FakeResponse::hungUp(); });
        rig.fake.setHandler("GET", path + u"/chat"_s, [](const RecordedRequest &) { return FakeResponse::hungUp(); });
        if (!lockAnswers)
            rig.fake.setHandler(
                "GET", path + u"/lock"_s, [](const RecordedRequest &) { return FakeResponse::hungUp(); });
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1440, 900);
        view.show();
        QTRY_COMPARE(view.model()->notebooks().size(), 3);
        view.model()->selectNotebook(id);
        MindNotebookWorkspacePane *workspace = view.router()->workspace();
        auto *page = workspace->findChild<QWidget *>(u"mind-workspace-unavailable"_s);
        QVERIFY(page);
        if (copy) {
            QTRY_VERIFY(view.model()->showingOffline());
            QVERIFY(!page->isVisible());
            QVERIFY(workspace->findChild<QWidget *>(u"mind-offline-banner"_s)->isVisible());
            QTRY_VERIFY(workspace->studio());
            QTRY_VERIFY(workspace->studio()->findChild<MindStudioTileGridView *>());
            QVERIFY(!workspace->studio()->canGenerate());
            return;
        }
        QTRY_VERIFY(view.model()->notebookUnavailable());
        QTRY_VERIFY(page->isVisible());
        const QString text = workspace->findChild<QLabel *>(u"mind-workspace-unavailable-text"_s)->text();
        // The service read the request and let the connection go: no answer, not out of reach.
        QVERIFY2(text.startsWith(AppLanguageStore::shared().t(u"mind.error.noAnswer")), qPrintable(text));
        QVERIFY(text.contains(AppLanguageStore::shared().t(u"mind.window.notebookUnavailable")));
        // Nothing of an empty notebook shows, nor a locked one.
        for (const QString &hidden : {u"mind-workspace-error"_s, u"mind-workspace-locked"_s})
            QVERIFY2(!workspace->findChild<QWidget *>(hidden)->isVisible(), qPrintable(hidden));
        // Back online, its retry opens it.
        rig.library({u"A"_s, u"B"_s, u"C"_s});
        rig.fake.setHandler("GET", path, [id](const RecordedRequest &) {
            QJsonObject detail = MindWindowRig::notebook(id);
            detail.insert(u"sources"_s, QJsonArray {MindWindowRig::source(id, id + u"1"_s)});
            return FakeResponse::json(200, detail);
        });
        rig.fake.setHandler("GET", path + u"/chat"_s, [](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}});
        });
        rig.fake.setHandler("GET", path + u"/lock"_s, [id](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, id}, {u"locked"_s, false}});
        });
        workspace->findChild<QPushButton *>(u"mind-workspace-unavailable-retry"_s)->click();
        QTRY_COMPARE(view.model()->sources().size(), 1);
        QVERIFY(!view.model()->notebookUnavailable());
        QTRY_VERIFY(!page->isVisible());
    }

    // A notebook whose id no request can carry (".." from the service) asks nothing and says it
    // can never open, with nothing to try again.
    void aNotebookWithAnUnusableIdSaysItNeverOpens()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s, u".."_s});
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1440, 900);
        view.show();
        QTRY_COMPARE(view.model()->notebooks().size(), 2);
        const int requests = int(rig.fake.requests().size());
        view.model()->selectNotebook(u".."_s);
        MindNotebookWorkspacePane *workspace = view.router()->workspace();
        QTRY_VERIFY(workspace->findChild<QWidget *>(u"mind-workspace-unavailable"_s)->isVisible());
        QVERIFY(view.model()->notebookUnusable());
        QCOMPARE(workspace->findChild<QLabel *>(u"mind-workspace-unavailable-text"_s)->text(),
            AppLanguageStore::shared().t(u"mind.window.notebookUnusable"));
        QVERIFY(!workspace->findChild<QPushButton *>(u"mind-workspace-unavailable-retry"_s)->isVisible());
        QVERIFY(!view.model()->errorMessage());
        QCOMPARE(int(rig.fake.requests().size()), requests);
        view.model()->selectNotebook(u"A"_s);
        QVERIFY(!view.model()->notebookUnusable());
    }

    // Every control of the library and of an open notebook, at the window's least size and at a
    // common one, with names as long as users give them, is inside the pane it sits in and as wide
    // as it needs, or in a pane that scrolls that way.
    void everyControlFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("longNames");
        QTest::newRow("least size") << QSize() << false;
        QTest::newRow("least size, long names") << QSize() << true;
        QTest::newRow("1440x900, long names") << QSize(1440, 900) << true;
    }

    void everyControlFits()
    {
        QFETCH(QSize, size);
        QFETCH(bool, longNames);
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        if (longNames) {
            // A title of 301 characters, a source's long name, and personas named at length.
            QJsonObject detail = MindWindowRig::notebook(u"A"_s);
            detail.insert(u"title"_s, QString(301, u'W'));
            QJsonObject source = MindWindowRig::source(u"A"_s, u"A1"_s);
            source.insert(u"title"_s, u"Quarterly report of the northern region with every appendix.pdf"_s);
            detail.insert(u"sources"_s, QJsonArray {source, MindWindowRig::source(u"A"_s, u"A2"_s, u"processing"_s)});
            rig.fake.setHandler("GET", u"/v1/mind/notebooks/A"_s,
                [detail](const RecordedRequest &) { return FakeResponse::json(200, detail); });
            QJsonObject listed = MindWindowRig::notebook(u"A"_s);
            listed.insert(u"title"_s, detail.value(u"title"_s));
            rig.fake.setHandler("GET", u"/v1/mind/notebooks"_s, [listed](const RecordedRequest &) {
                return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {listed}}});
            });
            MindPersonaStore personas;
            for (const MindPersona &persona : personas.personas()) {
                MindPersona renamed = persona;
                renamed.name = persona.name + u" who reads every source twice"_s;
                personas.upsert(renamed);
            }
        }
        MindView view(new MindWindowModel(rig.stores()));
        const QSize wanted = size.isValid() ? size : view.minimumSize();
        view.resize(wanted);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->notebooks().size(), 1);
        QTest::qWait(0);
        QWidget *home = view.router()->libraryHome();
        QVERIFY2(cutControls(home).isEmpty(), qPrintable(cutControls(home).join(u'\n')));
        view.model()->selectNotebook(u"A"_s);
        QTRY_VERIFY(!view.model()->sources().isEmpty());
        QTRY_VERIFY(view.router()->workspace()->studio());
        QTRY_VERIFY(!view.router()->workspace()->refreshPending());
        QWidget *workspace = view.router()->workspace();
        // Quick add's buttons show once it is open.
        workspace->findChild<QToolButton *>(u"mind-sources-quick-add"_s)->setChecked(true);
        QTest::qWait(0);
        // Nothing long makes the window wider than it was made.
        QCOMPARE(view.size(), wanted);
        // The layouts settle over a few turns, each pane after the one it stands in.
        QTRY_VERIFY2(cutControls(workspace).isEmpty(), qPrintable(cutControls(workspace).join(u'\n')));
    }

    // A sheet opened over the dark Mind window is a window of its own, which took the desktop's
    // light palette: the studio's preview stood light over the dark window.
    void aSheetTakesTheWindowsLook()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        rig.fake.setHandler("GET", u"/v1/mind/notebooks/A/artifacts"_s, [](const RecordedRequest &) {
            return FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"id"_s, u"a1"_s}, {u"notebook_id"_s, u"A"_s}, {u"type"_s, u"briefing"_s},
                        {u"title"_s, u"Launch briefing"_s}, {u"body_text"_s, u"The beta opens in March."_s},
                        {u"created_at"_s, u"2026-12-18T10:00:00Z"_s}}}}});
        });
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1440, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->notebooks().size(), 1);
        view.model()->selectNotebook(u"A"_s);
        QTRY_VERIFY(view.router()->workspace()->studio());
        MindStudioView *studio = view.router()->workspace()->studio();
        QTRY_COMPARE(studio->artifacts().size(), 1);
        const QColor window = view.palette().color(QPalette::Window);
        QVERIFY(window.lightnessF() < 0.5);
        studio->select(u"a1"_s);
        QWidget *sheet = studio->previewSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->palette().color(QPalette::Window), window);
        const QList<TextContrast::Finding> low = TextContrast::below(*sheet);
        QStringList found;
        for (const TextContrast::Finding &finding : low)
            found.append(TextContrast::describe(finding));
        QVERIFY2(low.isEmpty(), qPrintable(found.join(u'\n')));
        sheet->close();
    }

    // A link or file name as a source's title made its row as wide as the name, past the column:
    // long runs get break chances, words of common length none.
    void aLongNameGetsBreakChances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("broken");
        const QString zw(QChar(0x200B));
        QTest::newRow("words") << u"Quarterly report"_s << u"Quarterly report"_s;
        QTest::newRow("a file name") << u"appendix.pdf"_s << u"appendix."_s + zw + u"pdf"_s;
        QTest::newRow("a link") << u"example.org/a?b=c"_s
                                << u"example."_s + zw + u"org/"_s + zw + u"a?"_s + zw + u"b="_s + zw + u"c"_s;
        QTest::newRow("one long word") << u"Donaudampfschifffahrt"_s
                                       << u"Donaudampf"_s + zw + u"schifffahr"_s + zw + u"t"_s;
        // A character beyond the first plane is not split between its halves.
        QTest::newRow("emoji") << u"aaaaaaaaa\U0001F600bb"_s << u"aaaaaaaaa\U0001F600"_s + zw + u"bb"_s;
    }

    void aLongNameGetsBreakChances()
    {
        QFETCH(QString, text);
        QFETCH(QString, broken);
        QCOMPARE(mindBreakableText(text), broken);
    }
};

MURMELA_TEST_MAIN(TestMindWorkspaceStates)
#include "tst_mindworkspacestates.moc"
