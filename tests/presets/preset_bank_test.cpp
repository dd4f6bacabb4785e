#include "presets/preset_bank.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

namespace fs = std::filesystem;

fw::SavedState small_state() {
    fw::SavedState s;
    s.version = "0.4.1";
    s.params["osc1_pitch"] = 0.5f;
    s.params["anti_alias"] = false;
    s.params["arp_rate"] = std::int32_t{3};
    s.params["osc1_level"] = 440.0f;
    return s;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bank_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(PresetBankText, EmptyBankIsNineteenBytes) {
    EXPECT_EQ(PresetBank{}.to_text(), "{\n  \"presets\": []\n}");
}

TEST(PresetBankText, GoldenPresetWithSortedParams) {
    PresetBank bank;
    bank.save_preset("Pad \"1\"\t\\", small_state());
    fw::SavedState empty;
    empty.version = "0.4.1";
    bank.save_preset("Vacío", empty);
    EXPECT_EQ(bank.to_text(),
              "{\n"
              "  \"presets\": [\n"
              "    {\n"
              "      \"name\": \"Pad \\\"1\\\"\\t\\\\\",\n"
              "      \"state\": {\n"
              "        \"version\": \"0.4.1\",\n"
              "        \"params\": {\n"
              "          \"anti_alias\": {\n"
              "            \"bool\": false\n"
              "          },\n"
              "          \"arp_rate\": {\n"
              "            \"i32\": 3\n"
              "          },\n"
              "          \"osc1_level\": {\n"
              "            \"f32\": 440.0\n"
              "          },\n"
              "          \"osc1_pitch\": {\n"
              "            \"f32\": 0.5\n"
              "          }\n"
              "        },\n"
              "        \"fields\": {}\n"
              "      }\n"
              "    },\n"
              "    {\n"
              "      \"name\": \"Vacío\",\n"
              "      \"state\": {\n"
              "        \"version\": \"0.4.1\",\n"
              "        \"params\": {},\n"
              "        \"fields\": {}\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(PresetBankText, FloatNotation) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, "0.5"},           {1.0f, "1.0"},
        {440.0f, "440.0"},       {0.00015f, "0.00015"},
        {0.000001f, "0.000001"}, {1e-7f, "1e-7"},
        {2.5e13f, "2.5e+13"},    {1e12f, "1000000000000.0"},
        {0.0f, "0.0"},           {-0.0f, "-0.0"},
        {-0.25f, "-0.25"},       {0.1f, "0.1"},
        {0.00045f, "0.00045"},   {20000.0f, "20000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_f32(c.value), c.text) << c.text;
}

TEST(PresetBankText, RoundTripsEveryPreset) {
    PresetBank bank;
    bank.save_preset("A", small_state());
    auto s = small_state();
    s.params["name"] = std::string("x\x01y");
    s.fields["k"] = "v";
    bank.save_preset("B", s);
    auto back = PresetBank::parse(bank.to_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->presets, bank.presets);
}

TEST(PresetBankText, NonFiniteFloatIsNeverWritten) {
    PresetBank bank;
    auto s = small_state();
    s.params["osc1_pitch"] = std::numeric_limits<float>::quiet_NaN();
    bank.save_preset("A", s);
    const std::string text = bank.to_text();
    EXPECT_EQ(text.find("null"), std::string::npos);
    ASSERT_TRUE(PresetBank::parse(text));
}

TEST(PresetBankReader, AcceptAndRejectTable) {
    const std::string state = R"({"version":"v","params":{"a":{"f32":1}},"fields":{}})";
    struct Case {
        std::string text;
        int presets;  // -1: rejected
    };
    const Case cases[] = {
        {R"({"presets":[]})", 0},
        {"\xEF\xBB\xBF{\"presets\":[]}", -1},  // a byte-order mark is not white space
        {R"({"presets":null})", -1},
        {R"({"presets":[{"name":"a"}]})", -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"f32":null}},"fields":{}}}]})", -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"f32":1,"i32":2}},"fields":{}}}]})",
         -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"u8":1}},"fields":{}}}]})", -1},
        {R"({"presets":[],"presets":[]})", -1},
        {R"({"presets":[{"name":"a","state":)" + state + "},]}", -1},
        {R"({"other":{"deep":[1,2]},"presets":[{"name":"a","extra":1,"state":)" + state + "}]}", 1},
        {R"({"presets":[{"name":"a","state":{"params":{},"fields":{}}}]})", 1},
        {R"([[{"name":"a","state":)" + state + "}]]", 1},
        {R"([{"name":"a","state":)" + state + "}]", -1},  // one level short
        {R"({"presets":[["a",["v",{},{}]]]})", 1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"i32":3.0}},"fields":{}}}]})", -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"i32":2147483648}},"fields":{}}}]})",
         -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{"f32":1e39}},"fields":{}}}]})", -1},
        {R"({"presets":[]} x)", -1},
        {"{\"presets\":[]}\n\t ", 0},
        {std::string(100, '[') + std::string(100, ']'), -1},  // nesting is limited
        {"\xff", -1},
    };
    for (const auto& c : cases) {
        auto bank = PresetBank::parse(c.text);
        if (c.presets < 0) {
            EXPECT_FALSE(bank) << c.text;
        } else {
            ASSERT_TRUE(bank) << c.text;
            EXPECT_EQ(static_cast<int>(bank->presets.size()), c.presets) << c.text;
        }
    }
}

TEST(PresetBankReader, ValueRules) {
    auto bank = PresetBank::parse(
        R"({"presets":[{"name":"a","state":{"params":{"x":{"f32":3},"y":{"i32":-7},)"
        R"("x":{"f32":0.25}},"fields":{"k":"1","k":"2"}}}]})");
    ASSERT_TRUE(bank);
    const auto& s = bank->presets[0].state;
    EXPECT_EQ(s.version, "");
    EXPECT_EQ(std::get<float>(s.params.at("x")), 0.25f);  // the later value wins
    EXPECT_EQ(std::get<std::int32_t>(s.params.at("y")), -7);
    EXPECT_EQ(s.fields.at("k"), "2");
}

TEST(PresetBankNames, SaveTrimsReplacesAndNames) {
    PresetBank bank;
    bank.save_preset("\u00a0 Pad \u3000", small_state());
    bank.save_preset("Pad", fw::SavedState{"new", {}, {}});
    bank.save_preset("pad", small_state());
    bank.save_preset(" \t ", small_state());
    ASSERT_EQ(bank.names(), (std::vector<std::string>{"Pad", "pad"}));
    EXPECT_EQ(bank.presets[0].state.version, "new");

    bank.save_preset("Preset 1", {});
    bank.save_preset("Preset 3", {});
    bank.save_preset("Preset 01", {});
    EXPECT_EQ(bank.next_default_name(), "Preset 2");
    EXPECT_EQ(PresetBank{}.next_default_name(), "Preset 1");
}

TEST(PresetBankPath, FollowsAppData) {
    const char* old = std::getenv("APPDATA");
    const std::string saved = old ? old : "";
    ::unsetenv("APPDATA");
    EXPECT_EQ(preset_bank_path(), fs::path("moskel_jorl_zorp_presets.json"));
    ::setenv("APPDATA", "", 1);
    EXPECT_EQ(preset_bank_path(), fs::path("Tarvex/Moskel Jorl Zorp/presets.json"));
    ::setenv("APPDATA", "/home/u/.config/", 1);
    EXPECT_EQ(preset_bank_path(), fs::path("/home/u/.config/Tarvex/Moskel Jorl Zorp/presets.json"));
    if (old)
        ::setenv("APPDATA", saved.c_str(), 1);
    else
        ::unsetenv("APPDATA");
}

TEST_F(TempDir, WriteCreatesFoldersAndLoadsBack) {
    const fs::path path = dir_ / "Tarvex" / "Moskel Jorl Zorp" / "presets.json";
    PresetBank bank;
    bank.save_preset("A", small_state());
    ASSERT_TRUE(bank.write(path));
    EXPECT_EQ(read_file(path), bank.to_text());
    EXPECT_EQ(PresetBank::load(path).presets, bank.presets);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(TempDir, UnreadableBankIsKeptAsideBeforeASave) {
    const fs::path path = dir_ / "presets.json";
    write_file(path, "{\"presets\": [ broken");
    write_file(dir_ / "presets.json.unreadable", "older");
    EXPECT_TRUE(PresetBank::load(path).presets.empty());

    PresetBank bank;
    bank.save_preset("A", small_state());
    ASSERT_TRUE(bank.write(path));
    EXPECT_EQ(read_file(dir_ / "presets.json.unreadable"), "older");
    EXPECT_EQ(read_file(dir_ / "presets.json.unreadable.1"), "{\"presets\": [ broken");
    EXPECT_EQ(PresetBank::load(path).presets.size(), 1u);

    // A readable bank is simply replaced.
    ASSERT_TRUE(PresetBank{}.write(path));
    EXPECT_FALSE(fs::exists(dir_ / "presets.json.unreadable.2"));
}

TEST_F(TempDir, FailedWriteLeavesTheOldFileIntact) {
    const fs::path path = dir_ / "presets.json";
    PresetBank old;
    old.save_preset("Old", small_state());
    ASSERT_TRUE(old.write(path));
    fs::create_directories(path.string() + ".tmp");  // the temporary file cannot be created

    PresetBank bank = old;
    bank.save_preset("New", small_state());
    EXPECT_FALSE(bank.write(path));
    EXPECT_EQ(read_file(path), old.to_text());
    EXPECT_EQ(bank.presets.size(), 2u);  // the preset stays in memory
}

}  // namespace
