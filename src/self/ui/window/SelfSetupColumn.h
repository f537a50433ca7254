#pragma once

#include <functional>
#include <map>

#include <QList>
#include <QWidget>

#include "mind/records/ChatRecords.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class MindCitationCardsView;
class SelfErrorBannerView;
class SelfWindowModel;

// The places of the sections that other parts of the application put into the setup column,
// in the column's order. All but the memory search show only once a session is known.
enum class SelfSetupSlot {
    memorySearch,
    insight,
    episodes,
    life,
    lifeScripts,
    persona,
    briefTemplates,
    permissions,
    contextPanel,
    coPilot,
};

// The setup column of the Self window: the blocking banner, the notice lines, the brief, the bio
// with the cloud-sync switch, live mode, the sync status and the companion mode, with a place
// for each section added from elsewhere.
class SelfSetupColumn final : public QWidget
{
    Q_OBJECT

public:
    explicit SelfSetupColumn(SelfWindowModel *model, QWidget *parent = nullptr);

    // Puts `section` (taken over) at its place, replacing what was there.
    void placeSection(SelfSetupSlot slot, QWidget *section);
    QWidget *section(SelfSetupSlot slot) const;
    // Hands the placed sections over (unparented), for a column made anew.
    std::map<SelfSetupSlot, QWidget *> takeSections();
    void setOpenPrivacySettings(std::function<void()> open) { m_openPrivacy = std::move(open); }
    QPlainTextEdit *bioEditor() const { return m_bio; }

private:
    QWidget *slotHost(SelfSetupSlot slot);
    void refresh();

    SelfWindowModel *m_model;
    std::function<void()> m_openPrivacy;
    std::map<SelfSetupSlot, QWidget *> m_hosts;
    SelfErrorBannerView *m_banner;
    QLabel *m_notes;
    QLabel *m_signIn;
    QWidget *m_signedIn;
    QProgressBar *m_loading;
    QGroupBox *m_brief;
    QLabel *m_briefSummary;
    QLabel *m_briefWords;
    MindCitationCardsView *m_briefCitations = nullptr;
    QList<MindClient::Citation> m_shownCitations;
    QPlainTextEdit *m_bio;
    QCheckBox *m_cloudSync;
    QPushButton *m_save;
    QGroupBox *m_live;
    QLabel *m_liveTranscript;
    QLabel *m_liveSummary;
    QPushButton *m_liveButton;
    QGroupBox *m_sync;
    QLabel *m_syncLine;
    QButtonGroup *m_modes;
};

} // namespace murmela
