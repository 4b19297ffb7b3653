/*
 * Turns each three bytes into four characters by packing them into 24 bits and cutting those into
 * groups of six.
 */
#include "Common/EncodeBase64.h"

int EncodeBase64(const unsigned char* data, int length, char* out)
{
    if (data == nullptr || out == nullptr || length < 1) {
        return -1;
    }
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char* p = out;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        // The first byte takes the top bits: "Man" is 0x4D616E and gives "TWFu".
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        *p++ = kAlphabet[(v >> 18) & 0x3f];
        *p++ = kAlphabet[(v >> 12) & 0x3f];
        *p++ = kAlphabet[(v >> 6) & 0x3f];
        *p++ = kAlphabet[v & 0x3f];
    }
    const int rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits and padding fills the group: "Ma" gives "TWE=", "M"
        // gives "TQ==".
        const unsigned v = (unsigned(data[i]) << 16) | (rest == 2 ? unsigned(data[i + 1]) << 8 : 0u);
        *p++ = kAlphabet[(v >> 18) & 0x3f];
        *p++ = kAlphabet[(v >> 12) & 0x3f];
        *p++ = (rest == 2) ? kAlphabet[(v >> 6) & 0x3f] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return 0;
}
