// The file operations ReadImageFile needs, on a descriptor of the platform's C library. Each
// platform provides image_file_<platform>.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane::cli {

struct FileFacts {
  bool regular = false;
  bool directory = false;
  long long size = 0;
  std::string kind;  // what the file is when it is not a regular file ("a pipe", "a device")
};

// Each returns false (or -1) with errno set when the system refuses.
bool StatPath(const std::string& path, FileFacts& facts);
bool StatDescriptor(int fd, FileFacts& facts);
// Opens for reading without waiting: should the path have been replaced by a pipe since it was
// looked at, the open does not wait for a writer (the descriptor's own type is checked after).
int OpenForReading(const std::string& path);
long long ReadSome(int fd, std::uint8_t* buffer, std::size_t size);
void CloseDescriptor(int fd);

}  // namespace norvane::cli
