#pragma once
// The driver's made-up disk, registered with AddDiskSteps:
//   disk-free:MIB[:TAKEN]
//                      from now on every free-space question of the program (the desktop's
//                      free-space service and vtl::FreeSpace, which the media SDK's downloads
//                      ask) is answered from one made-up disk: MIB mebibytes free, less what the
//                      account's record folder grows by from now on, and less TAKEN mebibytes
//                      more as soon as it has grown at all (something else writing there at the
//                      same time); the real disk is never filled. Prints the disk.
//   disk-free:MIB:gone the same with nothing taken, and the record folder removed (as a person
//                      may, from outside the program) at the first question once it has grown
//                      by a mebibyte
// GUI thread only (the disk itself answers on any thread).
class ProgramDriver;

void AddDiskSteps(ProgramDriver* driver);
