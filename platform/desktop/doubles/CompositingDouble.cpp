/*
 * Counts each question in a mutable member, because IsComposited is const.
 */
#include "CompositingDouble.h"

namespace desktop {

bool CompositingDouble::IsComposited() const
{
    ++m_calls;
    return m_composited;
}

}  // namespace desktop
