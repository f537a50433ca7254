#pragma once

#include <optional>

#include <QGroupBox>
#include <QList>

#include "self/episodes/SelfEpisodesCluster.h"
#include "self/ui/sections/SelfSectionSupport.h"

class QComboBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QVBoxLayout;

namespace murmela {

// The user's latest episodes (one page of 30) by day, narrowed to one kind, each deleted after a
// confirmation and only once the service confirmed it. A load that a newer one overtook is
// dropped.
class SelfEpisodesSection final : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 30;
    // The kind choices, "all" first: the id sent and the key of its text.
    static const QList<std::pair<QString, QString>> &kindChoices();

    explicit SelfEpisodesSection(SelfSessionProvider session, QWidget *parent = nullptr);

    static SelfSections::Tint kindTint(const QString &kind);
    // The tag of an episode of `kind`, in the UI language: its kind's text, "Other" for a kind
    // the list does not offer.
    static QString kindTag(const QString &kind);
    // The time of day of an `occurred_at` read as it is, none when it does not read.
    static std::optional<QString> formatTime(const QString &occurredAt);
    static QString clusterHeader(const EpisodeDayCluster &cluster);

    QCoro::Task<void> load();
    QCoro::Task<void> deleteEpisode(QString id);
    void setKindFilter(const QString &kind);
    // Asks to delete the episode `id` (the row's menu entry).
    void requestDelete(const QString &id);

    QList<EpisodeDayCluster> clusters() const { return m_clusters; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> deletingId() const { return m_deletingId; }
    std::optional<QString> pendingDeleteId() const { return m_pendingDeleteId; }
    QMessageBox *deleteConfirm() const { return m_confirm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QWidget *episodeRow(const SelfClient::Episode &episode, QWidget *parent);
    void onConfirmFinished(bool confirmed);

    SelfSessionProvider m_session;
    QList<EpisodeDayCluster> m_clusters;
    std::optional<QString> m_error;
    bool m_loading = true;
    QString m_kindFilter = QStringLiteral("all");
    std::optional<QString> m_deletingId;
    std::optional<QString> m_pendingDeleteId;
    quint64 m_loads = 0;
    QComboBox *m_kinds;
    QProgressBar *m_progress;
    QLabel *m_errorLine;
    QLabel *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listRows;
    QMessageBox *m_confirm = nullptr;
};

} // namespace murmela
