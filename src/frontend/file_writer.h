// Every file the game writes (settings, replays, screenshots, videos) goes through here: a
// temporary file created afresh in the destination folder (never through a link someone
// planted there), written, flushed to disk, and only then given its name. A name is
// replaced only where replacing is the point (the settings, the last replay); a dated name
// is claimed, so that two games in the same second never take each other's file. No SDL:
// the window and the video maker use it alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace trelloquin {

// A temporary file this game left behind (killed while it wrote) is removed at the next
// start once it is this old: a file still being written is never that old.
constexpr std::chrono::seconds kStaleTemporaryAge = std::chrono::minutes(5);

// A file being written. Destroyed before it is kept, it leaves nothing behind.
class FileWriter {
 public:
  // Starts a new file in `folder` (the current folder when empty), making the folder when it
  // is missing; ok() tells whether it could.
  explicit FileWriter(const std::filesystem::path& folder);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  bool ok() const;
  const std::string& error() const;  // why the last step failed

  bool write(std::string_view bytes);  // at the current position
  bool seek(std::uint64_t position);  // from the start; for containers rewritten at the end
  std::uint64_t size() const;

  // Flushes the file to disk and names it `name` in the folder. kReplace takes the place of
  // whatever is there (a file keeps its permissions across the change); kNew never
  // replaces anything and fails when the name is taken.
  enum class Existing { kReplace, kNew };
  bool keep(std::string_view name, Existing existing);
  // Flushes the file and gives it the first free one of dated_name(base, 1, extension),
  // dated_name(base, 2, extension), ...: two games saving in the same second each get a
  // name of their own.
  bool keep_dated(std::string_view base, std::string_view extension);
  // The file's path once kept: the folder and the name it really has.
  const std::filesystem::path& path() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `base` (a name with its date, "trelloquin-YYYYMMDD-HHMMSS") and `extension`, with -N
// between them from 2 on.
std::string dated_name(std::string_view base, int number, std::string_view extension);

// Writes `bytes` as the file at `path`, replacing what is there (see FileWriter::keep). On
// failure returns false and says why in *error.
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes, std::string* error);
// Writes `bytes` as a new dated file in `folder` (see FileWriter::keep_dated); *written gets
// the path of the file written.
bool write_dated_file(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                      std::string_view bytes, std::filesystem::path* written, std::string* error);

// Whether `name` is one of this game's temporary files (of this version or an older one).
bool is_temporary_name(std::string_view name);
// Removes from `folder` this game's temporary files (regular files of this user, never a
// link nor anything else) last changed more than `age` ago; how many it removed.
int remove_stale_temporary_files(const std::filesystem::path& folder, std::chrono::seconds age = kStaleTemporaryAge);

}  // namespace trelloquin
