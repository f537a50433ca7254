#pragma once

#include <QObject>

namespace murmela {

// Whether the navigation bar shows icons only ("nav_rail_collapsed"). Read when first used,
// stored at once on every change. Main thread.
class NavRailPreferences final : public QObject
{
    Q_OBJECT

public:
    explicit NavRailPreferences(QObject *parent = nullptr);

    static NavRailPreferences &shared();

    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

private:
    bool m_collapsed = false;
};

} // namespace murmela
