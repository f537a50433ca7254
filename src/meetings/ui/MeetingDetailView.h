#pragma once

#include <functional>

#include <QDialog>
#include <QUrl>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace murmela {

class MeetingDetailModel;

// A meeting of the service: summary, transcript and questions in tabs, the summary template and
// the hub link. Loads when shown; its model is its child, so nothing is written once it closes.
class MeetingDetailView final : public QDialog
{
    Q_OBJECT

public:
    MeetingDetailView(MeetingDetailModel *model, std::function<void(const QUrl &)> opener, QWidget *parent = nullptr);

    MeetingDetailModel *model() const { return m_model; }
    QTabWidget *tabs() const { return m_tabs; }
    // Starts the load (once).
    void load();

private:
    void refresh();

    MeetingDetailModel *m_model;
    std::function<void(const QUrl &)> m_open;
    bool m_loaded = false;
    QLabel *m_title;
    QLabel *m_error;
    QTabWidget *m_tabs;
    QTextBrowser *m_summary;
    QTextBrowser *m_transcript;
    QLineEdit *m_question;
    QPushButton *m_ask;
    QTextBrowser *m_answer;
    QLabel *m_templateLabel;
    QComboBox *m_template;
};

} // namespace murmela
