#include "presets/preset_bank.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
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
        {std::string(100, '[') + std::string(100, ']'), -1},  // nesting is limited
        {R"({"x":)" + std::string(70, '[') + std::string(70, ']') + R"(,"presets":[]})", -1},
        {"\xff", -1},
        // The JSON library takes a NUL byte for the end of the text.
        {std::string("{\"presets\":[]}\0", 15), -1},
        {std::string("{\"presets\":[]}\0garbage", 22), -1},
        {std::string("{\"presets\":[]}\n\0", 16), -1},
        // Skipped values are checked as JSON and never kept, whatever they hold.
        {R"({"x":[{"presets":1},null,"s",-1.5e3,true],"presets":[],"y":{"a":{}}})", 0},
        {R"({"x":[1,2,,"presets":[]})", -1},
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
        {"a file without read permission",
         [&](const fs::path& dir) {
             plain(dir);
             fs::permissions(dir / "presets.json",
                             fs::perms::owner_write | fs::perms::others_write);
             return dir / "presets.json";
         },
         0,
         {"New"},
         true},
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
        EXPECT_TRUE(status & 0x10);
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

    // Without the take-in first, write itself takes A's presets in, after B's own save.
    b.save_preset("Again B", b_state);
    ASSERT_TRUE(b.write(path));
    EXPECT_EQ(PresetBank::load(path).names(),
              (std::vector<std::string>{"Shared", "From B", "Both", "Again B", "From A"}));
    EXPECT_EQ(b.presets[2].state.version, "A");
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

}  // namespace
