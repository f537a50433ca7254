#pragma once

#include <functional>

#include <QLayout>
#include <QList>
#include <QWidget>

class QPushButton;

namespace murmela {

class MindActionItemExtractorModel;

// Chips in rows that wrap at the right edge, each at its ideal size.
class MindFlowLayout final : public QLayout
{
public:
    explicit MindFlowLayout(int spacing, QWidget *parent = nullptr);
    ~MindFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSize> childSizes() const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

// The action items of the latest answer as chips; a chip puts its text into the composer. Shows
// nothing while there are none.
class MindActionItemExtractor final : public QWidget
{
    Q_OBJECT

public:
    MindActionItemExtractor(
        QString notebookID, std::function<void(const QString &)> onAddToChat, QWidget *parent = nullptr);

    // Extracts the items of `text` when it changed.
    void setText(const QString &text);
    MindActionItemExtractorModel *model() const { return m_model; }
    QList<QPushButton *> chips() const { return m_chips; }

private:
    void rebuild();

    MindActionItemExtractorModel *m_model;
    std::function<void(const QString &)> m_onAddToChat;
    MindFlowLayout *m_flow;
    QList<QPushButton *> m_chips;
};

} // namespace murmela
