// Every reader of Aurora's reply lines, fed the same arbitrary line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aurora/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    using namespace aurora;
    (void)fieldsOf(line);
    (void)clean(line);
    (void)truthy(line);
    (void)labAlt(line);
    (void)labSq(line);
    (void)list(line);
    (void)num(line);
    (void)parseCtrlRwy(line, "EGLL");
    (void)trafficCallsigns(line);
    (void)readFlightPlan(line);
    (void)readPosition(line);
    (void)readAtis(line);
    (void)readStation(line);
    (void)readMetar(line);
    (void)readQnh(line);
    (void)readControllers(line);
    (void)replyValue(line);
    (void)isAltLabel(line);
    (void)isWaypointLabel(line);
    // Builders must never let a value split the line or add a field.
    std::string c = cmd::transfer(line, line);
    if (c.find_first_of("\r\n") != std::string::npos || c.find(';', 6) != c.rfind(';'))
        __builtin_trap();
    return 0;
}
