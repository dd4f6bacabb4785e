#include "presets/preset_bank.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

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
        {std::string(100, '[') + std::string(100, ']'), -1},  // a name cannot be an array
        {"\xff", -1},
        // A NUL byte is neither white space nor allowed raw in a string.
        {std::string("{\"presets\":[]}\0", 15), -1},
        {std::string("{\"presets\":[]}\0garbage", 22), -1},
        {std::string("{\"presets\":[]}\n\0", 16), -1},
        // Skipped values are checked as JSON and never kept, whatever they hold.
        {R"({"x":[{"presets":1},null,"s",-1.5e3,true],"presets":[],"y":{"a":{}}})", 0},
        {R"({"x":[1,2,,"presets":[]})", -1},
        {R"({"x":)" + std::string(100'000, '[') + std::string(100'000, ']') + R"(,"presets":[]})",
         0},
        {R"({"x":[1e400,-1e400,)" + std::string(400, '9') + R"(],"presets":[]})", 0},
        {R"({"x":"\u00e9\ud83c\udfb9\/\n","pre\u0073ets":[]})", 0},  // escapes in a key count
        // ... but what a skipped value holds must still be JSON.
        {R"({"x":)" + std::string(100'000, '[') + std::string(99'999, ']') + R"(,"presets":[]})",
         -1},
        {R"({"x":[1,2},"presets":[]})", -1},
        {R"({"x":"\ud83c","presets":[]})", -1},   // half a surrogate pair
        {R"({"x":"\udfb9x","presets":[]})", -1},  // the second half alone
        {R"({"x":"\q","presets":[]})", -1},
        {"{\"x\":\"\xc0\xaf\",\"presets\":[]}", -1},          // an overlong UTF-8 form
        {"{\"x\":\"\xed\xa0\x80\",\"presets\":[]}", -1},      // a surrogate in UTF-8
        {"{\"x\":\"\xf4\x90\x80\x80\",\"presets\":[]}", -1},  // beyond U+10FFFF
        {"{\"x\":\"a\tb\",\"presets\":[]}", -1},              // a raw control character
        {R"({"x":01,"presets":[]})", -1},
        {R"({"x":1.,"presets":[]})", -1},
        {R"({"x":.5,"presets":[]})", -1},
        {R"({"x":+1,"presets":[]})", -1},
        {R"({"x":-,"presets":[]})", -1},
        {R"({"x":1e,"presets":[]})", -1},
        {R"({"x":tru,"presets":[]})", -1},
        {R"({"x" "y","presets":[]})", -1},
        {R"({"presets":[{"name":"a","state":{"version":"v","params":{},"fields":{},)"
         R"("extra":[[{"f32":"no"}]]}}]})",
         1},
        {R"({"presets":[{"name":"a","name":"b","state":)" + state + "}]}", -1},
        {R"({"presets":[{"name":"a","state":{"version":"v","version":"w","params":{},)"
         R"("fields":{}}}]})",
         -1},
        {R"({"presets":[{"name":"a","state":{"params":{"x":{}},"fields":{}}}]})", -1},
        {R"({"presets":[{"name":"a","state":{"params":{},"fields":{"k":1}}}]})", -1},
        {R"({"presets":[{"name":"a","state":["v",{},{},{}]}]})", -1},
        {R"({"presets":[["a",["v",{},{}],1]]})", -1},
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

    // Escapes decode to UTF-8 (a surrogate pair to one character); numbers round as f32 does.
    bank = PresetBank::parse(
        R"({"presets":[{"name":"\u00e9\ud83c\udfb9\/\"\\\t","state":{"params":{"z":{"i32":-0},)"
        R"("w":{"f32":1e-50},"v":{"f32":16777217},"u":{"f32":-2.5E+2}},"fields":{}}}]})");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->presets[0].name, "\u00e9\U0001F3B9/\"\\\t");
    const auto& p = bank->presets[0].state.params;
    EXPECT_EQ(std::get<std::int32_t>(p.at("z")), 0);
    EXPECT_EQ(std::get<float>(p.at("w")), 0.0f);
    EXPECT_EQ(std::get<float>(p.at("v")), 16777216.0f);
    EXPECT_EQ(std::get<float>(p.at("u")), -250.0f);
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

// Sets or removes environment variables for one scope and restores them after.
class EnvGuard {
  public:
    explicit EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    ~EnvGuard() {
        for (const auto& [n, v] : saved_)
            if (v)
                ::setenv(n, v->c_str(), 1);
            else
                ::unsetenv(n);
    }
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PresetBankPath, FollowsAppDataThenTheXdgRules) {
    const EnvGuard guard{"APPDATA", "XDG_CONFIG_HOME", "HOME"};
    struct Case {
        const char* appdata;
        const char* config;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/home/u/AppData/", "/x", "/home/u",
         "/home/u/AppData/Tarvex/Moskel Jorl Zorp/presets.json"},
        {"", "/x", "/home/u", "Tarvex/Moskel Jorl Zorp/presets.json"},  // relative to the cwd
        {nullptr, "/cfg", nullptr, "/cfg/Tarvex/Moskel Jorl Zorp/presets.json"},
        {nullptr, "/cfg", "/home/u", "/cfg/Tarvex/Moskel Jorl Zorp/presets.json"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/Tarvex/Moskel Jorl Zorp/presets.json"},
        {nullptr, "", "/home/u", "/home/u/.config/Tarvex/Moskel Jorl Zorp/presets.json"},
        {nullptr, "rel/cfg", "/home/u", "/home/u/.config/Tarvex/Moskel Jorl Zorp/presets.json"},
        {nullptr, nullptr, nullptr, "moskel_jorl_zorp_presets.json"},
        {nullptr, nullptr, "", "moskel_jorl_zorp_presets.json"},
        {nullptr, "rel", "rel/home", "moskel_jorl_zorp_presets.json"},
    };
    for (const Case& c : cases) {
        EnvGuard::set("APPDATA", c.appdata);
        EnvGuard::set("XDG_CONFIG_HOME", c.config);
        EnvGuard::set("HOME", c.home);
        EXPECT_EQ(preset_bank_path(), fs::path(c.path)) << c.path;
    }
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

PresetBank bank_of(std::initializer_list<const char*> names) {
    PresetBank bank;
    for (const char* n : names)
        bank.save_preset(n, small_state());
    return bank;
}

// Runs `act` in a child process, as an unprivileged user when the tests run as root, so that
// permission bits hold; gives its exit status.
int in_child(const std::function<int()>& act) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(act());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// An editor's life over the bank at `path`, in a child: it opens the bank, saves "New" and
// reports the presets it found (low bits) and whether the write worked (bit 4).
int open_and_save(const fs::path& path) {
    return in_child([&path] {
        PresetBank bank = PresetBank::load(path);
        const auto found = static_cast<int>(bank.presets.size());
        bank.save_preset("New", small_state());
        const auto written = bank.write(path);
        if (!written) std::fprintf(stderr, "write: %s\n", written.error().c_str());
        return (found & 0xF) | (written ? 0x10 : 0);
    });
}

// What can stand at the bank's path, and what an editor that opens it and saves makes of it: the
// bank it finds, the file it leaves, and where the old bytes went. Nothing aborts or blocks.
TEST_F(TempDir, WhatStandsAtThePath) {
    const std::string old_text = bank_of({"Old"}).to_text();
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> setup;  // gives the bank path
        int found;                                           // presets the editor opens with
        std::vector<std::string> saved;                      // the file's names after the save
        bool aside;                        // the old thing now is "presets.json.unreadable"
        const char* left_alone = nullptr;  // in the row's folder, kept as it was (type, inode)
        bool written = true;               // the save worked
    };
    const auto plain = [&](const fs::path& dir) {
        write_file(dir / "presets.json", old_text);
        return dir / "presets.json";
    };
    const Case cases[] = {
        {"a readable bank", plain, 1, {"Old", "New"}, false},
        {"a folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "presets.json" / "inner");
             return dir / "presets.json";
         },
         0,
         {"New"},
         true},
        {"a FIFO",
         [](const fs::path& dir) {
             ::mkfifo((dir / "presets.json").c_str(), 0666);
             return dir / "presets.json";
         },
         0,
         {"New"},
         true},
        // The text may be whole: the save fails and leaves it where it is.
        {"a file without read permission",
         [&](const fs::path& dir) {
             plain(dir);
             fs::permissions(dir / "presets.json",
                             fs::perms::owner_write | fs::perms::others_write);
             return dir / "presets.json";
         },
         0,
         {"Old"},
         false,
         nullptr,
         false},
        {"trailing NUL text",
         [&](const fs::path& dir) {
             write_file(dir / "presets.json", old_text + std::string("\0\0x", 3));
             return dir / "presets.json";
         },
         0,
         {"New"},
         true},
        {"a writable bank in a read-only folder",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "ro");
             write_file(dir / "ro" / "presets.json", old_text);
             fs::permissions(dir / "ro" / "presets.json", fs::perms::all);
             fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
             return dir / "ro" / "presets.json";
         },
         1,
         {"Old", "New"},
         false},
        {"a symlink to the bank",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "real");
             write_file(dir / "real" / "bank.json", old_text);
             fs::permissions(dir / "real", fs::perms::all);
             fs::create_symlink("real/bank.json", dir / "presets.json");
             return dir / "presets.json";
         },
         1,
         {"Old", "New"},
         false},
        {"a symlink to a bank not made yet",
         [&](const fs::path& dir) {
             fs::create_symlink(dir / "later.json", dir / "presets.json");
             return dir / "presets.json";
         },
         0,
         {"New"},
         false},
        {"a symlink to a FIFO in another folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "other");
             fs::permissions(dir / "other", fs::perms::all);
             ::mkfifo((dir / "other" / "fifo").c_str(), 0666);
             fs::create_symlink(dir / "other" / "fifo", dir / "presets.json");
             return dir / "presets.json";
         },
         0,
         {"New"},
         true,
         "other/fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = dir_ / c.what;
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);  // the unprivileged child writes here
        const fs::path path = c.setup(dir);
        // What the unprivileged child finds is its own, as a user's bank is.
        if (::geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
            }
        }
        const bool was_link = fs::is_symlink(path);
        const fs::perms mode = fs::status(path).permissions();
        struct stat alone_before {};
        if (c.left_alone) {
            ASSERT_EQ(::lstat((dir / c.left_alone).c_str(), &alone_before), 0);
        }

        const int status = open_and_save(path);
        ASSERT_LT(status, 0x20) << "status " << status;
        EXPECT_EQ(status & 0xF, c.found);
        EXPECT_EQ((status & 0x10) != 0, c.written);
        if (!c.written) fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(PresetBank::load(path).names(), c.saved);
        EXPECT_EQ(fs::is_symlink(path), was_link && !c.aside);
        if (c.left_alone) {
            struct stat alone_after {};
            ASSERT_EQ(::lstat((dir / c.left_alone).c_str(), &alone_after), 0);
            EXPECT_EQ(alone_after.st_ino, alone_before.st_ino);
            EXPECT_EQ(alone_after.st_mode, alone_before.st_mode);
        }
        const fs::path aside = path.string() + ".unreadable";
        EXPECT_EQ(fs::exists(fs::symlink_status(aside)), c.aside);
        if (c.aside && fs::is_regular_file(aside)) {
            EXPECT_EQ(read_file(aside).substr(0, old_text.size()), old_text);
        }
        if (!c.aside && c.found > 0) {
            EXPECT_EQ(fs::status(path).permissions(), mode);
        }
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A bank too large for the memory left opens as the empty bank, and a save then reports the
// failure instead of ending the program.
TEST_F(TempDir, OutOfMemoryGivesTheEmptyBank) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime needs more address space than the limit allows";
#endif
    PresetBank big;
    auto state = small_state();
    for (int i = 0; i < 400; ++i)
        state.params["param_" + std::to_string(i)] = static_cast<float>(i);
    for (int i = 0; i < 1000; ++i)
        big.presets.push_back({"Preset " + std::to_string(i), state});
    const fs::path path = dir_ / "presets.json";
    ASSERT_TRUE(big.write(path));
    ASSERT_GT(fs::file_size(path), 20u << 20);
    big = {};
    const int status = in_child([&path] {
        rlimit lim{};
        ::getrlimit(RLIMIT_AS, &lim);
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t used = 0;
        while (std::getline(status, line))
            if (line.starts_with("VmSize:")) used = std::stoull(line.substr(7)) * 1024;
        lim.rlim_cur = used + (16u << 20);
        if (used == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) return 2;
        PresetBank bank = PresetBank::load(path);
        if (!bank.presets.empty()) return 3;
        bank.save_preset("New", small_state());
        return bank.write(path) ? 4 : 0;  // the file cannot be read back into this memory
    });
    EXPECT_EQ(status, 0);
    EXPECT_GT(fs::file_size(path), 20u << 20);
}

// A save keeps who may read the bank; a bank its owner made read-only stays as it is, and the
// failed save says why. In a child, as an unprivileged user, so that the bits hold.
TEST_F(TempDir, KeepsTheOldFilesPermissionBits) {
    using fs::perms;
    struct Case {
        perms mode;
        bool written;
    };
    const Case cases[] = {
        {perms::owner_read | perms::owner_write | perms::group_read, true},
        {perms::owner_read | perms::group_read | perms::others_read, false},
    };
    const fs::path path = dir_ / "presets.json";
    fs::permissions(dir_, perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written ? "writable" : "read-only");
        fs::remove(path);
        const int status = in_child([&] {
            if (!bank_of({"Old"}).write(path)) return 2;
            fs::permissions(path, c.mode);
            const std::string old_text = read_file(path);
            PresetBank bank = PresetBank::load(path);
            bank.save_preset("New", small_state());
            const auto written = bank.write(path);
            if (written.has_value() != c.written) return 3;
            if (!written && written.error() != std::strerror(EACCES)) return 4;
            if (!written && read_file(path) != old_text) return 5;
            return fs::status(path).permissions() == c.mode ? 0 : 6;
        });
        EXPECT_EQ(status, 0);
    }
}

// A write past the file size limit fails with EFBIG (the signal it would raise is ignored, as
// the program does), is reported, and leaves the old file as it was: through a temporary file,
// and when rewriting in place in a read-only folder.
TEST_F(TempDir, SaveBeyondTheFileSizeLimitKeepsTheOldFile) {
    const std::string old_text = bank_of({"Old"}).to_text();
    PresetBank big;
    for (int i = 0; i < 20; ++i)
        big.save_preset("Preset " + std::to_string(i), small_state());
    const auto limit = static_cast<rlim_t>(old_text.size() + 100);
    ASSERT_GT(big.to_text().size(), limit);
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "in place" : "through a temporary file");
        const fs::path dir = dir_ / (read_only ? "ro" : "rw");
        fs::create_directories(dir);
        write_file(dir / "presets.json", old_text);
        fs::permissions(dir / "presets.json", fs::perms::all);
        fs::permissions(dir, read_only ? fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec
                                       : fs::perms::all);
        const int status = in_child([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
            PresetBank bank = big;
            const auto written = bank.write(dir / "presets.json");
            if (written) return 1;
            return written.error() == std::strerror(EFBIG) ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file(dir / "presets.json"), old_text);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

// Two editors on one file: each save takes in what the other saved meanwhile, and the later save
// of a name wins.
TEST_F(TempDir, TwoBanksOnOneFileKeepEachOthersPresets) {
    const fs::path path = dir_ / "presets.json";
    ASSERT_TRUE(bank_of({"Shared"}).write(path));
    PresetBank a = PresetBank::load(path);
    PresetBank b = PresetBank::load(path);

    auto b_state = small_state();
    b_state.version = "B";
    b.save_preset("From B", b_state);
    b.save_preset("Both", b_state);
    b.save_preset("Shared", b_state);
    ASSERT_TRUE(b.write(path));
    auto a_state = small_state();
    a_state.version = "A";
    // As the editor saves: the presets are stored once the file's changes are taken in.
    ASSERT_TRUE(a.write(path, [&a_state](PresetBank& bank) {
        bank.save_preset("From A", a_state);
        bank.save_preset("Both", a_state);
    }));

    const PresetBank file = PresetBank::load(path);
    EXPECT_EQ(file.names(), (std::vector<std::string>{"Shared", "From B", "Both", "From A"}));
    const auto version_of = [&file](std::string_view name) {
        for (const Preset& p : file.presets)
            if (p.name == name) return p.state.version;
        return std::string("missing");
    };
    EXPECT_EQ(version_of("Shared"), "B");  // A never saved it: B's newer state stays
    EXPECT_EQ(version_of("Both"), "A");    // the later save wins
    EXPECT_EQ(a.names(), file.names());    // what A lists is what the file holds

    // Stored before the write, as the editor's pump stores it: write takes A's presets in, and
    // what B saved as new since its last write goes after them, as if saved in this turn.
    b.save_preset("Again B", b_state);
    ASSERT_TRUE(b.write(path));
    EXPECT_EQ(PresetBank::load(path).names(),
              (std::vector<std::string>{"Shared", "From B", "Both", "From A", "Again B"}));
    EXPECT_EQ(b.presets[2].state.version, "A");
}

// Another writer's save can leave the file with the same size, inode and time (a rewrite in
// place within one tick of the clock, or a new file that gets a freed inode number): what it
// wrote is taken in all the same.
TEST_F(TempDir, ChangeWithTheSameSizeAndTimeIsTakenIn) {
    const fs::path path = dir_ / "presets.json";
    ASSERT_TRUE(bank_of({"Shared"}).write(path));
    PresetBank a = PresetBank::load(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    PresetBank b = PresetBank::load(path);
    b.presets[0].state.version = "B....";  // as long as small_state()'s "0.4.1"
    const std::string b_text = b.to_text();
    ASSERT_EQ(b_text.size(), static_cast<std::size_t>(before.st_size));
    {
        std::fstream in_place(path, std::ios::in | std::ios::out | std::ios::binary);
        in_place << b_text;
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    ASSERT_TRUE(a.write(path, [](PresetBank& bank) { bank.save_preset("From A", small_state()); }));
    const PresetBank file = PresetBank::load(path);
    ASSERT_EQ(file.names(), (std::vector<std::string>{"Shared", "From A"}));
    EXPECT_EQ(file.presets[0].state.version, "B....");
}

TEST_F(TempDir, TwoWritersAtOnceLoseNothing) {
    const fs::path path = dir_ / "presets.json";
    constexpr int saves = 25;
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& prefix) {
        PresetBank bank = PresetBank::load(path);
        for (int i = 0; i < saves; ++i) {
            const auto stored = [&](PresetBank& b) {
                b.save_preset(prefix + std::to_string(i), small_state());
            };
            if (!bank.write(path, stored)) ++failures;
        }
    };
    std::thread first(writer, "A");
    std::thread second(writer, "B");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(PresetBank::load(path).presets.size(), 2u * saves);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(TempDir, UnreadableFileThatCannotBeMovedIsNeverReplaced) {
    const fs::path dir = dir_ / "ro";
    fs::create_directories(dir);
    write_file(dir / "presets.json", "{\"presets\": [ broken");
    fs::permissions(dir / "presets.json", fs::perms::all);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const int status = open_and_save(dir / "presets.json");
    EXPECT_EQ(status, 0);  // found nothing, the write failed
    EXPECT_EQ(read_file(dir / "presets.json"), "{\"presets\": [ broken");
}

// Installs a filter on the calling process's system calls: each of `calls` gets `action`
// (SECCOMP_RET_KILL_PROCESS, or SECCOMP_RET_ERRNO with an error number).
bool filter_calls(std::initializer_list<long> calls, __u32 action) {
    std::vector<sock_filter> filter;
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long call : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Ends the calling process at its first call of any of `calls`, as a kill -9 at that moment
// would: nothing of the process runs after it.
bool die_at(std::initializer_list<long> calls) {
    return filter_calls(calls, SECCOMP_RET_KILL_PROCESS);
}

constexpr int killed = 100 + SIGSYS;  // in_child's status of a process that die_at ended
constexpr int no_filter = 77;         // a child's status when the system refused die_at
constexpr const char* no_filter_reason = "this system does not let a process filter its calls";

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Sets the lock's wait limit for one scope.
class LockWaitLimit {
  public:
    explicit LockWaitLimit(std::chrono::milliseconds limit) {
        bank_file::set_lock_wait_limit(limit);
    }
    ~LockWaitLimit() { bank_file::set_lock_wait_limit(std::chrono::seconds(30)); }
};

// One editor's save is held up inside its turn of the lock (after it read the file, before it
// writes) while a second editor saves. The second waits its turn and takes the first one's preset
// in; or, when its wait runs out, fails and writes nothing, and its preset goes out with its next
// save.
TEST_F(TempDir, SaveHeldUpInItsTurnLosesNoPreset) {
    const fs::path path = dir_ / "presets.json";
    ASSERT_TRUE(bank_of({"Old"}).write(path));
    for (const bool wait_runs_out : {false, true}) {
        SCOPED_TRACE(wait_runs_out ? "the wait runs out" : "the second waits its turn");
        std::optional<LockWaitLimit> limit;
        limit.emplace(wait_runs_out ? std::chrono::milliseconds(100)
                                    : std::chrono::milliseconds(30'000));
        const std::string x_name = wait_runs_out ? "X2" : "X1";
        const std::string y_name = wait_runs_out ? "Y2" : "Y1";
        PresetBank x = PresetBank::load(path);
        PresetBank y = PresetBank::load(path);
        std::atomic<bool> x_inside{false};
        std::atomic<bool> y_done{false};
        std::string file_before_y;
        std::optional<std::expected<void, std::string>> y_written;
        std::thread second([&] {
            while (!x_inside.load())
                std::this_thread::yield();
            file_before_y = read_file(path);
            y_written = y.write(path, [&](PresetBank& b) { b.save_preset(y_name, small_state()); });
            if (wait_runs_out) {
                EXPECT_EQ(read_file(path), file_before_y);
            }
            y_done.store(true);
        });
        const auto x_written = x.write(path, [&](PresetBank& b) {
            b.save_preset(x_name, small_state());
            x_inside.store(true);
            // Held until the second save has given up, or long enough that it is surely waiting.
            if (wait_runs_out) {
                while (!y_done.load())
                    std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        second.join();
        EXPECT_TRUE(x_written.has_value());
        ASSERT_TRUE(y_written.has_value());
        EXPECT_EQ(y_written->has_value(), !wait_runs_out);
        if (wait_runs_out) {
            EXPECT_EQ(y_written->error(), "another save held the folder's lock for 100 ms");
            EXPECT_TRUE(holds(y.names(), y_name));  // kept for the next save
            // The shortened limit was for the wait that gave up; this save waits, with the usual
            // limit, for the queued waiter thread to take the lock and let it go.
            limit.reset();
            ASSERT_TRUE(y.write(path));
        }
        const std::vector<std::string> names = PresetBank::load(path).names();
        EXPECT_TRUE(holds(names, x_name));
        EXPECT_TRUE(holds(names, y_name));
    }
}

// An editor that never lets the lock go: every save gives up at the limit and writes nothing,
// and they all share one wait in the queue; once the lock is free, the next save takes the
// presets they kept.
TEST_F(TempDir, SavesThatGiveUpShareOneWaitAndKeepTheirPresets) {
    const fs::path path = dir_ / "presets.json";
    ASSERT_TRUE(bank_of({"Old"}).write(path));
    const std::string old_text = read_file(path);
    const int holder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
    };
    // A thread started and joined first, so that a helper thread the runtime starts with the
    // first one (the thread sanitizer's) is counted before.
    std::thread([] {}).join();
    const auto threads_before = threads();
    PresetBank bank = PresetBank::load(path);
    std::vector<std::string> names{"Old"};
    {
        const LockWaitLimit limit(std::chrono::milliseconds(20));
        for (int i = 0; i < 5; ++i) {
            names.push_back("Held " + std::to_string(i));
            EXPECT_FALSE(bank.write(
                path, [&](PresetBank& b) { b.save_preset(names.back(), small_state()); }));
        }
    }
    EXPECT_LE(threads(), threads_before + 1);
    EXPECT_EQ(read_file(path), old_text);
    ::close(holder);
    // With the usual limit: the queued waiter thread must be scheduled to take the lock and let
    // it go, which a busy machine may put off well beyond the 20 ms above.
    ASSERT_TRUE(bank.write(path));
    EXPECT_EQ(PresetBank::load(path).names(), names);
}

// A save killed before its rename leaves its temporary file; the next save in the folder removes
// it and every other leftover of the bank's own pattern, and nothing else.
TEST_F(TempDir, NextSaveRemovesWhatKilledSavesLeft) {
    const fs::path path = dir_ / "presets.json";
    fs::permissions(dir_, fs::perms::all);
    ASSERT_TRUE(bank_of({"Old"}).write(path));
    fs::permissions(path, fs::perms::all);
    const int status = in_child([&] {
        PresetBank bank = PresetBank::load(path);
        bank.save_preset("Killed", small_state());
#ifdef __NR_rename
        if (!die_at({__NR_rename, __NR_renameat, __NR_renameat2})) return no_filter;
#else
        if (!die_at({__NR_renameat, __NR_renameat2})) return no_filter;
#endif
        static_cast<void>(bank.write(path));
        return 3;
    });
    if (status == no_filter) GTEST_SKIP() << no_filter_reason;
    ASSERT_EQ(status, killed);
    ASSERT_EQ(files_in(dir_).size(), 2u);  // the bank and the killed save's temporary file

    const char* leftovers[] = {"presets.json.tmp.4194304.0", "presets.json.tmp.77.12.3456"};
    const char* kept[] = {"presets.json.tmp",        "presets.json.tmp.77",
                          "presets.json.tmp.77.x",   "presets.json.tmp.1.2.3.4",
                          "presets.json.tmp.1.2.",   "other.json.tmp.77.12",
                          "presets.jsonx.tmp.77.12", "presets.json.tmp.77.12.bak"};
    for (const char* name : leftovers)
        write_file(dir_ / name, "partial");
    for (const char* name : kept)
        write_file(dir_ / name, "someone else's");
    fs::create_directory(dir_ / "presets.json.tmp.5.6");  // a folder is never removed

    PresetBank bank = PresetBank::load(path);
    bank.save_preset("Next", small_state());
    ASSERT_TRUE(bank.write(path));
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back("presets.json");
    expected.push_back("presets.json.tmp.5.6");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(dir_), expected);
    EXPECT_EQ(PresetBank::load(path).names(), (std::vector<std::string>{"Old", "Next"}));
}

// In a folder that takes no new file the bank is rewritten in place. A save killed as its write
// begins, growing or shrinking the bank, leaves the old bank loadable with all its presets; a
// shorter text killed at the cut that ends the file leaves the new bank, padded with white space.
TEST_F(TempDir, InPlaceSaveKilledAtItsWriteLeavesABankThatLoads) {
    const fs::path dir = dir_ / "ro";
    fs::create_directories(dir);
    const fs::path path = dir / "presets.json";
    const PresetBank old = bank_of({"One", "Two", "Three"});
    struct Case {
        const char* what;
        bool grows;
        std::initializer_list<long> calls;
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {"a longer text, at its write",
         true,
         {__NR_pwrite64, __NR_write, __NR_pwritev, __NR_pwritev2, __NR_ftruncate},
         old.names()},
        {"a shorter text, at its write",
         false,
         {__NR_pwrite64, __NR_write, __NR_pwritev, __NR_pwritev2, __NR_ftruncate},
         old.names()},
        {"a shorter text, at its cut", false, {__NR_ftruncate}, {"One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(dir, fs::perms::all);
        write_file(path, old.to_text());
        fs::permissions(path, fs::perms::all);
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
        const int status = in_child([&] {
            PresetBank bank = PresetBank::load(path);
            if (bank.presets.size() != 3) return 2;
            if (c.grows) {
                bank.save_preset("Four", small_state());
            } else {
                bank.presets.resize(1);
            }
            if (!die_at(c.calls)) return no_filter;
            static_cast<void>(bank.write(path));
            return 4;
        });
        if (status == no_filter) GTEST_SKIP() << no_filter_reason;
        EXPECT_EQ(status, killed);
        EXPECT_EQ(PresetBank::load(path).names(), c.loads);
        if (c.loads == old.names()) {
            EXPECT_EQ(read_file(path), old.to_text());
        }
    }
}

// Where room cannot be reserved (no fallocate) and the disk fills up during an in-place save,
// the save fails and leaves the bank byte for byte as it was. The disk is a small file system of
// the test's own, in a mount namespace of its own.
TEST_F(TempDir, InPlaceSaveOnAFullDiskLeavesTheOldBytes) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system of its own takes root";
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    constexpr int no_mount = 78;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            ::_exit(no_mount);
        const fs::path dir = disk / "ro";
        const fs::path path = dir / "presets.json";
        PresetBank bank;
        for (int i = 0; bank.to_text().size() < 22'000; ++i)
            bank.save_preset("Old " + std::to_string(i), small_state());
        const std::string old_text = bank.to_text();
        fs::create_directories(dir);
        write_file(path, old_text);
        // The disk filled up to one free page, less than the longer text needs.
        {
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()))
                filler.flush();
        }
        std::error_code ec;
        fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 4096, ec);
        if (::chown(dir.c_str(), 65534, 65534) != 0 || ::chown(path.c_str(), 65534, 65534) != 0 ||
            ::chmod(dir.c_str(), 0555) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        if (!filter_calls({__NR_fallocate}, SECCOMP_RET_ERRNO | EOPNOTSUPP)) ::_exit(no_filter);
        for (int i = 0; i < 40; ++i)
            bank.save_preset("New " + std::to_string(i), small_state());
        const auto written = bank.write(path);
        if (written) ::_exit(2);
        if (written.error() != std::strerror(ENOSPC)) ::_exit(3);
        if (read_file(path) != old_text) ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == no_mount) GTEST_SKIP() << "this system refused the mount";
    if (WEXITSTATUS(status) == no_filter) GTEST_SKIP() << no_filter_reason;
    EXPECT_EQ(WEXITSTATUS(status), 0);  // 2: written, 3: another error, 4: the bytes changed
}

// With no descriptor left to open the bank file (a host that ran out of them), the save fails
// with the system's reason and leaves the file where it is: nothing is set aside, and the bank
// loads whole.
TEST_F(TempDir, SaveThatCannotOpenTheFileLeavesItInPlace) {
    const fs::path path = dir_ / "presets.json";
    fs::permissions(dir_, fs::perms::all);
    PresetBank old = bank_of({"One", "Two"});
    ASSERT_TRUE(old.write(path));
    fs::permissions(path, fs::perms::all);
    const int status = in_child([&] {
        PresetBank bank = PresetBank::load(path);
        bank.save_preset("New", small_state());
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return 2;
        // Every descriptor but one taken: the folder's lock gets it, the bank file does not.
        std::vector<int> taken;
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            taken.push_back(fd);
        if (errno != EMFILE || taken.empty()) return 3;
        ::close(taken.back());
        const auto written = bank.write(path);
        if (written) return 4;
        if (written.error() !=
            "the bank file could not be read: " + std::string(std::strerror(EMFILE)))
            return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);  // 4: written, 5: another error
    EXPECT_EQ(files_in(dir_), std::vector<std::string>{"presets.json"});
    EXPECT_EQ(read_file(path), old.to_text());
    EXPECT_EQ(PresetBank::load(path).names(), old.names());
}

// A save as root (sudo with the user's HOME) leaves the bank its owner's: owner, group and
// permission bits stay, and the owner's next save works.
TEST_F(TempDir, SaveAsRootKeepsTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    const fs::path path = dir_ / "presets.json";
    fs::permissions(dir_, fs::perms::all);
    ASSERT_TRUE(bank_of({"Old"}).write(path));
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

    PresetBank as_root = PresetBank::load(path);
    as_root.save_preset("By root", small_state());
    ASSERT_TRUE(as_root.write(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    EXPECT_EQ(open_and_save(path), 0x12);  // found Old and By root, and the write worked
}

}  // namespace
