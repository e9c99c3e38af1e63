// The settings file's lines: reading a name, and storing one without touching the others.
#include "folders/Settings.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

TEST(Settings, ANameIsReadFromItsOwnLine) {
    const std::string text = "ab=1\na=2\r\nempty=\na=3\n";
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"a", "2"}, // the first line of a name; a Windows line end is no part of the value
        {"ab", "1"},        {"empty", ""}, {"b", std::nullopt}, // "ab" is not "b"
        {"", std::nullopt},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(settingIn(text, name), value) << name;
    EXPECT_EQ(settingIn("", "a"), std::nullopt);
    EXPECT_EQ(settingIn("a=1", "a"), "1"); // no line end at the end of the file
}

TEST(Settings, StoringReplacesTheNamesLineOrAddsOne) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"", "a", "a=1\n"},
        {"x=9\na=0\ny=8\n", "a", "x=9\na=1\ny=8\n"},
        {"x=9", "a", "x=9\na=1\n"},
        {"ab=0\n", "a", "ab=0\na=1\n"},
        {"# a note\na=\n", "a", "# a note\na=1\n"},
    };
    for (const auto& [text, name, result] : cases)
        EXPECT_EQ(withSetting(text, name, "1"), result) << text;
}

} // namespace
