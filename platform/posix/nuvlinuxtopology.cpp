/*
 * Turns the processor mask files of sysfs into lists of distinct core and package masks. For each
 * processor number the scan tries the newer file name, then the older one, and streams what it
 * finds through the parser in chunks. Processors that share a core report the same mask, so adding
 * only unseen masks leaves one entry per core or package. Files that cannot be read add nothing,
 * and the counts stay as the caller set them.
 */
#include "platform/posix/nuvlinuxtopology.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False when the file is missing or holds no mask.
bool ReadMask(const char* path, uint64_t* mask) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  NuvCpuMaskParser parser;
  char chunk[256];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) parser.Feed(chunk, static_cast<uint32_t>(got));
  close(fd);
  *mask = parser.mask();
  return *mask != 0;
}

bool ReadFirstMask(const char* root, uint32_t cpu, const char* name, const char* olderName,
                   uint64_t* mask) {
  char path[512];
  std::snprintf(path, sizeof path, "%s/cpu%u/topology/%s", root, cpu, name);
  if (ReadMask(path, mask)) return true;
  std::snprintf(path, sizeof path, "%s/cpu%u/topology/%s", root, cpu, olderName);
  return ReadMask(path, mask);
}

void AddDistinct(uint64_t mask, uint64_t* list, uint32_t* count, uint32_t capacity) {
  for (uint32_t i = 0; i < *count; ++i) {
    if (list[i] == mask) return;
  }
  // Once the list is full, further masks are dropped, so processorCount must be set before the
  // scan.
  if (*count < capacity) list[(*count)++] = mask;
}

}  // namespace

void NuvCpuMaskParser::Feed(const char* text, uint32_t length) {
  for (uint32_t i = 0; i < length && !ended_; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit >= 0) {
      // Higher groups come first and are shifted out at the top: "00000001,0000ffff" gives
      // 0x10000ffff, and a third group in front would vanish.
      mask_ = (mask_ << 4) | static_cast<uint64_t>(digit);
    } else if (text[i] != ',') {
      ended_ = true;
    }
  }
}

void NuvReadLinuxTopology(const char* cpuRoot, NuvTopologyFacts* facts) {
  for (uint32_t cpu = 0; cpu < kNuvMaxProcessors; ++cpu) {
    uint64_t mask = 0;
    if (ReadFirstMask(cpuRoot, cpu, "core_cpus", "thread_siblings", &mask)) {
      AddDistinct(mask, facts->cores, &facts->coreCount, facts->processorCount);
    }
    if (ReadFirstMask(cpuRoot, cpu, "package_cpus", "core_siblings", &mask)) {
      AddDistinct(mask, facts->packages, &facts->packageCount, facts->processorCount);
    }
  }
}
