#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "mind/ui/highlights/MindHighlightSheets.h"

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindHighlightsSectionModel;

// The highlights of a notebook, or of one of its sources: a colour filter, a card per highlight
// with its edit and quick actions, the create sheet and, for a source, the reader of its text.
// Loads when made.
class MindHighlightsSection final : public QWidget
{
    Q_OBJECT

public:
    MindHighlightsSection(QString notebookID, std::optional<QString> sourceID, std::optional<QString> sourceTitle,
        QWidget *parent = nullptr);

    MindHighlightsSectionModel *model() const { return m_model; }
    QToolButton *readerButton() const { return m_reader; }
    QToolButton *createButton() const { return m_create; }
    QComboBox *colorFilter() const { return m_filter; }
    QList<QWidget *> cards() const;
    MindHighlightCreateSheet *createSheet() const { return m_createSheet; }
    MindHighlightEditSheet *editSheet() const { return m_editSheet; }
    MindSourceHighlightReaderSheet *readerSheet() const { return m_readerSheet; }

private:
    void sync();
    void rebuildBody();
    void syncSheets();

    MindHighlightsSectionModel *m_model;
    QToolButton *m_reader;
    QToolButton *m_create;
    QComboBox *m_filter;
    QVBoxLayout *m_body;
    QPointer<MindHighlightCreateSheet> m_createSheet;
    QPointer<MindHighlightEditSheet> m_editSheet;
    QPointer<MindSourceHighlightReaderSheet> m_readerSheet;
};

} // namespace murmela
