#pragma once

#include <optional>

#include <QWidget>

#include "dictation/hud/HUDQuickActions.h"
#include "dictation/hud/ui/HUDMenuBlocks.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class RecordingHUDModel;

// The quick menu in its panel above the HUD. Between dictations a bar of action orbs; while a
// dictation records, a panel with the status pill, microphone and language row, search field,
// live preview and the sectioned tiles; while it transcribes or shows a result, the pill, the
// preview and a hint. Follows the model after each batch of its writes. Main thread.
class RecordingHUDHoverMenu final : public QWidget
{
    Q_OBJECT

public:
    enum class IdleStyle { Plain, Tiles };
    enum class Face { IdleBar, Recording, Transcribing, EmptyShell };

    RecordingHUDHoverMenu(RecordingHUDModel &model, IdleStyle idleStyle, QWidget *parent = nullptr);

    /// The face the model asks for.
    static Face faceFor(const RecordingHUDModel &model);
    Face face() const { return m_face; }
    QString searchQuery() const;
    void setSearchQuery(const QString &query);
    std::optional<QString> focusedActionID() const { return m_focusedActionID; }
    /// The tiles shown, in the order focus runs through them.
    QStringList visibleActionIDs() const { return HUDQuickActions::ids(m_visible); }
    /// The status pill's first line for the model's phase.
    QString statusLine() const;
    HUDMenuTheme theme() const;
    /// Rebuilds from the model now rather than after the current batch of writes.
    void refresh();

    bool increasedContrast = false;
    bool reduceTransparency = false;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onModelChanged();
    void rebuildIdleBar();
    void rebuildSections();
    void syncPanel();
    void seedFocus();
    void applyFocus();
    QWidget *makeSections(const QList<HUDQuickSection> &sections);
    void fillLanguageMenu();
    QColor phaseColor() const;

    RecordingHUDModel &m_model;
    IdleStyle m_idleStyle;
    Face m_face = Face::IdleBar;
    bool m_posted = false;
    bool m_stale = false; // the model changed while the menu was hidden
    quint64 m_collapseGeneration = 0;
    bool m_showWand = false;
    QString m_idleSignature;
    QString m_sectionsSignature;
    QList<HUDQuickAction> m_visible;
    std::optional<QString> m_focusedActionID;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_idleBar = nullptr;
    QWidget *m_panel = nullptr;
    StatusPill *m_pill = nullptr;
    QWidget *m_meta = nullptr;
    QLabel *m_microphone = nullptr;
    QToolButton *m_languages = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_sectionsHost = nullptr;
    QWidget *m_sections = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace murmela
