#pragma once

#include <optional>

#include <QDialog>

#include <QCoro/QCoroTask>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace murmela {

// The sheet that creates a smart collection: a title, a filter and its value, and optionally a
// notebook. It closes itself once the service has the collection; a save in flight blocks a
// second one, so two quick presses create one collection.
class MindSmartCollectionEditor final : public QDialog
{
    Q_OBJECT

public:
    explicit MindSmartCollectionEditor(QWidget *parent = nullptr);

    bool saving() const { return m_saving; }
    std::optional<QString> errorMessage() const { return m_error; }
    QCoro::Task<void> save();

private:
    void update();

    QLineEdit *m_title;
    QComboBox *m_filter;
    QLineEdit *m_value;
    QLineEdit *m_notebook;
    QLabel *m_errorLabel;
    QPushButton *m_save;
    bool m_saving = false;
    std::optional<QString> m_error;
};

} // namespace murmela
