#pragma once

#include <QWidget>

class QListWidget;
class QStackedWidget;

namespace murmela {

// The settings window's content: the sections' titles in a list on the left, the chosen section
// on the right. Sections come from the features that own them; the view keeps none of their state.
class SettingsHostView final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsHostView(QWidget *parent = nullptr);

    // Adds `section` (the view takes it) under `title`; the first one added is shown.
    void addSection(const QString &title, QWidget *section);
    int sectionCount() const;
    void showSection(int index);
    int currentSection() const;
    QString sectionTitle(int index) const;
    QWidget *section(int index) const;

private:
    QListWidget *m_list;
    QStackedWidget *m_stack;
};

} // namespace murmela
