#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include "mind/records/FolderRecords.h"
#include "mind/records/NotebookRecords.h"
#include "mind/window/MindDetailPaneCallbacks.h"

class QMimeData;

namespace murmela {

// What the library grid shows of its notebooks: the filtered and sorted list, the cards' meta
// line, icon and stub cover, and the folder levels of the strip and the move sheet.
namespace MindLibrary {

// The notebooks of a tab narrowed by the filter text and put in order; stable for equal keys.
QList<MindClient::Notebook> filtered(
    const QList<MindClient::Notebook> &notebooks, MindLibraryTab tab, const QString &query, MindLibrarySort sort);

// "N sources · M studio items · Today", the activity day counted in local calendar days at `now`.
QString cardMeta(const MindClient::Notebook &notebook, const QDateTime &now);
// The activity text of an ISO 8601 timestamp; empty when it does not read.
QString relativeActivity(const QString &iso, const QDateTime &now);

// The icon, else the first grapheme of the trimmed title, else a notebook emoji.
QString displayIcon(const MindClient::Notebook &notebook);
// The stub cover's hue in [0, 1) of a signed 64-bit hash; the most negative one included.
double stubHue(qint64 hash);
// The stub cover's hue of a title, the same within one run.
double stubHueOfTitle(const QString &title);

// The cover's address when it is an http or https one; none otherwise.
std::optional<QUrl> coverURL(const std::optional<QString> &coverUrl);
// The service is still making the cover, or gave up, in any letter case.
bool coverPending(const MindClient::Notebook &notebook);
bool coverFailed(const MindClient::Notebook &notebook);

bool isRootFolder(const MindClient::NotebookFolder &folder);
QList<MindClient::NotebookFolder> rootFolders(const QList<MindClient::NotebookFolder> &folders);
QList<MindClient::NotebookFolder> childFolders(const QList<MindClient::NotebookFolder> &folders, const QString &id);
// The chips of the folder strip: the roots, or the children of the active folder.
QList<MindClient::NotebookFolder> stripFolders(
    const QList<MindClient::NotebookFolder> &folders, const std::optional<QString> &activeID);
// The folder's trimmed icon (a folder emoji without one), a blank and its name.
QString folderLabel(const MindClient::NotebookFolder &folder);

// One destination of the move sheet; no folder id is the library root.
struct MoveRow
{
    QString label;
    std::optional<QString> folderID;
};
// The root row, then each top-level folder followed by its direct children, indented.
QList<MoveRow> moveRows(const QList<MindClient::NotebookFolder> &folders, const QString &rootLabel);

} // namespace MindLibrary

// The drag payload of a notebook card, JSON in the MIME data.
struct MindNotebookDragPayload
{
    QString notebookID;

    static constexpr const char *kMimeType = "application/json";
    QByteArray toJson() const;
    // None for anything but an object whose "notebookID" is a non-empty string.
    static std::optional<MindNotebookDragPayload> fromJson(const QByteArray &json);
    void writeTo(QMimeData &mime) const;
    static std::optional<MindNotebookDragPayload> readFrom(const QMimeData &mime);
};

} // namespace murmela
