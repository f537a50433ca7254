#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::test {

// Answers the open question whether to delete: with its Delete button, or with Cancel.
inline void answerDeletion(QWidget *view, bool confirm)
{
    auto *box = view->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    const QString label = AppLanguageStore::shared().t(confirm ? u"common.delete" : u"common.cancel");
    QAbstractButton *chosen = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == label)
            chosen = button;
    }
    QVERIFY(chosen);
    chosen->click();
    QTRY_VERIFY(!view->findChild<QMessageBox *>());
}

// The menu's action titled with the text of `key`, or nullptr.
inline QAction *menuAction(QMenu *menu, QStringView key)
{
    for (QAction *candidate : menu->actions()) {
        if (candidate->text() == AppLanguageStore::shared().t(key))
            return candidate;
    }
    return nullptr;
}

} // namespace murmela::test
