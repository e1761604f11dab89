// Where a host that a player starts finds the game's pictures (all.bmp and screen.bmp):
// the folder TRELLOQUIN_PICTURES names; else the current directory when it holds both;
// else the installed ones. The headless machine takes its folder from --dir instead.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trelloquin {

constexpr const char* kPicturesVariable = "TRELLOQUIN_PICTURES";

struct PictureFolder {
  std::filesystem::path path;
  std::string problem;  // a line for stderr when the named folder will not do, else empty
};

// True when `folder` holds both pictures, their names in any letter case.
bool holds_pictures(const std::filesystem::path& folder);

// The folder to play from. `named` is the variable's value (null or empty: unset);
// `installed` the places an installed game keeps its pictures, in order of preference.
PictureFolder choose_picture_folder(const char* named, const std::filesystem::path& current,
                                    const std::vector<std::filesystem::path>& installed);

// The places this executable's installation keeps the pictures: beside it under
// ../share/trelloquin (a relocated install), then the folder it was built to install to.
std::vector<std::filesystem::path> installed_picture_folders();

}  // namespace trelloquin
