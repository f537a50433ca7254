/*
 * Computes great-circle distances from degrees, independent of any running location service; one
 * degree of latitude comes to about 111.2 km.
 */
#include "platform/LocationSource.h"

#include <cmath>
#include <numbers>

namespace murmela {

LocationSource::~LocationSource() = default;

double LocationSource::distanceM(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Haversine on the mean Earth radius: well under a metre off at reminder distances.
    constexpr double kEarthRadiusM = 6371008.8;
    constexpr double kRadians = std::numbers::pi / 180.0;
    const double dLatitude = (latitude2 - latitude1) * kRadians;
    const double dLongitude = (longitude2 - longitude1) * kRadians;
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(latitude1 * kRadians) * std::cos(latitude2 * kRadians) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    // Rounding can lift the root slightly above 1 for nearly opposite points, and asin would then
    // return NaN, hence the cap.
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace murmela

#include "moc_LocationSource.cpp"
