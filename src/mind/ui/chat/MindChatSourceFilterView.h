#pragma once

#include <QList>
#include <QWidget>

#include "mind/chat/MindChatPieces.h"
#include "mind/records/SourceRecords.h"

class QMenu;
class QToolButton;

namespace murmela {

// The composer's chip that chooses which ready sources a question may draw on. It edits the
// window's scope map: the host sets the sources, the map and busy, and hears each edit.
class MindChatSourceFilterView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindChatSourceFilterView(QWidget *parent = nullptr);

    void setSources(const QList<MindClient::Source> &sources);
    void setScope(const MindChatSourceScope &scope);
    void setBusy(bool busy);

    QList<MindClient::Source> readySources() const;
    // How many ready sources the map includes (a missing id counts as included).
    int selectedCount() const;
    // Some but not all ready sources are chosen: only then does a question go narrower.
    bool narrowed() const;
    QString triggerLabel() const;
    // Every ready source in (true) or out (false); other sources' entries stay as they are.
    void setAll(bool checked);
    // One source in or out.
    void setIncluded(const QString &sourceID, bool included);
    // Whether the toggle of `source` shows it in: its entry, else whether it is ready.
    bool included(const MindClient::Source &source) const;

    QToolButton *chip() const { return m_chip; }
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void scopeEdited(const MindChatSourceScope &scope);

private:
    void refresh();
    void fillMenu();

    QList<MindClient::Source> m_sources;
    MindChatSourceScope m_scope;
    bool m_busy = false;
    QToolButton *m_chip;
    QMenu *m_menu;
};

} // namespace murmela
