// Read-outs of the four value bars.
#include "bar_value_text.h"

#include <gtest/gtest.h>

namespace {

// Feeds normalized values from 0 to 1 to bar_value_text and compares the exact text for each bar
// id.
TEST(BarValueText, ReadOutsOfTheFourBars) {
    struct Case {
        const char* id;
        float v;
        const char* text;
    };
    // Detune scales to 45 ct, so 0.35 gives 15.75 and reads 16. Pan scales to 100 per side with a
    // dead zone around the centre: 0.497 is 0.6 off and still reads C, while 0.4948 is 1.04 off
    // and reads L 1.
    const Case cases[] = {
        {"super_saw", 0.0f, "1 SAW"},
        {"super_saw", 1.0f / 12, "2 SAW"},  // 0.5 rounds up
        {"super_saw", 1.0f, "7 SAW"},
        {"super_detune", 0.35f, "± 16 ct"},
        {"super_detune", 1.0f, "± 45 ct"},
        {"pan", 0.5f, "C"},
        {"pan", 0.497f, "C"},
        {"pan", 0.503f, "C"},
        {"pan", 0.4948f, "L 1"},
        {"pan", 0.25f, "L 50"},
        {"pan", 0.0f, "L 100"},
        {"pan", 1.0f, "R 100"},
        {"spread", 0.25f, "25 %"},
        {"spread", 0.0f, "0 %"},
        {"volume", 0.5f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.v));
        EXPECT_EQ(bar_value_text(c.id, c.v), c.text);
    }
}

}  // namespace
