// The Mind window's look: the window in several reading styles, the style gallery under a hover
// preview, the persona editor and the dark window over the light scheme.

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/look/MindEnvironmentPanel.h"
#include "mind/ui/style/MindEnvironmentGallery.h"
#include "mind/ui/style/MindPersonaPicker.h"
#include "mind/ui/style/MindReadingStylePicker.h"
#include "mind/window/MindWindowModel.h"
#include "support/Screenshots.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

bool takeStyleScreenshots(MindWindowStores stores, const QString &folder)
{
    bool ok = true;
    MindReadingStyleStore &styles = MindReadingStyleStore::shared();
    const MindReadingStyleId before = styles.styleId();
    MindView view(new MindWindowModel(stores));
    view.resize(1280, 900);
    view.show();
    ok &= QTest::qWaitFor([&] { return view.model()->notebooks().size() == 5 && !view.model()->loading(); }, 5000);
    view.model()->selectNotebook(u"n1"_s);
    ok &= QTest::qWaitFor([&] { return view.model()->chatMessages().size() == 3 && !view.model()->busy(); }, 5000);
    QTest::qWait(300);
    // The window turns dark with the dark scheme, title bar included.
    if (AppearanceStore::shared().isDark())
        ok &= saveScreenshot(view, folder, u"mind-dark-window"_s);
    for (const MindReadingStyleId id :
        {MindReadingStyleId::Paper, MindReadingStyleId::Navy, MindReadingStyleId::Aurora, MindReadingStyleId::Sepia}) {
        styles.select(id);
        QTest::qWait(100);
        ok &= saveScreenshot(view, folder, u"mind-style-"_s + toRaw(id));
    }

    // The gallery from the workspace's inline picker, with a tile under the pointer.
    styles.select(MindReadingStyleId::Ink);
    auto *picker = view.findChild<MindStyleInlinePickers *>()->stylePicker();
    picker->openGallery();
    MindEnvironmentGallery *gallery = picker->gallery();
    ok &= gallery != nullptr;
    if (gallery) {
        QTest::qWait(100);
        styles.setPreviewStyleId(MindReadingStyleId::Frost);
        QTest::qWait(100);
        ok &= saveScreenshot(*gallery->window(), folder, u"mind-style-gallery"_s);
        ok &= saveScreenshot(view, folder, u"mind-style-preview"_s);
        picker->closeGallery();
    }

    // The look panel as the window's Look button opens it, in the window's own chrome.
    styles.select(MindReadingStyleId::Default);
    view.openEnvironmentPanel();
    QTest::qWait(200);
    ok &= saveScreenshot(*view.environmentPanel(), folder, u"mind-look-panel-window"_s);
    view.environmentPanel()->hide();

    // The persona editor of the active persona.
    auto *personas = view.router()->workspace()->findChild<MindPersonaPicker *>();
    personas->editButton()->click();
    if (MindPersonaEditorSheet *editor = personas->editor()) {
        QTest::qWait(100);
        ok &= saveScreenshot(*editor, folder, u"mind-persona-editor"_s);
        editor->reject();
    } else {
        ok = false;
    }
    styles.select(before);
    return ok;
}
