#pragma once
// Which notification type ids a manager passes on to its observers: those strictly between
// the two bounds of its module. Internal events (1128-1146) lie in no window.
namespace ZRLogic {

struct NotifyWindow {
    int iLower;  // exclusive
    int iUpper;  // exclusive
};

// The window of a module id; an empty window for the alarm manager and unknown ids.
inline NotifyWindow NotifyWindowOf(int iModuleId) {
    switch (iModuleId) {
        case 1:
            return {1001, 1034};  // user: 1002-1033
        case 2:
            return {1035, 1094};  // device: 1036-1093
        case 3:
            return {1095, 1103};  // record: 1096-1102
        case 5:
            return {1109, 1113};  // push: 1110-1112
        case 6:
            return {1114, 1116};  // video player: 1115
        case 7:
            return {1117, 1126};  // monitor: 1118-1125
        default:
            return {0, 0};  // alarm (4) and anything else: none
    }
}

inline bool NotifyWindowPasses(int iModuleId, int iType) {
    const NotifyWindow w = NotifyWindowOf(iModuleId);
    return iType > w.iLower && iType < w.iUpper;
}

}  // namespace ZRLogic
