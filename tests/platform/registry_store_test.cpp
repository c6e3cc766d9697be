#include "platform/registry_store.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry_strings.h"
#include "tests/support/temp_registry.h"

extern char** environ;

namespace qo::platform {
namespace {

RegistryStore& Store() { return RegistryStore::Instance(); }

RegHandle Create(RegHandle root, std::string_view path, std::uint32_t access = KEY_ALL_ACCESS) {
    RegHandle h = 0;
    EXPECT_EQ(Store().CreateKey(root, path, access, &h), ERROR_SUCCESS) << path;
    return h;
}

long SetString(RegHandle key, std::string_view name, std::string_view text) {
    const auto bytes = RegSzBytes(text);
    return Store().SetValue(key, name, REG_SZ, bytes.data(),
                            static_cast<std::uint32_t>(bytes.size()));
}

TEST(RegistryStore, ResultCodesAndAccessOnHandles) {
    test::TempRegistry reg;
    reg.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\M]\r\n\"v\"=\"m\"\r\n");
    const RegHandle app = Create(HKEY_CURRENT_USER, "Software\\App");
    SetString(app, "Name", "x");
    struct Case {
        const char* name;
        std::function<long()> op;
        long expected;
    };
    const Case cases[] = {
        {"open missing key",
         [] {
             RegHandle h;
             return Store().OpenKey(HKEY_CURRENT_USER, "Software\\Nope", KEY_READ, &h);
         },
         ERROR_FILE_NOT_FOUND},
        {"query missing value",
         [&] {
             std::uint32_t size = 0;
             return Store().QueryValue(app, "Other", nullptr, nullptr, &size);
         },
         ERROR_FILE_NOT_FOUND},
        {"value name ignores case",
         [&] {
             std::uint32_t size = 0;
             return Store().QueryValue(app, "NAME", nullptr, nullptr, &size);
         },
         ERROR_SUCCESS},
        {"short buffer",
         [&] {
             std::uint8_t b[2];
             std::uint32_t size = 2;
             return Store().QueryValue(app, "Name", nullptr, b, &size);
         },
         ERROR_MORE_DATA},
        {"write through read handle",
         [] {
             RegHandle h;
             Store().OpenKey(HKEY_CURRENT_USER, "Software\\App", KEY_READ, &h);
             return SetString(h, "a", "b");
         },
         ERROR_ACCESS_DENIED},
        {"delete value through read handle",
         [] {
             RegHandle h;
             Store().OpenKey(HKEY_CURRENT_USER, "Software\\App", KEY_READ, &h);
             return Store().DeleteValue(h, "Name");
         },
         ERROR_ACCESS_DENIED},
        {"enumerate past the end",
         [&] {
             std::string n;
             return Store().EnumKey(app, 0, &n);
         },
         ERROR_NO_MORE_ITEMS},
        {"values past the end",
         [&] {
             std::string n;
             return Store().EnumValue(app, 1, &n);
         },
         ERROR_NO_MORE_ITEMS},
        {"delete key with subkeys",
         [] {
             RegHandle h = Create(HKEY_CURRENT_USER, "Software\\Tree\\Leaf");
             Store().CloseKey(h);
             return Store().DeleteKey(HKEY_CURRENT_USER, "Software\\Tree");
         },
         ERROR_ACCESS_DENIED},
        {"handle of a deleted key",
         [] {
             RegHandle h = Create(HKEY_CURRENT_USER, "Software\\Gone");
             Store().DeleteKey(HKEY_CURRENT_USER, "Software\\Gone");
             return SetString(h, "a", "b");
         },
         ERROR_KEY_DELETED},
        {"closed handle",
         [] {
             RegHandle h = Create(HKEY_CURRENT_USER, "Software\\Closed");
             Store().CloseKey(h);
             return SetString(h, "a", "b");
         },
         ERROR_INVALID_HANDLE},
        {"machine read",
         [] {
             RegHandle h;
             return Store().OpenKey(HKEY_LOCAL_MACHINE, "Software\\M", KEY_READ, &h);
         },
         ERROR_SUCCESS},
        {"machine open for writing",
         [] {
             RegHandle h;
             return Store().OpenKey(HKEY_LOCAL_MACHINE, "Software\\M", KEY_ALL_ACCESS, &h);
         },
         ERROR_ACCESS_DENIED},
        {"machine create",
         [] {
             RegHandle h;
             return Store().CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", KEY_WRITE, &h);
         },
         ERROR_ACCESS_DENIED},
        {"machine root write", [] { return SetString(HKEY_LOCAL_MACHINE, "v", "w"); },
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(), c.expected) << c.name;
}

TEST(RegistryStore, KeepsExactBytesAndOrder) {
    test::TempRegistry reg;
    const RegHandle key = Create(HKEY_CURRENT_USER, "Software\\Order");
    for (const char* sub : {"beta", "Alpha", "ćma", "Delta"}) Store().CloseKey(Create(key, sub));
    SetString(key, "zz", "Zażółć");
    SetString(key, "aa", "1");
    SetString(key, "ZZ", "again");  // replaces in place, keeps its position

    std::vector<std::string> subs, values;
    std::string name;
    for (std::uint32_t i = 0; Store().EnumKey(key, i, &name) == ERROR_SUCCESS; ++i)
        subs.push_back(name);
    for (std::uint32_t i = 0; Store().EnumValue(key, i, &name) == ERROR_SUCCESS; ++i)
        values.push_back(name);
    EXPECT_EQ(subs, (std::vector<std::string>{"Alpha", "beta", "Delta", "ćma"}));
    EXPECT_EQ(values, (std::vector<std::string>{"zz", "aa"}));

    std::uint8_t buf[16];
    std::uint32_t type = 0, size = sizeof buf;
    ASSERT_EQ(Store().QueryValue(key, "aa", &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + size),
              (std::vector<std::uint8_t>{'1', 0, 0, 0}));

    RegKeyInfoData info;
    ASSERT_EQ(Store().QueryInfoKey(key, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys, 4u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxValueLen, 12u);  // "again" and its NUL in UTF-16
    EXPECT_GT(info.lastWriteTime, 0);
}

TEST(RegistryStore, UserHiveIsPrivate) {
    test::TempRegistry reg;
    Store().CloseKey(Create(HKEY_CURRENT_USER, "Software\\P"));
    struct stat st {};
    ASSERT_EQ(::stat(reg.user().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(HiveDatabase::FileIn(reg.user()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryStore, UntrustedOrAbsentMachineHiveIsIgnored) {
    test::TempRegistry reg(false);
    reg.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\M]\r\n\"v\"=\"m\"\r\n");
    RegHandle h = 0;
    ::chmod(HiveDatabase::FileIn(reg.machine()).c_str(), 0664);
    Store().Configure(reg.config());
    EXPECT_EQ(Store().OpenKey(HKEY_LOCAL_MACHINE, "Software\\M", KEY_READ, &h),
              ERROR_FILE_NOT_FOUND)
        << "group-writable hive";

    auto moved = reg.folder() / "none";
    auto config = reg.config();
    config.machineHive = moved;
    Store().Configure(config);
    EXPECT_NE(Store().CreateKey(HKEY_LOCAL_MACHINE, "Software\\X", KEY_ALL_ACCESS, &h),
              ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(moved)) << "the machine hive is never created";
}

// Re-run by the two-process test: writes 100 values named after QO_REG_CHILD_TAG.
TEST(RegistryStoreChild, Writer) {
    const char* dir = std::getenv("QO_REG_CHILD_DIR");
    const char* tag = std::getenv("QO_REG_CHILD_TAG");
    if (!dir || !tag) GTEST_SKIP() << "runs only as the child of MultiProcessWritesPersist";
    RegistryConfig config;
    config.userHive = dir;
    Store().Configure(config);
    for (int i = 0; i < 100; ++i) {
        RegHandle h = Create(HKEY_CURRENT_USER, "Software\\Shared");
        ASSERT_EQ(SetString(h, std::string(tag) + std::to_string(i), "v"), ERROR_SUCCESS);
        Store().CloseKey(h);
    }
}

TEST(RegistryStore, MultiProcessWritesPersist) {
    test::TempRegistry reg;
    std::vector<pid_t> children;
    for (const char* tag : {"a", "b"}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string("QO_REG_CHILD_DIR=") + reg.user().string());
        env.push_back(std::string("QO_REG_CHILD_TAG=") + tag);
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=RegistryStoreChild.Writer";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store().Configure(reg.config());
    RegHandle h = 0;
    ASSERT_EQ(Store().OpenKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ, &h), ERROR_SUCCESS);
    RegKeyInfoData info;
    ASSERT_EQ(Store().QueryInfoKey(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.values, 200u);
}

}  // namespace
}  // namespace qo::platform
