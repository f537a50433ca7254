/*
 * Checks that the wheel changes a slider, spin box or combo box in a scrolling page only while
 * that control has the focus, and otherwise scrolls the page. The guard is installed once, before
 * the first test. Page builds the controls, wheelDown() sends one wheel step, and the tests
 * compare the control's value with the scroll bar's position.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/ui/ScrollWheelGuard.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// A page taller than its window, the three kinds of value control on it.
struct Page
{
    // Owns the whole page: setWidget() and the layout make the content and the controls its
    // descendants, so they are freed with it.
    QScrollArea area;
    QSlider *slider = new QSlider(Qt::Horizontal);
    QSpinBox *spin = new QSpinBox;
    QComboBox *combo = new QComboBox;
    // Holds the focus while the controls have none.
    QLineEdit *field = new QLineEdit;

    Page()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        slider->setRange(0, 100);
        // Values start mid-range (50 of 0 to 100, index 1 of 0 to 2), so a step in either
        // direction shows.
        slider->setValue(50);
        spin->setRange(0, 100);
        spin->setValue(50);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        combo->setCurrentIndex(1);
        layout->addWidget(field);
        layout->addWidget(slider);
        layout->addWidget(spin);
        layout->addWidget(combo);
        // The spacing makes the content far taller than the 200 pixel window, which gives the
        // scroll bar room to move.
        layout->addSpacing(3000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 200);
    }

    QWidget *control(int which) const
    {
        return which == 0 ? static_cast<QWidget *>(slider) : which == 1 ? static_cast<QWidget *>(spin) : combo;
    }

    // For the combo box the value is its current index, so the three kinds compare as integers.
    int value(int which) const
    {
        return which == 0 ? slider->value() : which == 1 ? spin->value() : combo->currentIndex();
    }
};

// Sends one notch towards the user: 120 eighths of a degree, negative for down. Delivery is
// synchronous, so the effect can be read right after the call.
void wheelDown(QWidget *over)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(
        at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

} // namespace

class TestScrollWheelGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ScrollWheelGuard::install(); }

    void theWheelChangesAControlOnlyWhenFocused_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("focused");
        for (int which = 0; which < 3; ++which) {
            const char *name = which == 0 ? "slider" : which == 1 ? "spin box" : "combo box";
            QTest::addRow("%s, unfocused", name) << which << false;
            QTest::addRow("%s, focused", name) << which << true;
        }
    }

    void theWheelChangesAControlOnlyWhenFocused()
    {
        QFETCH(int, which);
        QFETCH(bool, focused);
        Page page;
        page.area.show();
        // A widget has the focus only in an active window, so activation comes before setFocus().
        QApplication::setActiveWindow(&page.area);
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        QWidget *control = page.control(which);
        // In the unfocused rows the text field holds the focus, so that no control gets it by
        // default.
        QWidget *holder = focused ? control : page.field;
        holder->setFocus();
        QTRY_VERIFY(holder->hasFocus());
        const int before = page.value(which);

        wheelDown(control);

        QScrollBar *bar = page.area.verticalScrollBar();
        if (focused) {
            // Just a difference is required, because directions vary: a step down lowers the spin
            // box from 50 but moves the combo box from index 1 to 2.
            QVERIFY(page.value(which) != before);
            QCOMPARE(bar->value(), 0);
        } else {
            QCOMPARE(page.value(which), before);
            QVERIFY(bar->value() > 0);
            QVERIFY(!control->hasFocus());
        }
    }

    // A control in a scrolling page is focused by a click or Tab, never by the wheel passing over.
    void controlsInAPageTakeNoFocusFromTheWheel()
    {
        Page page;
        page.area.show();
        for (int which = 0; which < 3; ++which) {
            QVERIFY(ScrollWheelGuard::guards(page.control(which)));
            QVERIFY(page.control(which)->focusPolicy() != Qt::WheelFocus);
        }
        // The page's own scroll bar must stay unguarded, although it shares a base class with the
        // slider.
        QVERIFY(!ScrollWheelGuard::guards(page.area.verticalScrollBar()));
        // Outside a scroll area there is no page to scroll, so a spin box keeps Qt's default focus
        // policy.
        QSpinBox alone;
        alone.show();
        QVERIFY(!ScrollWheelGuard::guards(&alone));
        QCOMPARE(alone.focusPolicy(), Qt::WheelFocus);
    }
};

MURMELA_TEST_MAIN(TestScrollWheelGuard)
#include "tst_scrollwheelguard.moc"
