/*
 * Opens the capture confirmation dialog for each data row, fills it in as a user would, clicks a
 * button and checks the decision handed to the callback. The dialog is found again among the
 * application's top-level widgets, since present() gives the test nothing to hold. Both its
 * appearance and its disappearance are waited for, which keeps one row's dialog out of the next.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/capture/CaptureConfirmDialog.h"
#include "support/TestMain.h"

using namespace murmela;
using Decision = CaptureRouting::CaptureDecision;

// Lets a decision be stored in a data column and fetched again by QFETCH.
Q_DECLARE_METATYPE(murmela::CaptureRouting::CaptureDecision)

namespace {

// Visibility counts as well as the name, because a closed dialog can stay among the top-level
// widgets until it is deleted. Returns null when none is open, which the test uses to wait for
// closing too.
QMessageBox *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(CaptureConfirmDialog::kObjectName) && widget->isVisible())
            return qobject_cast<QMessageBox *>(widget);
    }
    return nullptr;
}

// Matches on the translated text of the key, so it works in whichever language is set. Null when
// no button carries that text.
QAbstractButton *button(QMessageBox *box, const char16_t *key)
{
    const QString text = AppLanguageStore::shared().t(key);
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestCaptureConfirmDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Cancel answers "not confirmed" whatever the field and the box hold; Save answers the
    // trimmed field and the tick; without a rule there is no box to tick.
    void answersWhatTheUserChose_data()
    {
        QTest::addColumn<bool>("allowDontAsk");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("save");
        QTest::addColumn<Decision>("expected");
        // The title and tick given here are not compared: for a cancelled dialog the test looks at
        // `confirmed` alone.
        QTest::newRow("cancel") << true << u"Mine"_qs << true << false << Decision {false, u"Mine"_qs, true};
        // A title of nothing but spaces trims down to an empty one, and the save still counts as
        // confirmed.
        QTest::newRow("save, spaces") << true << u"   "_qs << false << true << Decision {true, QString(), false};
        QTest::newRow("save, don't ask") << true << u" Trip "_qs << true << true << Decision {true, u"Trip"_qs, true};
        QTest::newRow("no rule") << false << u"T"_qs << false << true << Decision {true, u"T"_qs, false};
    }

    void answersWhatTheUserChose()
    {
        QFETCH(bool, allowDontAsk);
        QFETCH(QString, typed);
        QFETCH(bool, tick);
        QFETCH(bool, save);
        QFETCH(Decision, expected);
        std::optional<Decision> answer;
        int answers = 0;
        CaptureConfirmDialog::present(
            u""_qs, u"rule"_qs, u"plan the trip"_qs, u"plan the trip"_qs, allowDontAsk, [&](Decision decision) {
                answer = decision;
                ++answers;
            });
        QTRY_VERIFY(openDialog());
        QMessageBox *box = openDialog();
        QVERIFY(box->informativeText().contains(u"—"_qs));
        auto *field = box->findChild<QLineEdit *>(u"sourceTitle"_qs);
        QVERIFY(field);
        QCOMPARE(field->text(), u"plan the trip"_qs);
        field->setText(typed);
        auto *dontAsk = box->findChild<QCheckBox *>(u"dontAsk"_qs);
        // The box must be missing, not merely unticked or disabled, when the rule is not allowed.
        QCOMPARE(bool(dontAsk), allowDontAsk);
        if (dontAsk)
            dontAsk->setChecked(tick);
        QAbstractButton *chosen = button(box, save ? u"mind.capture.previewSave" : u"mind.capture.previewCancel");
        QVERIFY(chosen);
        chosen->click();
        // A counter, not a flag: a callback that had already run twice would show as 2 and fail.
        QTRY_COMPARE(answers, 1);
        if (!expected.confirmed)
            QCOMPARE(answer->confirmed, false);
        else
            QCOMPARE(*answer, expected);
        QTRY_VERIFY(!openDialog());
    }
};

MURMELA_TEST_MAIN(TestCaptureConfirmDialog)
#include "tst_captureconfirmdialog.moc"
