#include <QAccessible>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "foundation/ui/PickedButton.h"
#include "support/TestMain.h"

using namespace murmela;

// A picker hears every way of choosing one of its buttons: a click, the keyboard, and an assistive
// technology's toggle action, which checks the button without a clicked() (the pickers that listened
// for clicked() kept their old choice for a screen reader's user).
class TestPickedButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWayOfChoosingIsHeard_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("radios");
        for (const bool radios : {false, true}) {
            for (const char *way : {"click", "space", "toggle action"})
                QTest::addRow("%s, %s", radios ? "radio buttons" : "segments", way)
                    << QString::fromLatin1(way) << radios;
        }
    }
    void everyWayOfChoosingIsHeard()
    {
        QFETCH(QString, way);
        QFETCH(bool, radios);
        QWidget host;
        QButtonGroup group;
        QList<QAbstractButton *> buttons;
        for (int id = 0; id < 3; ++id) {
            QAbstractButton *button
                = radios ? static_cast<QAbstractButton *>(new QRadioButton(&host)) : new QPushButton(&host);
            button->setCheckable(true);
            button->setText(QStringLiteral("Choice %1").arg(id));
            button->setGeometry(0, 30 * id, 100, 24);
            group.addButton(button, id);
            buttons.append(button);
        }
        buttons.at(0)->setChecked(true);
        QList<int> picked;
        onPicked(&group, &host, [&picked](int id) { picked.append(id); });
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QAbstractButton *target = buttons.at(2);
        // On a radio button only its mark and its text take a click.
        const QPoint onIt(10, target->height() / 2);
        if (way == QLatin1String("click")) {
            QTest::mouseClick(target, Qt::LeftButton, {}, onIt);
        } else if (way == QLatin1String("space")) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Space);
        } else {
            QAccessibleInterface *access = QAccessible::queryAccessibleInterface(target);
            QVERIFY(access && access->actionInterface());
            QVERIFY(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        QCOMPARE(picked, QList<int> {2});
        QVERIFY(target->isChecked() && !buttons.at(0)->isChecked());

        // The chosen one chosen again changes nothing and is not heard twice.
        QTest::mouseClick(target, Qt::LeftButton, {}, onIt);
        QCOMPARE(picked, QList<int> {2});
    }

    // A lone checkable button over a model's state: each way of pressing it changes the state
    // once; the model setting the check changes nothing.
    void aToggleOverTheModelIsHeardOnce_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"click", "space", "toggle action"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void aToggleOverTheModelIsHeardOnce()
    {
        QFETCH(QString, way);
        QPushButton button(QStringLiteral("Select"));
        button.setCheckable(true);
        bool on = false;
        int changes = 0;
        onCheckedByUser(
            &button, &button, [&on] { return on; },
            [&](bool checked) {
                ++changes;
                on = checked;
            });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        if (way == QLatin1String("click")) {
            QTest::mouseClick(&button, Qt::LeftButton);
        } else if (way == QLatin1String("space")) {
            button.setFocus();
            QTest::keyClick(&button, Qt::Key_Space);
        } else {
            QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&button);
            QVERIFY(access && access->actionInterface());
            access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        QCOMPARE(changes, 1);
        QVERIFY(on);

        // The model turns it off and shows it: no change of the user's.
        on = false;
        button.setChecked(false);
        QCOMPARE(changes, 1);
    }
};

MURMELA_TEST_MAIN(TestPickedButton)
#include "tst_pickedbutton.moc"
