#pragma once

#include <QObject>

namespace murmela {

class UserDefaults;

// The widths of the workspace's sources and studio columns, kept in the user defaults so a
// dragged divider survives relaunches. Main thread.
class MindPaneLayoutPreferences final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kSourcesWidthKey = "murmela.mind.pane.sources_width";
    static constexpr const char *kStudioWidthKey = "murmela.mind.pane.studio_width";
    static constexpr double kSourcesDefault = 260, kSourcesMin = 200, kSourcesMax = 480;
    static constexpr double kStudioDefault = 300, kStudioMin = 240, kStudioMax = 520;

    // Reads both widths from `defaults` (the shared ones when none); a missing or non-numeric
    // value gives the default.
    explicit MindPaneLayoutPreferences(UserDefaults *defaults = nullptr, QObject *parent = nullptr);

    double sourcesWidth() const { return m_sources; }
    double studioWidth() const { return m_studio; }
    // Clamps the width and stores it; a width that is no number takes the default.
    void setSourcesWidth(double width);
    void setStudioWidth(double width);
    // Clamps a measured width and stores it when it moved by 2 points or more.
    void recordSourcesWidth(double width);
    void recordStudioWidth(double width);

Q_SIGNALS:
    void changed();

private:
    bool record(double &stored, double width, double low, double high, const char *key);
    void assign(double &stored, double width, double fallback, double low, double high, const char *key);

    UserDefaults *m_defaults;
    double m_sources;
    double m_studio;
};

} // namespace murmela
