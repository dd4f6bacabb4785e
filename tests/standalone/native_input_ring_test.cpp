// The capture ring between the input stream and "Patch In": an overflow drops whole frames, so
// the channels stay in their places whatever point of a frame the reader has reached.
#include <gtest/gtest.h>

#include <vector>

#include "standalone/backends/native_backend.h"

namespace {

TEST(NativeInputRing, OverflowDropsWholeFramesAndKeepsTheChannels) {
    boost::lockfree::spsc_queue<float> ring(8);  // room for 4 stereo frames
    const std::vector<float> frames{1, -1, 2, -2, 3, -3, 4, -4};
    EXPECT_EQ(push_whole_frames(ring, frames.data(), 4, 2), 4u);

    // The reader takes the left sample of the first frame and has not yet taken the right one:
    // one slot is free, less than a frame, so nothing goes in.
    float sample = 0.0f;
    ASSERT_TRUE(ring.pop(sample));
    EXPECT_EQ(push_whole_frames(ring, frames.data() + 4, 1, 2), 0u);
    ASSERT_TRUE(ring.pop(sample));  // the right sample of frame 1

    // Room for one frame again: of two, one goes in, the other is dropped.
    const std::vector<float> more{5, -5, 6, -6};
    EXPECT_EQ(push_whole_frames(ring, more.data(), 2, 2), 1u);

    std::vector<float> rest;
    while (ring.pop(sample))
        rest.push_back(sample);
    EXPECT_EQ(rest, (std::vector<float>{2, -2, 3, -3, 4, -4, 5, -5}));  // left, right, in turn
}

}  // namespace
