#pragma once
// Marks the names the VeskPro program uses from libZRLogic.so. Everything else in the
// library is hidden.
#define ZRLOGIC_API __attribute__((visibility("default")))
