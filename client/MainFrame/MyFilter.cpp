/*
 * Answers false without reading its arguments, so Qt goes on handling the event.
 */
#include "MainFrame/MyFilter.h"

MyFilter::~MyFilter() = default;

bool MyFilter::nativeEventFilter(const QByteArray& /*eventType*/, void* /*message*/, long* /*result*/)
{
    return false;
}
