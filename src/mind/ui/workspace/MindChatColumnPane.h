#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "mind/window/MindDetailPaneCallbacks.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindActionItemExtractor;
class MindWindowModel;

// The chat column of an open notebook: the header with its research, help, settings and export
// controls, the learning bar with the answer personas, the empty hero, the place of the message
// list and composer (`setChatBody`), the cards that follow an answer, the latest answer's action
// items and the disclaimer.
class MindChatColumnPane final : public QWidget
{
    Q_OBJECT

public:
    // The pipeline the answer's steps are shown against.
    static QStringList pipeline();

    MindChatColumnPane(MindWindowModel *model, MindDetailPaneCallbacks callbacks, QWidget *parent = nullptr);

    // Puts the message list and composer in their place, taking `body`; the previous one goes.
    void setChatBody(QWidget *body);
    QWidget *chatBody() const { return m_body; }
    // The row of chat personas under the header, taking `row`.
    void setPersonaRow(QWidget *row);

    void refresh(const QString &notebookID, const QString &notebookTitle, const QString &notebookCreatedAt);
    // The object names of the column's optional items on screen, top to bottom.
    QStringList shownItems() const;
    bool learningChromeShown() const { return m_showLearningChrome; }

Q_SIGNALS:
    void researchWizardRequested();

private:
    QWidget *buildHeader();
    QWidget *buildLearningBar();
    void rebuildHero();
    void rebuildCards();
    // The action items of the latest answer, while there is one.
    void refreshActionItems();
    void setPersona(std::optional<int> persona);

    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    QString m_notebookID;
    QString m_notebookTitle;
    QString m_notebookCreatedAt;
    bool m_showLearningChrome = false;
    QPushButton *m_researchButton;
    QToolButton *m_export;
    QWidget *m_learningBar;
    QVBoxLayout *m_personaSlot;
    QCheckBox *m_learningToggle;
    QList<QPushButton *> m_personaChips;
    QVBoxLayout *m_heroSlot;
    QPointer<QWidget> m_hero;
    QPointer<QWidget> m_heroHolder; // the scroll area the hero stands in
    QVBoxLayout *m_bodySlot;
    QPointer<QWidget> m_body;
    QVBoxLayout *m_cardsSlot;
    QPointer<QWidget> m_cards;
    QVBoxLayout *m_actionsSlot;
    QPointer<MindActionItemExtractor> m_actions;
    QString m_actionsNotebookID;
};

} // namespace murmela
