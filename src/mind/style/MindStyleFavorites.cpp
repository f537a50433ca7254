/*
 * Keeps one set of hooks through which the style gallery reads and changes favourites and notebook
 * styles. It starts with hooks that hold favourites in memory; install() replaces them and
 * announces the change through MindEnvironmentLookNotifier.
 */
#include "mind/style/MindStyleFavorites.h"

#include "mind/style/MindEnvironmentLook.h"

namespace murmela {

namespace {

MindStyleFavorites sessionFavorites()
{
    // Both lambdas share this list, so it lives as long as any copy of either hook.
    auto kept = std::make_shared<QList<MindReadingStyleId>>();
    MindStyleFavorites hooks;
    hooks.favorites = [kept] { return *kept; };
    hooks.toggleFavorite = [kept](MindReadingStyleId id) {
        if (!kept->removeOne(id))
            kept->append(id);
        MindEnvironmentLookNotifier::shared().announce();
    };
    hooks.notebookScope = [] { return false; };
    hooks.setNotebookStyle = [](const QString &, MindReadingStyleId) {};
    return hooks;
}

MindStyleFavorites &installed()
{
    static MindStyleFavorites hooks = sessionFavorites();
    return hooks;
}

} // namespace

void MindStyleFavorites::install(MindStyleFavorites hooks)
{
    // What is not given keeps to the session: favourites in memory, the global scope.
    const MindStyleFavorites session = sessionFavorites();
    // Reading and toggling must work on the same list, so one without the other replaces both.
    if (!hooks.favorites || !hooks.toggleFavorite) {
        hooks.favorites = session.favorites;
        hooks.toggleFavorite = session.toggleFavorite;
    }
    if (!hooks.notebookScope)
        hooks.notebookScope = session.notebookScope;
    if (!hooks.setNotebookStyle)
        hooks.setNotebookStyle = session.setNotebookStyle;
    installed() = std::move(hooks);
    MindEnvironmentLookNotifier::shared().announce();
}

const MindStyleFavorites &MindStyleFavorites::current()
{
    return installed();
}

QList<MindReadingStyleId> MindStyleFavorites::ordered(const QList<MindReadingStyleId> &favorites)
{
    // Repeated favourites count once: Ink, Ink, Sage gives Ink, Sage, Default, Paper and so on,
    // fourteen entries in all.
    QList<MindReadingStyleId> result;
    for (const MindReadingStyleId id : favorites)
        if (!result.contains(id))
            result.append(id);
    for (const MindReadingStyleId id : MindReadingStyles::allIds)
        if (!result.contains(id))
            result.append(id);
    return result;
}

} // namespace murmela
