#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "foundation/navigation/NavigationHost.h"

namespace murmela {

// Shows the navigation orchestrator's warnings as application-modal message boxes. The box
// opens without a nested event loop; the orchestrator has already stayed in the section.
class MessageBoxNavigationAlerts final : public NavigationAlerts
{
public:
    explicit MessageBoxNavigationAlerts(QWidget *parent = nullptr)
        : m_parent(parent)
    {
    }

    void showWarning(const QString &title, const QString &informativeText, const QString &buttonTitle) override;

    // The box last shown, while it is open.
    QMessageBox *currentBox() const { return m_box; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QMessageBox> m_box;
};

} // namespace murmela
