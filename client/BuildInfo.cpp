/*
 * Returns three macros as QStrings; each must expand to a string literal.
 */
#include "BuildInfo.h"

namespace BuildInfo {

QString Version()
{
    return QStringLiteral(VESKPRO_VERSION);
}

QString Revision()
{
    return QStringLiteral(VESKPRO_REVISION);
}

QString Date()
{
    return QStringLiteral(VESKPRO_BUILD_DATE);
}

}  // namespace BuildInfo
