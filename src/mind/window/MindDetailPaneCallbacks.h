#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "mind/chat/MindChatExport.h"
#include "mind/records/NotebookRecords.h"
#include "mind/records/SourceRecords.h"

namespace murmela {

// The library's tabs and orders, as the library grid passes them.
enum class MindLibraryTab { All, Mine, Archived, Recommended };
enum class MindLibrarySort { Recent, Title };

// Everything the panes may ask the Mind window to do besides writing their bound fields. Each
// field runs one window operation on the live window state; the asynchronous ones finish when
// the operation has, so its state is visible after the await. An empty field does nothing.
struct MindDetailPaneCallbacks
{
    using Action = std::function<QCoro::Task<void>()>;
    using WithID = std::function<QCoro::Task<void>(QString)>;
    using WithSource = std::function<QCoro::Task<void>(MindClient::Source)>;

    WithID loadDetail;
    Action reload;
    // A blank title becomes the untitled one first.
    Action createNotebook;
    WithID deleteNotebook;
    std::function<QCoro::Task<void>(MindClient::Notebook)> renameNotebook;
    std::function<QCoro::Task<void>(MindLibraryTab, QString, MindLibrarySort, std::optional<QString>)> reloadLibrary;
    WithID addSource;
    WithSource refreshSource;
    WithSource retrySource;
    WithSource showDiff;
    WithSource fetchWebSnapshot;
    std::function<void(MindChatExportFormat)> exportChat;
    // Never ingests by itself, passes no marketplace addresses and re-asks nothing.
    WithID findSourcesFromChat;
    WithID ingestResearchHits;
    // A plain send of the chat input; the coverage-gap flow stays allowed.
    WithID sendChat;
    Action toggleVoiceInput;
    std::function<void()> openMarketplacePasteSheet;
    std::function<void(QString, std::optional<QString>, std::optional<QString>)> patchNotebookCover;
    WithID pollNotebookCover;
    WithID regenerateNotebookCover;
    WithID resetNotebookCover;
    std::function<QCoro::Task<void>(QString, QString)> uploadNotebookCover;
};

} // namespace murmela
