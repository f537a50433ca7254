/*
 * Moves the clipboard view state between the user defaults and the installed library.
 * prepareForNavigation() writes filter, sort order and selection under three keys, and restore()
 * reads the same keys back, so the two must keep to the same text forms. Both end by reporting the
 * clean state. The library is held by a guarded pointer, so saving is skipped once it has been
 * destroyed.
 */
#include "clipboard/ClipboardDraftController.h"

#include "base/UserDefaults.h"
#include "foundation/navigation/DraftDefaults.h"

namespace murmela {

namespace {

const QString kFilterKey = QStringLiteral("clipboard.draft.filter");
const QString kSortKey = QStringLiteral("clipboard.draft.sort");
const QString kSelectedKey = QStringLiteral("clipboard.draft.selectedIDs");

} // namespace

ClipboardDraftController::ClipboardDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Clipboard, registry, parent)
{
}

ClipboardDraftController &ClipboardDraftController::shared()
{
    static ClipboardDraftController instance;
    return instance;
}

void ClipboardDraftController::setLibrary(ClipboardLibraryState *library)
{
    m_library = library;
    if (library)
        restore(*library);
}

void ClipboardDraftController::restore(ClipboardLibraryState &library)
{
    if (const auto stored = draftDefaults::text(kFilterKey)) {
        library.setFilter(filter(*stored));
        library.reload();
    }
    if (const auto stored = draftDefaults::text(kSortKey)) {
        // An unknown stored order leaves the library's own order alone, whereas an unknown filter
        // falls back to all.
        if (const auto order = fromRaw<ClipboardSortOrder>(*stored)) {
            library.setSortOrder(*order);
            library.reload();
        }
    }
    // The selection is applied last, after the reloads for filter and order. An empty stored list
    // leaves the present selection as it is.
    if (const auto ids = draftDefaults::textArray(kSelectedKey); ids && !ids->isEmpty())
        library.setSelectedIDs(QSet<QString>(ids->cbegin(), ids->cend()));
    changeState(DirtyState::clean());
}

NavigationPrepareResult ClipboardDraftController::prepareForNavigation()
{
    // Without a store there is no view state to keep; what was stored before stays.
    if (m_library) {
        UserDefaults &defaults = UserDefaults::shared();
        defaults.setValue(kFilterKey, m_library->filter().id());
        defaults.setValue(kSortKey, toRaw(m_library->sortOrder()));
        const QSet<QString> selected = m_library->selectedIDs();
        // A set has no fixed order, so the stored list may differ between saves; restore() builds
        // a set from it again.
        defaults.setValue(kSelectedKey, QStringList(selected.cbegin(), selected.cend()));
    }
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

ClipboardSidebarFilter ClipboardDraftController::filter(const QString &persisted)
{
    if (persisted == u"all")
        return ClipboardSidebarFilter::all();
    if (persisted == u"pinned")
        return ClipboardSidebarFilter::pinned();
    if (persisted == u"recent")
        return ClipboardSidebarFilter::recentlyUsed();
    if (persisted.startsWith(u"kind:")) {
        // Both prefixes are five characters long, so mid(5) leaves the bare value. A raw value
        // that names no kind drops through to the final return.
        if (const auto kind = fromRaw<ClipboardContentKind>(QStringView(persisted).mid(5)))
            return ClipboardSidebarFilter::contentKind(*kind);
    } else if (persisted.startsWith(u"lang:")) {
        return ClipboardSidebarFilter::language(persisted.mid(5));
    }
    return ClipboardSidebarFilter::all();
}

} // namespace murmela

#include "moc_ClipboardDraftController.cpp"
