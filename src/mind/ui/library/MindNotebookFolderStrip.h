#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QScrollArea>
#include <QString>

#include "mind/records/FolderRecords.h"

class QHBoxLayout;

namespace murmela {

// The row of folder chips above the notebook grid: the All chip, one chip per folder of the level
// shown, then the create button. It scrolls sideways when the chips are wider than the pane, and
// a notebook card dropped on a chip moves there. It calls no service: its host does, behind the
// callbacks.
class MindNotebookFolderStrip final : public QScrollArea
{
    Q_OBJECT

public:
    // The chips at most; the folders past them are behind a "more" chip.
    static constexpr int kChips = 40;
    // The drop keys: the All chip's and the one outside a drag.
    static constexpr const char *kAllKey = "__all__";
    static constexpr const char *kNoneKey = "__none__";

    struct Callbacks
    {
        std::function<void(std::optional<QString>)> onSelect;
        // The parent of the folder to make: the active folder, none at the top.
        std::function<void(std::optional<QString>)> onCreate;
        // None offers no context menu on the chips.
        std::function<void(const MindClient::NotebookFolder &)> onChangeTheme;
        // None refuses drops.
        std::function<void(std::optional<QString> folderID, QString notebookID)> onDropNotebook;
        // The folders past the chips.
        std::function<void(const QList<MindClient::NotebookFolder> &)> onMore;
    };

    explicit MindNotebookFolderStrip(QWidget *parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Shows the level of `folders` under `activeFolderID` (the roots for none). The chips are made
    // again only when what they show changed.
    void setFolders(const QList<MindClient::NotebookFolder> &folders, const std::optional<QString> &activeFolderID,
        bool busy, const QString &allLabel);
    // The chips, the All chip first, then the folders, "more" and the create button.
    QList<QWidget *> chips() const;
    // The drop key of the chip a drag is over; "__none__" outside a drag. Kept when the chips are made again.
    QString dragOverID() const { return m_dragOver; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuild();
    void setDragOver(const QString &key);
    void applyColors();
    void fitHeight();

    struct Shown
    {
        QList<MindClient::NotebookFolder> visible;
        std::optional<QString> active;
        bool busy = false;
        QString allLabel;
        bool operator==(const Shown &) const = default;
    };
    Callbacks m_callbacks;
    std::optional<Shown> m_shown;
    QString m_dragOver = QString::fromLatin1(kNoneKey);
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
};

} // namespace murmela
