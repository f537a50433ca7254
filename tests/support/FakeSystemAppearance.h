/*
 * Keeps the mode and the accent in memory and signals on every set, even to the same value.
 */
#pragma once

#include "platform/SystemAppearance.h"

namespace murmela::test {

// A desktop whose light or dark mode the test switches.
class FakeSystemAppearance final : public SystemAppearance
{
public:
    explicit FakeSystemAppearance(bool dark = false)
        : m_dark(dark)
    {
    }

    bool prefersDark() const override { return m_dark; }
    std::optional<DesktopColor> accentColor() const override { return m_accent; }
    void setAccent(std::optional<DesktopColor> accent)
    {
        // Stored before the signal, so that a directly connected slot calling accentColor()
        // already reads the new value; setDark() keeps the same order.
        m_accent = accent;
        Q_EMIT accentColorChanged();
    }
    void setDark(bool dark)
    {
        m_dark = dark;
        Q_EMIT colorSchemeChanged(dark);
    }

private:
    bool m_dark;
    std::optional<DesktopColor> m_accent;
};

} // namespace murmela::test
