#pragma once

#include <optional>

#include <QHash>
#include <QMutex>
#include <QString>

namespace murmela {

class ApplicationWorkspace;

// Where a copy came from: the application's identifier (its WM_CLASS class) and the name its
// desktop file gives it.
struct SourceApplication
{
    std::optional<QString> bundle;
    std::optional<QString> name;

    bool operator==(const SourceApplication &) const = default;
};

// The application in front of the user, as the clipboard history records its copies.
class FrontmostApplication
{
public:
    virtual ~FrontmostApplication();

    /// The application of the active window; none when no window is active.
    virtual std::optional<SourceApplication> current() = 0;

protected:
    FrontmostApplication() = default;
};

// The frontmost application of the desktop's workspace (EWMH _NET_ACTIVE_WINDOW on X11), named
// by its desktop file. Window titles are never used: they can hold the user's text.
class WorkspaceFrontmostApplication final : public FrontmostApplication
{
public:
    explicit WorkspaceFrontmostApplication(ApplicationWorkspace &workspace);

    std::optional<SourceApplication> current() override;

    // The Name of the desktop file in `applicationDirs` whose file name or StartupWMClass is
    // `appId` (letter case ignored); none when there is none.
    static std::optional<QString> desktopName(const QString &appId, const QStringList &applicationDirs);

private:
    ApplicationWorkspace &m_workspace;
    QMutex m_mutex;
    QHash<QString, std::optional<QString>> m_names;
};

} // namespace murmela
