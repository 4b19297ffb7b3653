/*
 * Records the address before answering, so failed launches are listed too.
 */
#include "UrlOpenerDouble.h"

namespace desktop {

bool UrlOpenerDouble::Launch(const QUrl& url)
{
    m_opened.append(url);
    return m_answer;
}

}  // namespace desktop
