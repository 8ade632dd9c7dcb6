#pragma once

#include <string>
#include <vector>

namespace tool_support {

// Writes `bytes` to `path` through a temporary file and a rename, so an interrupted build step never leaves a cut
// file that looks finished. False (and no temporary left) when any step fails.
bool write_file_atomically(const std::string &path, const std::vector<unsigned char> &bytes);

}  // namespace tool_support
