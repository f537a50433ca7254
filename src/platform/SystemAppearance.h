#pragma once

#include <QObject>

namespace murmela {

// The desktop's light or dark preference.
class SystemAppearance : public QObject
{
    Q_OBJECT

public:
    ~SystemAppearance() override;

    /// Whether the desktop prefers a dark appearance; false when it says nothing or is unknown.
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    /// The preference changed; prefersDark() already answers the new value.
    void colorSchemeChanged(bool prefersDark);

protected:
    using QObject::QObject;
};

} // namespace murmela
