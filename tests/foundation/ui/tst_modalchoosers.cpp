#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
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

// Gives every dialog the palette of the window it opens from as it shows, as a window with a
// look of its own does.
class DialogWearsOpener final : public QObject
{
public:
    explicit DialogWearsOpener(const QPalette &palette)
        : m_palette(palette)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched)) {
            auto *dialog = static_cast<QDialog *>(watched);
            dialog->setAttribute(Qt::WA_WindowPropagation);
            dialog->setPalette(m_palette);
        }
        return false;
    }

private:
    QPalette m_palette;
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

    // Opened from under a style sheet, in a window dark by its own palette over a light desktop
    // (as one that gives each dialog its opener's palette when it shows): the chooser's lists,
    // side panel and fields are dark too, not the desktop's white.
    void aChooserUnderAStyleSheetWearsItsWindowsPalette_data()
    {
        QTest::addColumn<Run>("run");
        QTest::newRow("file to open") << Run {[](QWidget *parent) {
            return ModalChoosers::openFileName(parent, QStringLiteral("Open"), QDir::tempPath(), QString()).isEmpty();
        }};
        QTest::newRow("file to save") << Run {[](QWidget *parent) {
            return ModalChoosers::saveFileName(parent, QStringLiteral("Save"), QStringLiteral("a.txt")).isEmpty();
        }};
        QTest::newRow("colour") << Run {
            [](QWidget *parent) { return !ModalChoosers::color(parent, QColor(255, 0, 0), QStringLiteral("Colour")); }};
    }
    void aChooserUnderAStyleSheetWearsItsWindowsPalette()
    {
        QFETCH(Run, run);
        QPalette dark;
        for (const auto &[role, colour] :
            {std::pair {QPalette::Window, QColor(30, 30, 32)}, {QPalette::Base, QColor(44, 44, 48)},
                {QPalette::Button, QColor(44, 44, 48)}, {QPalette::WindowText, QColor(Qt::white)},
                {QPalette::Text, QColor(Qt::white)}, {QPalette::ButtonText, QColor(Qt::white)}})
            dark.setColor(role, colour);
        QWidget window;
        window.setPalette(dark);
        window.setStyleSheet(QStringLiteral("QLabel, QPushButton { color: white; }"));
        auto *opener = new QWidget(&window);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DialogWearsOpener wears(dark);
        qApp->installEventFilter(&wears);
        QStringList light;
        int seen = 0;
        QTimer::singleShot(0, opener, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (QWidget *ground : dialog->findChildren<QWidget *>()) {
                const bool field = qobject_cast<QLineEdit *>(ground) && !ground->parentWidget()->inherits("QComboBox");
                const bool list = ground->parentWidget() && qobject_cast<QAbstractItemView *>(ground->parentWidget())
                    && ground == static_cast<QAbstractItemView *>(ground->parentWidget())->viewport();
                if (!ground->isVisible() || (!field && !list))
                    continue;
                ++seen;
                const QImage image = ground->grab().toImage();
                const QColor pixel = image.pixelColor(image.width() - 4, image.height() / 2);
                if (pixel.lightnessF() > 0.5)
                    light.append(ground->parentWidget()->objectName() + u' '
                        + QString::fromLatin1(ground->metaObject()->className()) + u' ' + pixel.name());
            }
            dialog->reject();
        });
        QVERIFY(run(opener));
        qApp->removeEventFilter(&wears);
        QVERIFY(seen > 0);
        QVERIFY2(light.isEmpty(), qPrintable(light.join(QStringLiteral(", "))));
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
