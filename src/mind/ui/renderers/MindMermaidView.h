#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;

namespace murmela {

// A diagram in the Mermaid language, shown as its source: wrapped, monospaced, read-only plain
// text, so markup in it stays visible as written. Nothing is loaded from the network.
class MindMermaidView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 48;

    explicit MindMermaidView(const QString &diagram = QString(), QWidget *parent = nullptr);

    // Shows `diagram`; the same text again changes nothing.
    void setDiagram(const QString &diagram);
    std::optional<QString> lastDiagram() const { return m_lastDiagram; }
    // How often the shown text was replaced.
    int loads() const { return m_loads; }
    // The text as shown.
    QString shownText() const;

private:
    QLabel *m_source;
    std::optional<QString> m_lastDiagram;
    int m_loads = 0;
};

} // namespace murmela
