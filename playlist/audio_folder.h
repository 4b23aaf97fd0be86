// What a folder handed to the player holds for its playlist: the audio files
// under it, at any depth, in name order.
#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <vector>

namespace kelvari::playlist {

// Whether `name` ends in one of the extensions the add command's filters
// name (.mp3, .wav, .aac, .ac3, .wma, .m4a, .ogg), in any letter case.
bool HasAudioExtension(const QString& name);

// `paths` (in the file system's own bytes) with every folder among them
// replaced by the audio files under it, and its cue sheets (which the add
// reads for their tracks) in place of the audio files they cover. A folder's entries are taken in name
// order (digits compared as numbers, letter case aside), each subfolder where
// its name falls; linked folders are not entered, so a link loop ends nowhere.
// Anything else is kept as it is, for the caller to try. Stops early, with
// what it has, once `cancel` is set.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::atomic<bool>* cancel = nullptr);

} // namespace kelvari::playlist
