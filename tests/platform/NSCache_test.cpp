/*
 * With a limit of three, replacing a held value drops nothing, while a fourth key drops the three
 * older entries and remains with its own value.
 */
#include "zrkeel/platform/foundation/NSCache.h"

#include <gtest/gtest.h>

namespace {

TEST(NSCache, ReachingTheLimitDropsTheOthersAndKeepsTheNewValue) {
  NSCache<int, int> cache(3);
  for (int key = 0; key < 3; ++key) cache.setObject(key, key * 10);
  cache.setObject(1, 11);  // a held key is replaced, not counted again
  EXPECT_EQ(cache.objectForKey(0), 0);
  EXPECT_EQ(cache.objectForKey(1), 11);

  cache.setObject(3, 30);
  EXPECT_EQ(cache.objectForKey(3), 30);
  for (int key = 0; key < 3; ++key) EXPECT_FALSE(cache.objectForKey(key).has_value()) << key;
}

}  // namespace
