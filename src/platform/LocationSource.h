#pragma once

#include <QObject>

namespace murmela {

// A position in degrees (WGS 84) with its horizontal accuracy in metres.
struct GeoPosition
{
    double latitude = 0;
    double longitude = 0;
    double accuracyM = 0;

    bool operator==(const GeoPosition &) const = default;
};

// The desktop's location service: positions while started. Main thread.
class LocationSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LocationSource() override;

    // Asks for positions from now on; the answer comes as positionChanged or unavailable.
    virtual void start() = 0;
    virtual void stop() = 0;

    // The great-circle distance in metres between two positions.
    static double distanceM(double latitude1, double longitude1, double latitude2, double longitude2);

Q_SIGNALS:
    void positionChanged(const murmela::GeoPosition &position);
    // No service answered, or it refused this application.
    void unavailable();
};

} // namespace murmela
