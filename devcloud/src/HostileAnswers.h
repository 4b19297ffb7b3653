#pragma once
// HostileAnswers: what the listEntries and longText faults make of a real answer's data, for
// tests of a client against a hostile cloud.
//  - FillLists: every list of objects directly in the data gets exactly `entries` entries, the
//    real ones repeated in turn (no count, 0, leaves the lists as they are: a longText fault
//    alone keeps the real entries); every repeated copy's identifiers (text members named "id" or
//    ending in "Id") get a suffix of their own, so ids and paging cursors are all new.
//  - LengthenTexts: every text member with one of the names given, at any depth, is padded to
//    `length` characters with "x" (one long word).
// Pure functions but for the serial counter the caller keeps: any thread.
#include <set>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

constexpr int kMaxHostileEntries = 1000000;
constexpr int kMaxHostileTextLength = 8 * 1024 * 1024;

void FillLists(vtl::Json::Value* data, int entries, unsigned long long* serial);
void LengthenTexts(vtl::Json::Value* value, const std::set<std::string>& members, int length);

}  // namespace devcloud
