#pragma once

#include <QWidget>

class QSplitter;

namespace murmela {

// The notes window's three columns: sidebar, note list and the detail taking the rest. The two
// leading columns are resized by their dividers only within their ranges.
class NotesWorkspace final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesWorkspace)

public:
    struct Range
    {
        int minimum;
        int ideal;
        int maximum;
    };
    static constexpr Range kSidebar {200, 240, 320};
    static constexpr Range kList {220, 272, 360};
    static constexpr QSize kMinimumSize {900, 560};

    // Takes the three columns over.
    NotesWorkspace(QWidget *sidebar, QWidget *listColumn, QWidget *detail, QWidget *parent = nullptr);

    QSplitter *splitter() const { return m_splitter; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSplitter *m_splitter = nullptr;
    bool m_sized = false;
};

} // namespace murmela
