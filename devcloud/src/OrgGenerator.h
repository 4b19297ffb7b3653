#pragma once
// Generator of large organisations for load tests and demos: a pure function of its settings,
// so that the same settings always give the same data.
// Threads: any.
#include <string>

#include "FixtureModel.h"

namespace devcloud {

struct OrgGeneratorSettings {
    std::string corpId = "corp-generated";
    std::string corpName = "Generated organisation";
    int channels = 0;  // total channels
    int depts = 1;     // departments (a tree, ten children per department)
    int channelsPerDevice = 4;
    int offlineEvery = 10;   // every n-th device is offline (0: none)
    int customKeyEvery = 7;  // every n-th device uses a custom stream key (0: none)
    int passwordEvery = 0;   // every n-th device asks its device password (ability TCM; 0: none)
};

// The corp, its departments, devices and channels (no accounts).
FixtureModel GenerateOrganisation(const OrgGeneratorSettings& settings);

}  // namespace devcloud
