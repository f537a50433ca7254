#include "app/self/SelfMemoryInstall.h"

#include <QDesktopServices>
#include <QPointer>
#include <QVBoxLayout>

#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "app/runtime/ShellRuntime.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "self/ui/memory/MemorySearchView.h"
#include "self/ui/memory/SelfMemorySearchSection.h"
#include "self/ui/window/SelfSetupColumn.h"

namespace murmela {

namespace {

MemorySearchView::Environment environmentOf(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    MemorySearchView::Environment environment;
    environment.session = accountSessionProvider<MemorySearchView::Session>(app);
    environment.openNote = [self](const QString &noteID) {
        if (self && self->shellHooks().openNotes)
            self->shellHooks().openNotes(noteID);
    };
    environment.openSelfSection = [self] {
        if (self)
            NavigationOrchestrator::shared().navigate(NavigationSection::SelfSection);
    };
    environment.hubBase = [self] { return self ? self->configStore().config().hubURL : std::nullopt; };
    environment.openUrl = [self](const QUrl &url) {
        if (self)
            QDesktopServices::openUrl(url);
    };
    return environment;
}

// The memory search in the place of the library's stand-in; shown once a search has ended.
class MindMemoryResults final : public MindMemorySearchPanel
{
public:
    MindMemoryResults(MemorySearchView::Environment environment, QWidget *parent)
        : MindMemorySearchPanel(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 8);
        MemorySearchView::Options options;
        options.onOpenMindNotebook = [this](const QString &notebookID) { Q_EMIT notebookChosen(notebookID); };
        // The Mind window is dark under either desktop scheme.
        options.darkLook = true;
        m_view = new MemorySearchView(std::move(environment), std::move(options), this);
        layout->addWidget(m_view);
        connect(m_view, &MemorySearchView::stateChanged, this, &MindMemorySearchPanel::resultsChanged);
    }

    void setQuery(const QString &query) override { m_view->setQuery(query); }
    bool hasResults() const override { return m_view->searched() || m_view->busy(); }

private:
    MemorySearchView *m_view;
};

} // namespace

void placeSelfMemorySearch(AppDelegate &app, SelfSetupColumn &column)
{
    QPointer<AppDelegate> self(&app);
    // Mind opens as it was left; the hit's notebook is not chosen for it.
    column.placeSection(SelfSetupSlot::memorySearch, new SelfMemorySearchSection(environmentOf(app), [self] {
        if (self)
            NavigationOrchestrator::shared().navigate(NavigationSection::Mind);
    }));
}

MindMemorySearchFactory mindMemorySearchFactory(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    return [self](QWidget *parent) -> MindMemorySearchPanel * {
        if (!self)
            return nullptr;
        return new MindMemoryResults(environmentOf(*self), parent);
    };
}

} // namespace murmela
