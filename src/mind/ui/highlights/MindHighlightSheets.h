#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include "mind/records/HighlightRecords.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace murmela {

class MindHighlightCreateModel;
class MindHighlightEditModel;

// The text of `key` in the UI language.
QString mindHighlightText(QStringView key);
// The dot colour of a highlight colour name at `opacity`; a name outside the list is yellow.
QColor mindHighlightSwatch(const QString &name, double opacity);

// The row of colour dots, one per offered colour, the chosen one ringed.
class MindHighlightColorRow final : public QWidget
{
    Q_OBJECT

public:
    explicit MindHighlightColorRow(QWidget *parent = nullptr);
    void setCurrent(const QString &color);
    QString current() const { return m_current; }
    QList<QToolButton *> dots() const { return m_dots; }

Q_SIGNALS:
    void picked(const QString &color);

private:
    QString m_current;
    QList<QToolButton *> m_dots;
};

// The source's text, from which the user takes a passage: the selection, the clipboard or what
// is typed. It hands the passage over trimmed and cut to 4,096 characters.
class MindSourceHighlightReaderSheet final : public QDialog
{
    Q_OBJECT

public:
    MindSourceHighlightReaderSheet(const QString &title, const QString &bodyText, QWidget *parent = nullptr);

    QTextEdit *body() const { return m_body; }
    QLineEdit *draft() const { return m_draft; }
    QPushButton *useSelectionButton() const { return m_useSelection; }
    QPushButton *createButton() const { return m_create; }
    QString shownTitle() const;
    // The selected text of the focused text view, else the body's, else the clipboard's first
    // 4,096 characters; nothing changes when there is none.
    void useSelection();

Q_SIGNALS:
    void closed();
    void createFromSelection(const QString &passage);

private:
    QLabel *m_title;
    QTextEdit *m_body;
    QLineEdit *m_draft;
    QPushButton *m_useSelection;
    QPushButton *m_create;
};

// Makes a highlight of a quote, with a note and a colour. It reports, the host closes it.
class MindHighlightCreateSheet final : public QDialog
{
    Q_OBJECT

public:
    MindHighlightCreateSheet(QString notebookID, std::optional<QString> sourceID, QString prefillQuote, QString kind,
        QString createdFrom, QWidget *parent = nullptr);

    MindHighlightCreateModel *model() const { return m_model; }
    QPlainTextEdit *quote() const { return m_quote; }
    QLineEdit *note() const { return m_note; }
    MindHighlightColorRow *colors() const { return m_colors; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void closed();
    void created(const MindClient::Highlight &highlight);

private:
    void sync();

    MindHighlightCreateModel *m_model;
    QPlainTextEdit *m_quote;
    QLineEdit *m_note;
    MindHighlightColorRow *m_colors;
    QLabel *m_error;
    QPushButton *m_save;
};

// Changes a highlight's note and colour, or deletes it at once.
class MindHighlightEditSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit MindHighlightEditSheet(MindClient::Highlight highlight, QWidget *parent = nullptr);

    MindHighlightEditModel *model() const { return m_model; }
    QLineEdit *note() const { return m_note; }
    MindHighlightColorRow *colors() const { return m_colors; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void closed();
    void saved(const MindClient::Highlight &highlight);
    void deleted(const QString &highlightID);

protected:
    // Escape does not close this sheet; Cancel does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();

    MindHighlightEditModel *m_model;
    QLineEdit *m_note;
    MindHighlightColorRow *m_colors;
    QLabel *m_error;
    QPushButton *m_save;
    QPushButton *m_delete;
};

} // namespace murmela
