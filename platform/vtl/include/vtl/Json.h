#pragma once
// vtl::Json is the distribution's JsonCpp.
#include <json/json.h>

namespace vtl {
namespace Json = ::Json;
}
