#pragma once
// _ActiveType: the kind of a play cell's report to the grid (QSinglePlayMnger::sgnChildActive),
// with what the cell sends as its payload. Kinds without a raiser in this program are kept for
// the grid's table. Any thread (a plain value).
#include <QMetaType>

enum _ActiveType {
    ActiveSelect = 0,        // no cell raises it
    ActiveClick = 1,         // no cell raises it; QPoint
    ActiveDoubleClick = 2,   // QPoint in render-surface coordinates, negatives raised to 0
    ActiveRightClick = 3,    // QPoint, release position in render-surface coordinates
    ActiveEnter = 4,         // int 0
    ActiveLeave = 5,         // int 0
    ActiveCellDrop = 6,      // QByteArray, cell-format bytes whose source is not a cell
    ActiveGroupDrop = 7,     // QByteArray, "Group-DragDrop" bytes
    ActiveChannelDrop = 8,   // QByteArray, "Channel-DragDrop" bytes
    ActiveReorder = 9,       // QPoint(first, second); no cell raises it
    ActiveDragMove = 10,     // QPoint, cursor movement (screen) since the previous drag step
    ActiveWheel = 11,        // int, notches (angle delta / 8 / 15)
    ActiveRangeSelect = 12,  // QRect; no cell raises it
    ActiveRangeSelectEx = 13,  // QRect; no cell raises it
    ActiveMoveRect = 14,     // QRect; no cell raises it
    ActivePress = 15,        // QRect, the range rectangle
    ActiveRelease = 16,      // int 0
    ActiveMove = 17,         // QRect, the range rectangle
    ActiveVideoEvent = 18,   // int, the mask's value
    ActiveDragEnter = 19,    // int 0
};

Q_DECLARE_METATYPE(_ActiveType)

// The MIME formats a cell writes and accepts.
namespace CellDragFormats {
constexpr const char* kCell = "VideoWindow-Dragdrop";
constexpr const char* kGroup = "Group-DragDrop";
constexpr const char* kChannel = "Channel-DragDrop";
}  // namespace CellDragFormats
