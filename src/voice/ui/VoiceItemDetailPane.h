#pragma once

#include <QList>
#include <QScrollArea>

#include "storage/VoiceRecords.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace murmela {

class FlowActions;
class ShownPage;
class VoiceLibraryViewModel;
class VoiceWaveformView;

// The right column of the voice library window: the selected item's player, its text with the
// raw/polished switch, its actions, its last translation and the last message. Space, Left and
// Right drive the player while it has the focus.
class VoiceItemDetailPane final : public QScrollArea
{
    Q_OBJECT

public:
    explicit VoiceItemDetailPane(VoiceLibraryViewModel &vm, QWidget *parent = nullptr);

    // Shows the view model's state.
    void refresh();
    void retranslate();

    // For tests and screenshots.
    bool showsPlaceholder() const;
    bool showsPlayerControls() const;
    QLabel *textLabel() const { return m_text; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *translationBox() const { return m_translationBox; }
    QComboBox *versionsBox() const { return m_versions; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *actionButton(const QString &key) const;
    QToolButton *rateButton() const { return m_rate; }
    QSlider *slider() const { return m_slider; }
    VoiceWaveformView *waveform() const { return m_waveform; }
    FlowActions *actions() const { return m_actions; }

Q_SIGNALS:
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPushButton *addAction(const char *key);
    void buildTranslateMenu();
    // Reads the item's versions again when the item or its text changed.
    void refreshVersions(const VoiceItem &item);

    VoiceLibraryViewModel &m_vm;
    ShownPage *m_pages = nullptr;
    QLabel *m_placeholder = nullptr;
    VoiceWaveformView *m_waveform = nullptr;
    QLabel *m_audioMissing = nullptr;
    QWidget *m_controls = nullptr;
    QToolButton *m_play = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_time = nullptr;
    QToolButton *m_rate = nullptr;
    QPushButton *m_polishedTab = nullptr;
    QPushButton *m_rawTab = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_actionsTitle = nullptr;
    FlowActions *m_actions = nullptr;
    QList<std::pair<QString, QPushButton *>> m_actionButtons;
    QPushButton *m_translate = nullptr;
    QWidget *m_translationBox = nullptr;
    QLabel *m_translationCaption = nullptr;
    QLabel *m_translation = nullptr;
    QWidget *m_versionsRow = nullptr;
    QLabel *m_versionsTitle = nullptr;
    QComboBox *m_versions = nullptr;
    QPushButton *m_restore = nullptr;
    QString m_versionsOf; // the item whose versions the list shows (empty: build it again)
    QList<VoiceTranscriptVersion> m_shownVersions;
    QLabel *m_message = nullptr;
    bool m_sliding = false;
};

} // namespace murmela
