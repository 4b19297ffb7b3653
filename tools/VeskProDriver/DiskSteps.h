#pragma once
// The driver's made-up disk, registered with AddDiskSteps:
//   disk-free:MIB[:TAKEN]
//                      from now on every free-space question of the program (the desktop's
//                      free-space service and vtl::FreeSpace, which the media SDK's downloads
//                      ask) is answered from one made-up disk: MIB mebibytes free, less what the
//                      account's record folder grows by from now on, and less TAKEN mebibytes
//                      more as soon as it has grown at all (something else writing there at the
//                      same time); the real disk is never filled. Prints the disk.
// GUI thread only (the disk itself answers on any thread).
class ProgramDriver;

void AddDiskSteps(ProgramDriver* driver);
