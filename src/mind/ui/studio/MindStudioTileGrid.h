#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "mind/studio/MindStudioKinds.h"

class QGridLayout;
class QToolButton;

namespace murmela {

// One tile of the generation panel.
struct MindStudioTile
{
    enum class Kind { Direct, Reports, Audio, Video };

    QString id;
    QString icon;
    QString labelKey;
    std::optional<QString> type;
    Kind kind = Kind::Direct;
};

// One entry of a tile's menu: a label key, the kind it generates and its options; an empty key is
// a divider.
struct MindStudioMenuEntry
{
    QString labelKey;
    QString type;
    MindStudioGenerateOpts opts;
};

// The nine tiles of the main grid, in order, and the three of the more-menu.
const QList<MindStudioTile> &mindStudioMainTiles();
const QList<MindStudioTile> &mindStudioMoreTiles();
// The menu a tile opens (empty for a direct tile).
QList<MindStudioMenuEntry> mindStudioTileMenu(const MindStudioTile &tile);

// The generation tiles. Keeps no state: every tile or menu entry hands a kind and options to
// `onGenerate`. `blocked` says which generations wait on a job still running on the service.
class MindStudioTileGridView final : public QWidget
{
    Q_OBJECT

public:
    using Generate = std::function<void(const QString &type, const MindStudioGenerateOpts &opts)>;
    using Blocked = std::function<bool(const QString &type, const MindStudioGenerateOpts &opts)>;

    MindStudioTileGridView(Generate onGenerate, QWidget *parent = nullptr);

    void setState(bool canGenerate, bool busy, Blocked blocked = {});
    QToolButton *tile(const QString &id) const;
    QToolButton *moreMenu() const { return m_more; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeTile(const MindStudioTile &tile);
    void fillMenu(QToolButton *button, const QList<MindStudioMenuEntry> &entries);

    Generate m_onGenerate;
    Blocked m_blocked;
    QList<QToolButton *> m_tiles;
    QToolButton *m_more;
    bool m_canGenerate = false;
};

} // namespace murmela
