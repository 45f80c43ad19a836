#include "server/airports.h"

#include <cmath>

namespace server {

namespace {

struct Airport {
    const char* icao;
    LatLon pos;
};

const Airport airports[] = {
    {"EGLL", {51.4706, -0.4619}}, {"EGKK", {51.1481, -0.1903}}, {"EGSS", {51.885, 0.235}},
    {"EGLC", {51.5053, 0.0553}},  {"EGGW", {51.8747, -0.3683}}, {"EGCC", {53.3537, -2.275}},
    {"EGBB", {52.4539, -1.748}},  {"EGGD", {51.3827, -2.7191}}, {"EGNX", {52.8311, -1.3281}},
    {"EGPH", {55.95, -3.3725}},   {"EGPF", {55.8719, -4.4331}}, {"EGPK", {55.5094, -4.5867}},
    {"EGAA", {54.6575, -6.2158}}, {"EGAC", {54.6181, -5.8725}}, {"EGNT", {55.0375, -1.6917}},
    {"EGNM", {53.8659, -1.6606}}, {"EGGP", {53.3336, -2.8497}}, {"EGPD", {57.2019, -2.1978}},
    {"EGPE", {57.5425, -4.0475}}, {"EGHI", {50.9503, -1.3568}}, {"EGHH", {50.78, -1.8425}},
    {"EGTE", {50.7344, -3.4139}}, {"EGFF", {51.3967, -3.3433}}, {"EGNH", {53.7717, -3.0286}},
    {"EGNJ", {53.5744, -0.3508}}, {"EGSH", {52.6758, 1.2828}},  {"EGMC", {51.5714, 0.6956}},
    {"EGKB", {51.3308, 0.0325}},  {"EGLF", {51.2758, -0.7763}}, {"EGWU", {51.553, -0.4182}},
    {"EGJJ", {49.2079, -2.1955}}, {"EGJB", {49.435, -2.6019}},  {"EGNS", {54.0833, -4.6239}},
    {"EGPO", {58.2156, -6.3311}}, {"EGPB", {59.8789, -1.2956}}, {"EGPA", {58.9578, -2.905}},
    {"EGHQ", {50.4406, -4.9954}}, {"EGNV", {54.5092, -1.4294}}, {"EGNR", {53.1781, -2.9778}},
    {"EGBE", {52.3697, -1.4797}}, {"EGTK", {51.8369, -1.32}},   {"EIDW", {53.4213, -6.2701}},
    {"EICK", {51.8413, -8.4911}}, {"EINN", {52.7019, -8.9248}}, {"EIKN", {53.9103, -8.8185}},
    {"EIKY", {52.1809, -9.5238}},
};

constexpr double degToRad = 0.017453292519943295;
// Twice the earth's mean radius in nautical miles (3440.065 NM).
constexpr double earthDiameterNM = 6880.13;

} // namespace

std::optional<LatLon> airportPosition(std::string_view icao)
{
    for (const auto& a : airports)
        if (icao == a.icao)
            return a.pos;
    return std::nullopt;
}

double distNM(double lat1, double lon1, double lat2, double lon2)
{
    double p1 = lat1 * degToRad, p2 = lat2 * degToRad;
    double dLat = (lat2 - lat1) * degToRad, dLon = (lon2 - lon1) * degToRad;
    double s1 = std::sin(dLat / 2), s2 = std::sin(dLon / 2);
    double a = s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2;
    return earthDiameterNM * std::asin(std::sqrt(a));
}

} // namespace server
