/*
 * Checks the registry that maps names to images. It is shared by the whole process, so each test
 * uses names of its own and an earlier registration cannot disturb a later test. A name belongs to
 * one image at a time, and setName reports by its result whether the image got it, even when
 * threads compete.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"

namespace {

TEST(NSImageRegistryTest, RegistersOnceAndRefusesATakenName) {
  auto first = std::make_shared<NSImage>(CGSize{4, 4});
  auto second = std::make_shared<NSImage>(CGSize{4, 4});
  EXPECT_FALSE(NSImage::imageNamed("registry-test"));
  EXPECT_TRUE(NSImage::setName(first, "registry-test"));
  EXPECT_EQ(NSImage::imageNamed("registry-test"), first);
  EXPECT_EQ(first->name(), "registry-test");
  EXPECT_TRUE(NSImage::setName(first, "registry-test"));  // its own name again
  // A refused call changes nothing: the name still finds the first image, and the second stays
  // nameless.
  EXPECT_FALSE(NSImage::setName(second, "registry-test"));
  EXPECT_EQ(NSImage::imageNamed("registry-test"), first);
  EXPECT_FALSE(second->name());
  EXPECT_FALSE(NSImage::setName(nullptr, "anything"));
}

TEST(NSImageRegistryTest, RenamingAndUnregisteringFreeTheOldName) {
  auto image = std::make_shared<NSImage>(CGSize{4, 4});
  ASSERT_TRUE(NSImage::setName(image, "old"));
  ASSERT_TRUE(NSImage::setName(image, "new"));
  EXPECT_FALSE(NSImage::imageNamed("old"));
  EXPECT_EQ(NSImage::imageNamed("new"), image);
  // An empty optional unregisters the image.
  EXPECT_TRUE(NSImage::setName(image, std::nullopt));
  EXPECT_FALSE(NSImage::imageNamed("new"));
  EXPECT_FALSE(image->name());
  // A copy is a new image without the name.
  ASSERT_TRUE(NSImage::setName(image, "named"));
  EXPECT_FALSE(image->copy()->name());
}

TEST(NSImageRegistryTest, ConcurrentRegistrationsLeaveOneWinner) {
  constexpr int kThreads = 16;
  std::vector<std::shared_ptr<NSImage>> images;
  for (int i = 0; i < kThreads; ++i) images.push_back(std::make_shared<NSImage>(CGSize{1, 1}));
  // Each thread writes its own int. A vector<bool> would pack the flags into shared words and make
  // these writes a data race.
  std::vector<int> won(kThreads, 0);
  // Holds the threads back until all 16 have arrived, so that their setName calls overlap as much
  // as possible.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      won[i] = NSImage::setName(images[i], "contended") ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  int winners = 0;
  for (int i = 0; i < kThreads; ++i) {
    winners += won[i];
    if (won[i]) {
      EXPECT_EQ(NSImage::imageNamed("contended"), images[i]);
    }
  }
  EXPECT_EQ(winners, 1);
}

}  // namespace
