/*
 * Checks the aligned allocator and the list that plans several pieces and then cuts them from one
 * block. A push records a size and the address of a pointer, which is filled in only once the
 * block has been made. Popping empties the list whether or not it succeeds, so the pieces must be
 * pushed again for another try. The pieces live inside the block, and freeing the block ends them
 * together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/nuvmem.h"
#include "sdk/popmal.h"

namespace {

TEST(NuvAlloc, AlignsAndRecordsTheDistance) {
  for (uint32_t size : {1u, 31u, 32u, 33u, 1000u, 65536u}) {
    auto* block = static_cast<unsigned char*>(NuvAlloc(size, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    // The range has 32 values, one for each possible misalignment of the underlying memory against
    // 32.
    EXPECT_GE(block[-1], 33);
    EXPECT_LE(block[-1], 64);
    EXPECT_EQ(block[-2], 0);
    std::memset(block, 0xAB, size);
    NuvFree(block);
  }
}

TEST(NuvAlloc, RefusesZeroAndAllOnes) {
  EXPECT_EQ(NuvAlloc(0, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(NuvAlloc(0xFFFFFFFFu, __FILE__, __LINE__), nullptr);
  NuvFree(nullptr);
}

TEST(PopAlloc, StaggersPiecesWithThePadRule) {
  PopAllocList list{};
  void* a = nullptr;
  void* b = nullptr;
  PopAllocPush(&list, 100, &a);
  EXPECT_EQ(list.sizes[0], 1056u);
  PopAllocPush(&list, 100, &b);
  // The same request takes 32 bytes more as the second piece, so the total is 1056 + 1088 = 2144.
  EXPECT_EQ(list.sizes[1], 1088u);
  EXPECT_EQ(list.total, 2144u);

  uint32_t used = 0;
  auto* block = static_cast<unsigned char*>(PopAllocAccount(&used, 40, &list, __FILE__, __LINE__));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(used, 40u + 2144u);
  // The 40 bytes asked for in front are rounded up to 64 in the block, though the account above
  // adds the plain 40.
  EXPECT_EQ(static_cast<unsigned char*>(a), block + 64);
  EXPECT_EQ(static_cast<unsigned char*>(b), block + 64 + 1056);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.total, 0u);
  std::memset(block, 0, 64 + 2144);
  NuvFree(block);
}

TEST(PopAlloc, FailedPopLeavesSlotsAndEmptiesTheList) {
  PopAllocList list{};
  void* sentinel = reinterpret_cast<void*>(0x1234);
  void* a = sentinel;
  void* b = sentinel;
  PopAllocPush(&list, 0x80000000u, &a);
  PopAllocPush(&list, 0x80000000u, &b);  // the plan no longer fits in 32 bits
  // The sizes add up to at least 2^32, which a 32-bit sum would wrap to a small number.
  EXPECT_EQ(PopAllocPop(&list, 32, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(a, sentinel);
  EXPECT_EQ(b, sentinel);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.total, 0u);
}

TEST(PopAlloc, WithoutAListIsOneRoundedBlock) {
  void* block = PopAllocPop(nullptr, 10, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
  NuvFree(block);
}

}  // namespace
