// server/airports.h: reference positions of the airports whose nearby traffic can
// be measured, and the great-circle distance. Pure, read-only tables.
#pragma once
#include <optional>
#include <string_view>

namespace server {

struct LatLon {
    double lat = 0; // decimal degrees, north positive
    double lon = 0; // decimal degrees, east positive
};

std::optional<LatLon> airportPosition(std::string_view icao);
// Haversine distance in nautical miles.
double distNM(double lat1, double lon1, double lat2, double lon2);

} // namespace server
