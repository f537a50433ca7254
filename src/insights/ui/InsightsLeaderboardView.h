#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace murmela {

class InsightsLeaderboardModel;

// The leaderboard tab: the title, then the hidden or empty message, or the range and sort pickers
// with a podium of the first three and a table of every member (the user's row bold and tinted),
// and the error line. Loads when shown and at each picker change. Owns its model.
class InsightsLeaderboardView final : public QWidget
{
    Q_OBJECT

public:
    explicit InsightsLeaderboardView(InsightsLeaderboardModel *model, QWidget *parent = nullptr);
    ~InsightsLeaderboardView() override;

    InsightsLeaderboardModel *model() const { return m_model; }
    // What shows now, for tests and screenshots.
    QList<QWidget *> podiumCards() const;
    QList<QWidget *> tableRows() const;
    QLabel *message() const { return m_message; }
    QLabel *errorLine() const { return m_error; }
    QWidget *controls() const { return m_controls; }

    // The tint of the user's own row: teal at 0.08.
    static QColor ownRowTint();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    InsightsLeaderboardModel *m_model;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_controls = nullptr;
    QWidget *m_podium = nullptr;
    QWidget *m_table = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace murmela
