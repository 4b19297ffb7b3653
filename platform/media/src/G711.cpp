/*
 * Converts between 16-bit samples and 8-bit mu-law codes with integer shifts; decoding gives back
 * an approximation of the sample.
 */
#include "G711.h"

namespace zrsdk {

uint8_t MuLawEncode(int16_t sample) {
    const int kBias = 0x84;
    const int kClip = 32635;
    int value = sample;
    int sign = (value >> 8) & 0x80;
    if (sign)
        value = -value;
    if (value > kClip)
        value = kClip;
    value += kBias;
    int exponent = 7;
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    // For sample 1000 the biased value 1132 gives exponent 3 and mantissa 1, so the code is 0xCE,
    // which decodes to 988.
    int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

int16_t MuLawDecode(uint8_t value) {
    int v = ~value & 0xFF;
    int sign = v & 0x80;
    int exponent = (v >> 4) & 0x07;
    int mantissa = v & 0x0F;
    int magnitude = ((mantissa << 3) + 0x84) << exponent;
    magnitude -= 0x84;
    return static_cast<int16_t>(sign ? -magnitude : magnitude);
}

}  // namespace zrsdk
