/*
 * Provides a file name that can be read at positions: the input's own, or that of a temporary copy
 * when the input cannot seek. The copy lasts as long as the object.
 */
#include "movieinput.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "outputsafety.h"
#include "toolinfo.h"
#include "wholeinput.h"

namespace zelkdec {

MovieInput::~MovieInput() {
  if (temporary_.empty()) return;
  // Removed first and forgotten second, so a signal in between still finds the path listed.
  std::remove(temporary_.c_str());
  zelktool::ForgetOnSignal(temporary_);
}

bool MovieInput::Prepare(const std::string& input, std::string* error) {
  name_ = input;
  std::vector<uint8_t> bytes;
  std::string reason;
  switch (zelktool::ReadUnlessSeekable(input, &bytes, &reason)) {
    case zelktool::InputKind::kSeekable:
      return true;
    case zelktool::InputKind::kFailed:
      // The open reports a file it cannot open in its own words.
      if (input != "-") return true;
      *error = input + ": " + reason;
      return false;
    case zelktool::InputKind::kWhole:
      break;
  }
  std::error_code ignored;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ignored);
  if (ignored) dir = ".";
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  temporary_ = (dir / ("zelkdec-" + std::to_string(tick) + ".zlk.partial")).string();
  // Registered before the file exists, so that an interrupt during the write removes it too.
  zelktool::RemoveOnSignal(temporary_);
  FILE* f = std::fopen(temporary_.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (!ok) *error = temporary_ + ": " + zelktool::SystemReason();
  // fclose writes out the buffer and can itself fail, as on a full disk. ok is tested after it, so
  // the file is closed either way and an earlier error is kept.
  if (f && std::fclose(f) != 0 && ok) {
    *error = temporary_ + ": " + zelktool::SystemReason();
    ok = false;
  }
  name_ = temporary_;
  return ok;
}

}  // namespace zelkdec
