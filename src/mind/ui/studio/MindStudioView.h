#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"
#include "mind/records/ArtifactJob.h"
#include "mind/records/ArtifactRecords.h"
#include "mind/studio/MindStudioKinds.h"
#include "mind/ui/studio/MindStudioBindings.h"
#include "mind/ui/studio/MindStudioGallery.h"
#include "mind/ui/studio/MindStudioNoteSheet.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

class MindStudioCancel;
class MindStudioClock;
struct MindStudioDesktop;
class MindStudioTileGridView;
class MindThinkingBoardView;
class MindTutorView;

// The studio of one open notebook, in the workspace's third column: the generation tiles, the
// running job, the thinking board and tutor, the links into the web hub, the gallery of what
// was generated with its preview, and the studio notes. Every action goes to the service; the
// pane keeps only the last list it fetched. Whatever is still running when the pane goes away
// touches nothing of it.
class MindStudioView final : public QWidget
{
    Q_OBJECT

public:
    MindStudioView(QString notebookID, MindStudioBindings bindings,
        std::function<QCoro::Task<void>()> onNoteConverted = {}, QWidget *parent = nullptr);
    ~MindStudioView() override;

    // What the host knows: the notebook's ready sources and whether it shows offline data.
    void setHostState(int readySourceCount, bool showingOffline);
    // Not owned; the system clock and desktop by default.
    void setClock(MindStudioClock *clock) { m_clock = clock; }
    void setDesktop(MindStudioDesktop *desktop) { m_desktop = desktop; }

    QString notebookID() const { return m_notebookID; }
    QList<MindClient::Artifact> artifacts() const { return m_artifacts; }
    std::optional<QString> selectedID() const { return m_selectedID; }
    std::optional<MindClient::ArtifactJob> activeJob() const { return m_activeJob; }
    std::optional<QString> generatingLabel() const { return m_generatingLabel; }
    bool canGenerate() const;
    MindStudioPreviewSheet *previewSheet() const { return m_preview; }
    MindStudioNoteSheet *noteSheet() const { return m_noteSheet; }
    MindStudioTileGridView *tileGrid() const { return m_tiles; }
    MindStudioArtifactGalleryView *gallery() const { return m_gallery; }
    MindThinkingBoardView *thinkingBoard() const { return m_board; }
    MindTutorView *tutor() const { return m_tutor; }

    void generate(const QString &type, const MindStudioGenerateOpts &opts);
    void select(const QString &id);
    QCoro::Task<void> reload();
    QCoro::Task<void> share(QString id);
    QCoro::Task<void> saveAsNote(QString id);
    QCoro::Task<void> deleteArtifact(QString id);
    QCoro::Task<void> createNote();
    QCoro::Task<void> exportSlides(QString id, QString format, bool music);
    QCoro::Task<void> regenSlideAudio(QString id, int slideIndex);
    QCoro::Task<void> cancelStudioJob();
    // The typed body of the preview sheet.
    QWidget *artifactPreview(const MindClient::Artifact &artifact);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void openPreview();
    void openNote(const MindClient::Artifact &note);
    void replaceArtifact(const MindClient::Artifact &artifact);
    void setBusy(bool busy);
    void setError(const std::optional<QString> &message);
    // Gets the session, sets busy, runs `body` and reports what it throws, clears busy; does
    // nothing without a session. Callers pass a named function: g++ 12 destroys the captures of a
    // temporary lambda given to a coroutine twice.
    QCoro::Task<void> action(std::function<QCoro::Task<void>(MindHostSession)> body);

    QString m_notebookID;
    MindStudioBindings m_bindings;
    std::function<QCoro::Task<void>()> m_onNoteConverted;
    int m_readySources = 0;
    bool m_offline = false;
    QList<MindClient::Artifact> m_artifacts;
    std::optional<QString> m_selectedID;
    std::optional<QString> m_generatingLabel;
    std::optional<MindClient::ArtifactJob> m_activeJob;
    std::shared_ptr<MindStudioCancel> m_cancel;
    // Which run may still write here: a cancelled or superseded run writes nothing more.
    quint64 m_runSerial = 0;
    // A list asked for by a show is out: another show does not ask again meanwhile.
    bool m_listingOnShow = false;
    MindStudioClock *m_clock;
    MindStudioDesktop *m_desktop;

    QWidget *m_badge;
    QLabel *m_badgeText;
    QLabel *m_generatingChip;
    QWidget *m_pending;
    QVBoxLayout *m_pendingRows;
    QLabel *m_hint;
    MindStudioTileGridView *m_tiles;
    MindThinkingBoardView *m_board;
    MindTutorView *m_tutor;
    QStackedWidget *m_results;
    MindStudioArtifactGalleryView *m_gallery;
    MindStudioGeneratingCardView *m_card;
    QPushButton *m_addNote;
    QPointer<MindStudioPreviewSheet> m_preview;
    QPointer<MindStudioNoteSheet> m_noteSheet;
    // Notes whose edits a closed sheet could not save: title and body, offered at the next opening.
    QHash<QString, QPair<QString, QString>> m_unsavedNotes;
};

} // namespace murmela
