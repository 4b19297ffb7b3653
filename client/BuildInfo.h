#pragma once
// This build's identity: the version of the project, the revision of the checkout it was built
// from and the day it was configured. Any thread.
#include <QString>

namespace BuildInfo {

QString Version();   // "1.0.0"
QString Revision();  // short commit id, "unknown" outside a checkout
QString Date();      // "YYYY-MM-DD" (UTC)

}  // namespace BuildInfo
