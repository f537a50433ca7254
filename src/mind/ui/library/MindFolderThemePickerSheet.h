#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "mind/records/FolderRecords.h"

class QListView;
class QPushButton;

namespace murmela {

class MindCoverLoader;
class MindThemeTileModel;

// The picker of a library folder's theme: the catalogue's tiles, Auto (the service chooses) and
// Regenerate (the service makes a new one). It only shows and reports; its host makes every
// change and says when it is busy.
class MindFolderThemePickerSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(QString themeID)> onPick;
        std::function<void()> onAuto;
        std::function<void()> onRegenerate;
        std::function<void()> onCancel;
    };

    static constexpr int kSide = 440;

    MindFolderThemePickerSheet(const QString &folderName, const QList<MindClient::FolderTheme> &themes,
        std::optional<QString> selectedThemeID, bool busy, Actions actions, QWidget *parent = nullptr);

    // The catalogue arrived or changed; the selection stays the one given when opened.
    void setThemes(const QList<MindClient::FolderTheme> &themes);
    void setBusy(bool busy);
    void setCoverLoader(MindCoverLoader *loader);

    QListView *tiles() const { return m_tiles; }
    QPushButton *autoButton() const { return m_auto; }
    QPushButton *regenerateButton() const { return m_regenerate; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Presses the tile of `themeID` as the user would; nothing while busy or when absent.
    void pickTile(const QString &themeID);

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutTiles();

    Actions m_actions;
    MindThemeTileModel *m_model;
    QListView *m_tiles;
    QPushButton *m_auto;
    QPushButton *m_regenerate;
    QPushButton *m_cancel;
    bool m_busy = false;
};

} // namespace murmela
