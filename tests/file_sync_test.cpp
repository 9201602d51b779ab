// Storing a stream's data on the device.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/file_sync.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

TEST(FileSync, StoresWhatTheStreamHolds) {
  TempFolder folder;
  std::FILE* f = std::fopen("data.txt", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("line\n", f);
  // The line still sits in the stream's buffer and is read back before fclose, so file_sync itself
  // must flush it.
  EXPECT_TRUE(file_sync(f));
  EXPECT_EQ(read_file("data.txt"), (Bytes{'l', 'i', 'n', 'e', '\n'}));
  std::fclose(f);
}

TEST(FileSync, FullDeviceIsAFaultButAFileWithoutStorageIsNot) {
  std::FILE* full = std::fopen("/dev/full", "a");
  ASSERT_NE(full, nullptr);
  std::fputs("line\n", full);
  // Writes to /dev/full fail with ENOSPC, which shows only once the buffered line is flushed.
  EXPECT_FALSE(file_sync(full));
  std::fclose(full);

  std::FILE* null = std::fopen("/dev/null", "a");
  ASSERT_NE(null, nullptr);
  std::fputs("line\n", null);
  // /dev/null takes the write but cannot be fsynced; that still counts as success.
  EXPECT_TRUE(file_sync(null));
  std::fclose(null);
}
