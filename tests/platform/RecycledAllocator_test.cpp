// Image objects in recycled storage: a block is handed to one image at a time, blocks
// move between threads with the images in them, and what a thread kept is freed when
// it ends (the sanitized build reports a leak or a use after free).
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <set>
#include <thread>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

namespace {

using namespace zrkeel::testing;

TEST(RecycledAllocatorTest, LiveImagesNeverShareABlockAndKeepTheirOwnState) {
  auto red = solidImage({4, 3}, kRed);
  CGImageRef pixels = red->CGImageForProposedRect(nullptr, nullptr, nullptr);
  ASSERT_NE(pixels, nullptr);
  std::vector<std::shared_ptr<NSImage>> images;
  for (int i = 0; i < 600; ++i) images.push_back(i % 2 ? red->copy() : NSImage::initWithCGImage(pixels, {1.0 + i, 3}));
  for (std::size_t i = 0; i < images.size(); i += 3) images[i] = nullptr;  // their blocks are kept
  for (int i = 0; i < 600; ++i) images.push_back(NSImage::initWithCGImage(pixels, {1000.0 + i, 3}));
  std::set<const NSImage*> blocks;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    EXPECT_TRUE(blocks.insert(images[i].get()).second) << "image " << i << " shares a block";
    const double width = i >= 600 ? 1000.0 + (i - 600) : (i % 2 ? 4.0 : 1.0 + i);
    EXPECT_EQ(images[i]->size().width, width) << "image " << i;
  }
  EXPECT_TRUE(pixelIs(*images.back(), {0, 0}, kRed, 0));
}

// Images an application constructs take their Impl from the recycled storage, beside
// images the platform makes with theirs in one block.
TEST(RecycledAllocatorTest, ConstructedImagesNeverShareAnImpl) {
  auto red = solidImage({4, 3}, kRed);
  std::vector<std::shared_ptr<NSImage>> images;
  for (int i = 0; i < 600; ++i) images.push_back(i % 2 ? red->copy() : std::make_shared<NSImage>(CGSize{1.0 + i, 2}));
  for (std::size_t i = 0; i < images.size(); i += 3) images[i] = nullptr;  // their storage is kept
  for (int i = 0; i < 600; ++i) images.push_back(std::make_shared<NSImage>(CGSize{1000.0 + i, 2}));
  std::set<const NSImage::Impl*> impls;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    EXPECT_TRUE(impls.insert(&images[i]->impl()).second) << "image " << i << " shares an Impl";
    const double width = i >= 600 ? 1000.0 + (i - 600) : (i % 2 ? 4.0 : 1.0 + i);
    EXPECT_EQ(images[i]->size().width, width) << "image " << i;
  }
  images.back()->lockFocus();
  red->drawInRect({{0, 0}, images.back()->size()}, CGRectZero, NSCompositingOperationCopy, 1.0, true, nullptr);
  images.back()->unlockFocus();
  EXPECT_TRUE(pixelIs(*images.back(), {0, 0}, kRed, 0));
}

TEST(RecycledAllocatorTest, ImagesMadeOnOneThreadAndDroppedOnOthersStayWhole) {
  auto red = solidImage({4, 3}, kRed);
  CGImageRef pixels = red->CGImageForProposedRect(nullptr, nullptr, nullptr);
  ASSERT_NE(pixels, nullptr);
  constexpr int kThreads = 8, kImages = 600;  // more than a thread keeps
  std::vector<std::vector<std::shared_ptr<NSImage>>> made(kThreads);
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t) {
    makers.emplace_back([&, t] {
      for (int i = 0; i < kImages; ++i) made[t].push_back(NSImage::initWithCGImage(pixels, {4.0 + t, 3}));
    });
  }
  for (auto& m : makers) m.join();
  // Each thread drops another's images, makes new ones in the blocks it now keeps, and ends.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> droppers;
  for (int t = 0; t < kThreads; ++t) {
    droppers.emplace_back([&, t] {
      made[(t + 1) % kThreads].clear();
      for (int i = 0; i < kImages; ++i) {
        auto image = NSImage::initWithCGImage(pixels, {1.0 + t, 1});
        if (image->size().width != 1.0 + t || !pixelIs(*image, {0, 0}, kRed, 0)) ++wrong[t];
      }
    });
  }
  for (auto& d : droppers) d.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
// Makes images and drops them, in a frame of its own and with storage of its own, so
// that no pointer to them is left where LeakSanitizer looks.
__attribute__((noinline)) void makeAndDropImages(const CGImageRef& pixels, int count) {
  std::vector<std::shared_ptr<NSImage>> images;
  for (int i = 0; i < count; ++i) images.push_back(NSImage::initWithCGImage(pixels, {1.0 + i, 3}));
}

// LeakSanitizer, asked while the thread still keeps the blocks of dropped images (as
// libFuzzer asks after each input), finds them all reachable. Only a LeakSanitizer
// build has this test.
TEST(RecycledAllocatorTest, KeptBlocksAreNoLeak) {
  auto red = solidImage({4, 3}, kRed);
  CGImageRef pixels = red->CGImageForProposedRect(nullptr, nullptr, nullptr);
  ASSERT_NE(pixels, nullptr);
  makeAndDropImages(pixels, 16);  // their blocks are kept, linked to each other
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

}  // namespace
