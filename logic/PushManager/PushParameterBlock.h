#pragma once
// PushParameterBlock: fills the push client's parameter block from the start record and the
// push settings (application id and key come from Tarvolin::SDK::PushSettings, whose
// defaults are the fixed values). Pure apart from reading those settings; any thread.
#include <push/CPMTypes.h>

#include "ZRLogicRecords.h"

namespace ZRLogic {

class PushParameterBlock {
public:
    // Zeroes the block, then writes "pc", the client id, the application id, "1.0", the
    // application key (twice), the project, the client OS, the client version and "Base",
    // each cut to its array's width.
    static void Fill(const PushStartInfo_t& info, Tarvolin::SDK::CPM_PARAMETER& block);
};

}  // namespace ZRLogic
