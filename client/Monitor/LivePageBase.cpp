/*
 * Gives the abstract live page its constructor and out-of-line destructor.
 */
#include "Monitor/LivePageBase.h"

LivePageBase::LivePageBase(QWidget* parent) : QFrame(parent) {}

LivePageBase::~LivePageBase() = default;
