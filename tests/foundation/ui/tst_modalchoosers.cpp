#include <functional>

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "foundation/ui/ModalChoosers.h"
#include "foundation/ui/OwnedModal.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Runs a chooser on `parent`; true when it answered as for a cancel.
struct Run
{
    std::function<bool(QWidget *parent)> call;
    bool operator()(QWidget *parent) const { return call(parent); }
};

} // namespace

Q_DECLARE_METATYPE(Run)

class TestModalChoosers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The parent deleted while the chooser runs (a page switch, a rebuilt list): the chooser goes
    // with it, once, and answers nothing.
    void aParentDeletedUnderTheChooserFreesItOnce_data()
    {
        QTest::addColumn<Run>("run");
        QTest::newRow("colour") << Run {
            [](QWidget *parent) { return !ModalChoosers::color(parent, QColor(255, 0, 0), QStringLiteral("Colour")); }};
        QTest::newRow("file to open") << Run {[](QWidget *parent) {
            return ModalChoosers::openFileName(parent, QStringLiteral("Open"), QString(), QString()).isEmpty();
        }};
        QTest::newRow("files to open") << Run {[](QWidget *parent) {
            return ModalChoosers::openFileNames(parent, QStringLiteral("Open"), QString(), QString()).isEmpty();
        }};
        QTest::newRow("file to save") << Run {[](QWidget *parent) {
            return ModalChoosers::saveFileName(parent, QStringLiteral("Save"), QStringLiteral("a.txt")).isEmpty();
        }};
        QTest::newRow("menu") << Run {[](QWidget *parent) {
            OwnedModal<QMenu> menu(parent);
            menu->addAction(QStringLiteral("Remove"));
            return !menu->exec(QPoint(10, 10)) && !menu.alive();
        }};
        QTest::newRow("question") << Run {[](QWidget *parent) {
            OwnedModal<QMessageBox> box(
                QMessageBox::Warning, QStringLiteral("Delete"), QStringLiteral("Sure?"), QMessageBox::Ok, parent);
            box->exec();
            return !box.alive();
        }};
    }
    void aParentDeletedUnderTheChooserFreesItOnce()
    {
        QFETCH(Run, run);
        QPointer<QWidget> parent = new QWidget;
        parent->resize(200, 200);
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent.data()));
        // Fires inside the chooser's own loop.
        QTimer::singleShot(0, parent.data(), [parent] { delete parent.data(); });
        QVERIFY(run(parent.data()));
        QVERIFY(parent.isNull());
    }

    // With its parent alive, a chooser closed by the user is deleted when it goes out of scope.
    void aChooserLeftIsDeletedWithItsScope()
    {
        QWidget parent;
        QPointer<QMenu> seen;
        {
            OwnedModal<QMenu> menu(&parent);
            seen = menu.get();
            menu->addAction(QStringLiteral("Remove"));
            QTimer::singleShot(0, menu.get(), [&seen] { seen->close(); });
            QVERIFY(!menu->exec(QPoint(10, 10)));
            QVERIFY(menu.alive());
        }
        QVERIFY(seen.isNull());
        QVERIFY(parent.findChildren<QMenu *>().isEmpty());
    }
};

MURMELA_TEST_MAIN(TestModalChoosers)
#include "tst_modalchoosers.moc"
