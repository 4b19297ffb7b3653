/*
 * Fills a plain value in two ways; the second constructor takes url and text by value and moves
 * them in, sparing temporaries a copy.
 */
#include "QWebBrowser/CWebEngineCertificateError.h"

#include <utility>

CWebEngineCertificateError::CWebEngineCertificateError() : m_error(-150), m_isOverridable(false) {}

CWebEngineCertificateError::CWebEngineCertificateError(int error, QUrl url, bool isOverridable,
                                                       QString errorDescription)
    : m_error(error),
      m_url(std::move(url)),
      m_isOverridable(isOverridable),
      m_errorDescription(std::move(errorDescription))
{
}
