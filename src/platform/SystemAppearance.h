#pragma once

#include <optional>

#include <QObject>

namespace murmela {

// A colour of the desktop's settings: red, green and blue from 0 to 1.
struct DesktopColor
{
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const DesktopColor &) const = default;
};

// The desktop's light or dark preference and its accent colour.
class SystemAppearance : public QObject
{
    Q_OBJECT

public:
    ~SystemAppearance() override;

    /// Whether the desktop prefers a dark appearance; false when it says nothing or is unknown.
    virtual bool prefersDark() const = 0;
    /// The desktop's accent colour; none when it has none.
    virtual std::optional<DesktopColor> accentColor() const { return std::nullopt; }

Q_SIGNALS:
    /// The preference changed; prefersDark() already answers the new value.
    void colorSchemeChanged(bool prefersDark);
    /// The accent colour changed; accentColor() already answers the new value.
    void accentColorChanged();

protected:
    using QObject::QObject;
};

} // namespace murmela
