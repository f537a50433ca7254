#pragma once

#include <variant>

#include <QByteArray>
#include <QList>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"

class QMenu;
class QToolButton;

namespace murmela {

// The one-button bar over a table or a chart of an answer: its menu copies the table as CSV (plain
// text and text/csv) or the chart as a PNG picture, or saves the same into a file the user picks.
class MindChatRichExportBar final : public QWidget
{
    Q_OBJECT

public:
    using Kind = std::variant<MindArtifactParse::TableSpec, MindArtifactParse::ChartSpec>;
    explicit MindChatRichExportBar(Kind kind, QWidget *parent = nullptr);

    // The formats "Copy" puts on the clipboard, in order.
    static QList<std::pair<QString, QByteArray>> clipboardFormats(const Kind &kind);
    // The bytes "Save as…" writes, and the name it suggests.
    static QByteArray fileBytes(const Kind &kind);
    static QString suggestedName(const Kind &kind);

    QToolButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }

    void copy();
    // Asks where, then saves; shows the error and keeps any old file when the save fails.
    void saveAs();

Q_SIGNALS:
    // The save failed with `error`; the file that stood there is unchanged.
    void saveFailed(const QString &error);

private:
    Kind m_kind;
    QToolButton *m_button;
    QMenu *m_menu;
};

} // namespace murmela
