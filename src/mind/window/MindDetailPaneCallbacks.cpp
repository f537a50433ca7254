// The panes' callbacks record, each field bound to one operation of the window's model.
#include "mind/window/MindDetailPaneCallbacks.h"

#include <QPointer>

#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

// Runs `operation` on the model while it lives. The arguments live in this frame, not in the
// record's function object, which may go while the operation runs.
template <typename... Parameters, typename... Arguments>
QCoro::Task<void> runOn(QPointer<MindWindowModel> model, QCoro::Task<void> (MindWindowModel::*operation)(Parameters...),
    Arguments... arguments)
{
    if (model)
        co_await (model.data()->*operation)(std::move(arguments)...);
}

} // namespace

MindDetailPaneCallbacks MindWindowModel::mindDetailCallbacks()
{
    using M = MindWindowModel;
    const QPointer<M> model(this);
    MindDetailPaneCallbacks callbacks;
    callbacks.loadDetail = [model](QString id) { return runOn(model, &M::loadDetail, std::move(id)); };
    callbacks.reload = [model] { return runOn(model, &M::reload); };
    callbacks.createNotebook = [model] { return runOn(model, &M::createNotebookFromLibrary); };
    callbacks.deleteNotebook = [model](QString id) { return runOn(model, &M::deleteNotebook, std::move(id)); };
    callbacks.renameNotebook
        = [model](MindClient::Notebook notebook) { return runOn(model, &M::renameNotebook, std::move(notebook)); };
    callbacks.reloadLibrary
        = [model](MindLibraryTab tab, QString query, MindLibrarySort sort, std::optional<QString> folderID) {
              return runOn(model, &M::reloadLibrary, tab, std::move(query), sort, std::move(folderID));
          };
    callbacks.addSource = [model](QString id) { return runOn(model, &M::addSource, std::move(id)); };
    callbacks.refreshSource
        = [model](MindClient::Source source) { return runOn(model, &M::refreshSource, std::move(source)); };
    callbacks.retrySource
        = [model](MindClient::Source source) { return runOn(model, &M::retryFailedSource, std::move(source)); };
    callbacks.showDiff = [model](MindClient::Source source) { return runOn(model, &M::showDiff, std::move(source)); };
    callbacks.fetchWebSnapshot
        = [model](MindClient::Source source) { return runOn(model, &M::fetchWebSnapshot, std::move(source)); };
    // exportChat: bound by the view, whose save panel offers the file (MindView::mindDetailCallbacks).
    // A pane's search never ingests by itself, passes no marketplace addresses and asks nothing again.
    callbacks.findSourcesFromChat = [model](QString id) {
        return runOn(model, &M::findSourcesFromChat, std::move(id), false, std::optional<QStringList>(),
            std::optional<QString>());
    };
    callbacks.ingestResearchHits = [model](QString id) { return runOn(model, &M::ingestResearchHits, std::move(id)); };
    // A pane's send is a plain send of the chat input, the automatic research allowed.
    callbacks.sendChat
        = [model](QString id) { return runOn(model, &M::sendChat, std::move(id), std::optional<QString>(), false); };
    callbacks.toggleVoiceInput = [model] { return runOn(model, &M::toggleVoiceInput); };
    callbacks.openMarketplacePasteSheet = [model] {
        if (model)
            model->openMarketplacePasteSheet();
    };
    callbacks.patchNotebookCover = [model](QString id, std::optional<QString> url, std::optional<QString> status) {
        if (model)
            model->patchNotebookCover(id, url, status);
    };
    callbacks.pollNotebookCover = [model](QString id) { return runOn(model, &M::pollNotebookCover, std::move(id)); };
    callbacks.regenerateNotebookCover
        = [model](QString id) { return runOn(model, &M::regenerateNotebookCover, std::move(id)); };
    callbacks.resetNotebookCover = [model](QString id) { return runOn(model, &M::resetNotebookCover, std::move(id)); };
    callbacks.uploadNotebookCover = [model](QString id, QString filePath) {
        return runOn(model, &M::uploadNotebookCover, std::move(id), std::move(filePath));
    };
    return callbacks;
}

} // namespace murmela
