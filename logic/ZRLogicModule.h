#pragma once
// Module ids of the seven managers: the argument of GetLogicMdl and the id each manager
// keeps as its own.
namespace ZRLogic {

enum LogicModuleId : int {
    MODULE_USER = 1,
    MODULE_DEVICE = 2,
    MODULE_RECORD = 3,
    MODULE_ALARM = 4,
    MODULE_PUSH = 5,
    MODULE_VIDEO_PLAYER = 6,
    MODULE_MONITOR = 7,
    MODULE_FIRST = MODULE_USER,
    MODULE_LAST = MODULE_MONITOR,
};

}  // namespace ZRLogic
