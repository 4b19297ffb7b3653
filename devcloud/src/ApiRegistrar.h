#pragma once
// The handler of one API and the function each group of APIs hands its handlers to devcloud's
// API table with. Registration runs once while the table is built (one thread); the handlers
// are called from any thread.
#include <functional>
#include <string>

namespace devcloud {

struct ApiCall;
struct ApiResult;
enum class ApiAccess;

using ApiHandler = std::function<ApiResult(const ApiCall&)>;
using ApiRegistrar = std::function<void(const std::string& group, const std::string& operation,
                                        ApiAccess access, ApiHandler handler)>;

}  // namespace devcloud
