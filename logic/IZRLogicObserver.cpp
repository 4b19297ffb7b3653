/*
 * Out-of-line defaulted construction and copying for the observer base, which declares no fields.
 */
#include "IZRLogicObserver.h"

namespace ZRLogic {

IZRLogicObserver::IZRLogicObserver() = default;

IZRLogicObserver::IZRLogicObserver(const IZRLogicObserver& other) = default;

IZRLogicObserver& IZRLogicObserver::operator=(const IZRLogicObserver& other) = default;

}  // namespace ZRLogic
