#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QScrollArea>

#include "mind/style/MindPersonaStore.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace murmela {

// The editor of one persona: name, prompt, temperature and symbol. It works on a copy; the
// store changes only through save or delete.
class MindPersonaEditorSheet final : public QDialog
{
    Q_OBJECT

public:
    static const QStringList &avatarChoices();

    MindPersonaEditorSheet(MindPersona persona, bool canDelete, QWidget *parent = nullptr);

    MindPersona persona() const { return m_persona; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QSlider *temperatureSlider() const { return m_temperature; }
    QLabel *temperatureValue() const { return m_temperatureValue; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Null when the persona cannot be deleted.
    QPushButton *deleteButton() const { return m_delete; }
    QList<QToolButton *> avatarButtons() const { return m_avatars; }

Q_SIGNALS:
    void saveRequested(const murmela::MindPersona &persona);
    void deleteRequested();

private:
    void refreshAvatars();

    MindPersona m_persona;
    QLineEdit *m_name;
    QPlainTextEdit *m_prompt;
    QSlider *m_temperature;
    QLabel *m_temperatureValue;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QPushButton *m_delete = nullptr;
    QList<QToolButton *> m_avatars;
};

// The chat header's persona row: a chip per persona (the active one tinted), a plus button
// while fewer than five exist and a pencil that edits the active one.
class MindPersonaPicker final : public QScrollArea
{
    Q_OBJECT

public:
    explicit MindPersonaPicker(MindPersonaStore &store, QWidget *parent = nullptr);

    QList<QPushButton *> chips() const { return m_chips; }
    // Null while five personas exist.
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    // The open editor; null when none is.
    MindPersonaEditorSheet *editor() const { return m_editor; }

    // The desktop icon of an avatar symbol name; null when the theme has none.
    static QIcon avatarIcon(const QString &symbol);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Long names give way to the row's width: the chips share what the plus and the pencil
    // leave, each cut short with an ellipsis only as far as needed.
    void fitChips();
    void openEditor(const MindPersona &persona);

    MindPersonaStore &m_store;
    QHBoxLayout *m_row;
    QList<QPushButton *> m_chips;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPointer<MindPersonaEditorSheet> m_editor;
};

} // namespace murmela
