// zelkbind: writes a self-running movie, a copy of zelkplay (Linux or Windows) that plays the
// attached movie with the given options when it is started without arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bind.h"
#include "toolinfo.h"

namespace {

constexpr char kTool[] = "zelkbind";

void Usage(FILE* to) {
  std::fprintf(
      to,
      "Usage: zelkbind [--options TEXT] PLAYER MOVIE OUTPUT\n"
      "Writes OUTPUT: a copy of the player PLAYER (zelkplay or zelkplay.exe) with MOVIE\n"
      "attached, which plays it with the switches TEXT (e.g. \"/L2 /S\") when started\n"
      "without arguments. Switches given to it then follow TEXT; /-X cancels a stored /X.\n"
      "  --options TEXT  the stored switches\n"
      "  -h, --help      show this help\n"
      "  --version       show the version\n");
}

// False when the file cannot be opened or the stream goes bad; an empty file succeeds with no
// bytes.
bool ReadAll(const std::string& path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Stream-buffer iterators take every raw byte, where formatted extraction would skip white
  // space.
  data->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::string options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      zelktool::PrintVersion(kTool);
      return 0;
    }
    // The next argument is taken whatever it looks like, so TEXT may begin with '-'. As the last
    // argument, --options has no value and falls through to the unknown-option report. When it is
    // repeated, the last TEXT wins.
    if (a == "--options" && i + 1 < argc) {
      options = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      zelktool::Report(kTool, "", "unknown option " + a);
      Usage(stderr);
      return zelktool::kExitUsage;
    } else {
      // A lone "-" also lands here and is taken as a file name.
      files.push_back(a);
    }
  }
  if (files.size() != 3) {
    Usage(stderr);
    return zelktool::kExitUsage;
  }
  std::vector<uint8_t> player, movie, out;
  for (int k = 0; k < 2; ++k)
    if (!ReadAll(files[k], k == 0 ? &player : &movie)) {
      zelktool::Report(kTool, files[k], zelktool::SystemReason());
      return zelktool::kExitFailure;
    }
  std::string error;
  if (!zelkbind::Bind(player, movie, options, &out, &error)) {
    zelktool::Report(kTool, files[0], error);
    return zelktool::kExitFailure;
  }
  // The copy is written beside OUTPUT and renamed over it once complete, so a failed write leaves
  // an existing OUTPUT as it was.
  std::string temp = files[2] + ".zelkbind-new";
  {
    // The flush brings out errors of buffered writes while they can still be reported; the end of
    // the scope then closes the stream before the rename.
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    if (!o.write(reinterpret_cast<const char*>(out.data()),
                 static_cast<std::streamsize>(out.size())) ||
        !o.flush()) {
      zelktool::Report(kTool, files[2], zelktool::SystemReason());
      std::remove(temp.c_str());
      return zelktool::kExitFailure;
    }
  }
  std::error_code ec;
  // The player's permissions carry over, so that the copy can be executed where the player could.
  std::filesystem::permissions(temp, std::filesystem::status(files[0], ec).permissions(), ec);
  // The rename sets ec anew, so the test below judges the rename alone.
  std::filesystem::rename(temp, files[2], ec);
  if (ec) {
    zelktool::Report(kTool, files[2], ec.message());
    std::remove(temp.c_str());
    return zelktool::kExitFailure;
  }
  return 0;
}
