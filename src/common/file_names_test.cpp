#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/utf8.h"
#include "test_files.h"

TEST(FindLastPart, FollowsTheLastSeparatorThatIsACharacterOfItsOwn) {
  // In Shift-JIS 'ソ' is 0x83 0x5C: its second byte is '\' and must not count.
  const CharacterSize shift_jis = [](std::string_view name, std::size_t at) -> std::size_t {
    const auto byte = static_cast<unsigned char>(name[at]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return lead && at + 1 < name.size() ? 2 : 1;
  };
  const struct {
    std::string_view name;
    CharacterSize character_size;
    std::size_t last_part;
  } cases[] = {
      {"ruby", text_character_size, 0},
      {"c:\\anim\\ruby", text_character_size, 8},
      {"../s.d/ruby", text_character_size, 7},
      {"c:ruby", text_character_size, 2},
      {"ab/", text_character_size, 3},
      {"Z:\\", text_character_size, 3},
      {"\x83\x5C\x83\x5C", shift_jis, 0},            // ソソ
      {"ab\\\x83\x5C\x83\x6A", shift_jis, 3},        // ab\ソニ
      {"\x83\x5C\\\x83\x5C", shift_jis, 3},          // ソ\ソ
      {"\x83\x5C\x83\x5C", text_character_size, 4},  // the same bytes, taken one by one
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_last_part(c.name, c.character_size), c.last_part)
        << testing::PrintToString(c.name);
}

TEST(ListOtherLetterCases, NamesTheFilesThatHaveTheNameInOtherLetterCase) {
  const TempDir dir;
  for (const char* name :
       {"RUBY.VUE", "Ruby.vue", "ruby.vue", "rubyx.vue", "RUBY.VUEX", "\xc3\x89.vue"})
    write_file(dir.file(name), "");
  const std::string in = dir.path() + "/";
  const struct {
    std::string path, others;
  } cases[] = {
#ifdef _WIN32
      // Windows opens a file by its name in any letter case: nothing to name.
      {in + "rUBY.vue", ""},
#else
      {in + "ruby.vue", in + "RUBY.VUE and " + in + "Ruby.vue"},  // not the name itself
      {in + "rUBY.vue", in + "RUBY.VUE, " + in + "Ruby.vue and " + in + "ruby.vue"},
      {in + "ruby.vuex", in + "RUBY.VUEX"},
      {in + "\xc3\xa9.vue", ""},  // only 'A' to 'Z' have another case
      {in + "none.vue", ""},
      {in + "none/ruby.vue", ""},  // no such folder
#endif
  };
  for (const auto& c : cases)
    EXPECT_EQ(list_other_letter_cases(c.path.c_str()), c.others) << c.path;
}
