/*
 * Defines the plain constructor and destructor behind the abstract playback page.
 */
#include "Monitor/PlaybackPageBase.h"

PlaybackPageBase::PlaybackPageBase(QWidget* parent) : QFrame(parent) {}

PlaybackPageBase::~PlaybackPageBase() = default;
