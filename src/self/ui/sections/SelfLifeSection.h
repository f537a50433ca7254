#pragma once

#include <functional>
#include <optional>

#include <QGroupBox>
#include <QList>

#include "self/records/SelfLifeRecords.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The assistant's life memory: whether it is on, what it may read, its sources and last sync
// run, the people, projects and goals it recognised; a sync run, the knowledge graph and Mind.
// Each switch edit shows at once and goes to the service as a one-key patch; the patches go one
// at a time, so an older answer never overturns a newer edit. Reloads on "murmela.focusSelfLife".
class SelfLifeSection final : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr const char *kFocusNotification = "murmela.focusSelfLife";
    static constexpr int kShownItems = 5;

    enum class Switch { enabled, syncNotes, syncHistory };

    struct Actions
    {
        std::function<void()> openGraph;
        std::function<void()> openMind;
    };

    SelfLifeSection(SelfSessionProvider session, Actions actions, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> runSync();
    // The user flipped `which` to `on`: shown at once, then saved.
    void editSwitch(Switch which, bool on);
    // What the switch shows of the loaded status (off while none is loaded).
    bool switchOn(Switch which) const;

    std::optional<SelfClient::LifeStatus> life() const { return m_life; }
    std::optional<QString> error() const { return m_error; }
    bool busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> savePatches();
    static void apply(SelfClient::LifeStatus &life, const SelfClient::LifePatch &patch);
    void refresh();
    void fillLists();

    SelfSessionProvider m_session;
    Actions m_actions;
    std::optional<SelfClient::LifeStatus> m_life;
    bool m_busy = false;
    int m_loadsInFlight = 0;
    std::optional<QString> m_error;
    QList<SelfClient::LifePatch> m_patches;
    bool m_saving = false;
    QLabel *m_errorLine;
    QProgressBar *m_progress;
    QCheckBox *m_enabled;
    QWidget *m_details;
    QCheckBox *m_syncNotes;
    QCheckBox *m_syncHistory;
    QLabel *m_sources;
    QLabel *m_lastSync;
    QPushButton *m_syncButton;
    QPushButton *m_openGraph;
    QPushButton *m_openMind;
    QWidget *m_lists;
    QVBoxLayout *m_listRows;
};

} // namespace murmela
