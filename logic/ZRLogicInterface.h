#pragma once
// The chief header of the logic library for the client program: the singleton, the base
// interfaces, the manager interfaces, the records and the event classes.
#include "IZRLogic.h"
#include "IZRLogicObserver.h"
#include "ZRLogic.h"
#include "ZRLogicEvent.h"
#include "ZRLogicExport.h"
#include "ZRLogicModule.h"
#include "ZRLogicTypes.h"

#include "AlarmManager/IAlarmManager.h"
#include "DeviceManager/IDeviceManager.h"
#include "MonitorManager/IMonitorManager.h"
#include "PushManager/IPushManager.h"
#include "RecordManager/IRecordManager.h"
#include "UserManager/IUserManager.h"
#include "VideoPlayer/IVideoPlayer.h"

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/GroupInfo.h"
#include "ZRLogicRecords.h"

#include "AlarmManagerEvents.h"
#include "DeviceManagerEvents.h"
#include "MonitorManagerEvents.h"
#include "PushManagerEvents.h"
#include "RecordManagerEvents.h"
#include "UserManagerEvents.h"
#include "VideoPlayerEvents.h"
