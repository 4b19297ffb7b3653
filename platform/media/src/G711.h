#pragma once
// G711: mu-law (G.711) sample conversion. Pure functions; threads: any.
#include <cstdint>

namespace zrsdk {

uint8_t MuLawEncode(int16_t sample);
int16_t MuLawDecode(uint8_t value);

}  // namespace zrsdk
