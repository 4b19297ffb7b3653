/*
 * Gives the abstract alarm page its constructor and out-of-line destructor.
 */
#include "Monitor/AlarmPageBase.h"

AlarmPageBase::AlarmPageBase(QWidget* parent) : QFrame(parent) {}

AlarmPageBase::~AlarmPageBase() = default;
