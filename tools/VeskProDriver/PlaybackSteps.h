#pragma once
// The driver's steps on the monitor's record-playback page, registered with AddPlaybackSteps:
//   playback           open the playback page from the monitor tab; done when its device tree
//                      lists departments
//   playback-channel:NAME
//                      double-click the channel NAME in the playback tree and wait for the
//                      file list's cloud records of the day shown; a day without records goes
//                      back a day in the date field (as the calendar's confirm does), at most
//                      eight days; prints the day and how many records it has
//   playback-tiles     wait until every tile in view shows its loaded thumbnail (not the
//                      placeholder); prints the tiles and how many have pictures;
//                      playback-tiles:unlocked also waits until none of them is locked
//   playback-play      double-click the first tile and wait until the player dialog shows
//                      moving video (pixels not grey, changing); prints the record's times
//   playback-play-asks-password
//                      double-click the first tile and wait until the player dialog asks for
//                      the device password or plays; prints which
//   playback-unlock:FILE
//                      with the player asking for the device password: click its picture, type
//                      the password read from FILE in the prompt and confirm it; done when the
//                      record plays
//   playback-play-next click the player's next button and wait until the next record plays or
//                      asks for the device password; prints which
//   playback-seek:SECONDS
//                      seek SECONDS from the record's begin through the dialog's progress bar
//                      (as a click on it does); prints the first time the player reports at or
//                      past that place, the record's begin and their difference
//   playback-download  close the player, select the first tile and download it (the
//                      confirmation answered OK as a person would); done when the MP4 and its
//                      .jpg exist; prints both paths
//   playback-download-refused
//                      the same with too little free space (disk-free): done when no question
//                      was asked, nothing downloads and the notification pop-up shows the
//                      "disk insufficient" notice; prints it
//   playback-download-runs-out
//                      the same on a disk that runs out while the record is written: done when
//                      the download started, ended without its file and the pop-up shows the
//                      notice; prints the bytes received, the tile's state and the notice
//   playback-download-folder-gone
//                      the same while the record folder goes away (disk-free:MIB:gone): done
//                      when the download started and ended; prints the bytes received, the
//                      tile's state and whether its file or the folder was left
// GUI thread only.
class ProgramDriver;

void AddPlaybackSteps(ProgramDriver* driver);
