#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QList>
#include <QString>
#include <QWidget>

#include "mind/records/ArtifactJob.h"
#include "mind/records/ArtifactRecords.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace murmela {

// The card of a queued or running job: its label, its progress and a cancel button.
class MindStudioGeneratingCardView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindStudioGeneratingCardView(std::function<void()> onCancel, QWidget *parent = nullptr);
    void setJob(const QString &label, int progressPct);
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QPushButton *m_cancel;
};

// The grid of the notebook's artifacts, the job card first while a job runs. Keeps no state; a
// click selects, the context menu shares, saves as a note or deletes.
class MindStudioArtifactGalleryView final : public QWidget
{
    Q_OBJECT

public:
    using WithID = std::function<void(const QString &id)>;
    struct Callbacks
    {
        WithID onSelect;
        WithID onShare;
        WithID onSaveAsNote;
        WithID onDelete;
    };

    explicit MindStudioArtifactGalleryView(Callbacks callbacks, QWidget *parent = nullptr);

    // Cards are at least this wide; as many columns as the gallery's width holds.
    static constexpr int kMinCardWidth = 180;
    static constexpr int kSpacing = 12;
    static int columnsFor(int width);

    // `card` (not owned; may be null) goes first.
    void show(const QList<MindClient::Artifact> &artifacts, const std::optional<QString> &selectedID, QWidget *card);
    QWidget *cardFor(const QString &id) const;
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *artifactCard(const MindClient::Artifact &artifact, bool selected);
    // Lays the cells out anew in `columns` columns, in their order.
    void place(int columns);

    Callbacks m_callbacks;
    QWidget *m_cells;
    QGridLayout *m_grid;
    QList<QPointer<QWidget>> m_placed;
    int m_columns = 0;
};

// The sheet that previews one artifact and offers its actions; only its close button closes it.
class MindStudioPreviewSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> onShare;
        std::function<void()> onSaveAsNote;
        std::function<void()> onDelete;
        // Only for video overviews: a format ("pptx", "pdf", "mp4") and whether music is wanted.
        std::function<void(const QString &format, bool music)> onExportSlides;
    };

    MindStudioPreviewSheet(
        const MindClient::Artifact &artifact, QWidget *preview, Actions actions, QWidget *parent = nullptr);

    void setBusy(bool busy);
    QString artifactID() const { return m_artifactID; }
    void reject() override;

private:
    QString m_artifactID;
    QWidget *m_body;
    QWidget *m_toolbar;
};

} // namespace murmela
